// Desktop bridge: answers the panel's speech messages ("orlix.tts.*") with the shell's native
// speech commands. The panel posts them to its parent frame; in the standalone window that is
// its own window, where this script listens. It runs at the start of every document in the top
// frame, before the panel's scripts, and leaves nothing behind but its two marker globals.
(function () {
  "use strict";

  if (window.__ORLIX_DESKTOP_BRIDGE_INSTALLED__) return;
  window.__ORLIX_DESKTOP_BRIDGE_INSTALLED__ = true;
  window.__ORLIX_DESKTOP__ = true;

  var SERVICE_DOMAIN = "@ORLIX_SERVICE_DOMAIN@";
  var SERVICE_SUFFIX = "." + SERVICE_DOMAIN;
  var PREFIX = "orlix.tts.";
  var MAX_TEXT = 400; // UTF-16 code units
  var DEFAULT_LANG = "fa-IR";

  // Taken now, before any page script could replace them.
  var PromiseCtor = Promise;
  var URLCtor = URL;

  var nativeTtsProbed = false;
  var nativeTtsAvailable = false;

  // The shell's invoke function, looked up on every call: the page may load before the shell
  // publishes it, and a reference kept here could go stale. Null when it is missing or throws.
  function invoke(command, args) {
    try {
      var shell = window.__WEBSHELL__;
      if (!shell || !shell.invoke) return null;
      return shell.invoke(command, args);
    } catch (e) {
      return null;
    }
  }

  // Resolves with whether native speech exists; never rejects. Only the first call asks the
  // shell: while that answer is pending, every other caller hears false.
  function probeNativeTts() {
    if (nativeTtsProbed) return PromiseCtor.resolve(nativeTtsAvailable);
    nativeTtsProbed = true;
    var answer = invoke("tts_available", {});
    var then;
    try {
      then = answer ? answer.then : undefined;
    } catch (e) {
      then = undefined;
    }
    if (typeof then !== "function") {
      nativeTtsAvailable = false;
      return PromiseCtor.resolve(false);
    }
    return new PromiseCtor(function (resolve) {
      var settled = false;
      function settle(value) {
        if (settled) return;
        settled = true;
        nativeTtsAvailable = value;
        resolve(value);
      }
      try {
        then.call(
          answer,
          function (value) {
            settle(!!value);
          },
          function () {
            settle(false);
          }
        );
      } catch (e) {
        settle(false);
      }
    });
  }

  // The document's own origin, the service domain and its subdomains, and the loopback names
  // "localhost" and "127.0.0.1", whatever the scheme and port.
  function isTrustedOrigin(origin) {
    if (origin === window.location.origin) return true;
    var host;
    try {
      host = new URLCtor(origin).hostname;
    } catch (e) {
      return false;
    }
    return (
      host === SERVICE_DOMAIN ||
      host.slice(-SERVICE_SUFFIX.length) === SERVICE_SUFFIX ||
      host === "localhost" ||
      host === "127.0.0.1"
    );
  }

  function speak(data) {
    var text = typeof data.text === "string" ? data.text.slice(0, MAX_TEXT).trim() : "";
    if (!text) return;
    var lang = typeof data.lang === "string" ? data.lang : DEFAULT_LANG;
    var rate = data.rate;
    if (typeof rate !== "number" || !(rate > 0 && rate <= 2)) rate = 1.0;
    probeNativeTts().then(function (available) {
      if (available) invoke("tts_speak", { text: text, lang: lang, rate: rate });
    });
  }

  function stop() {
    if (nativeTtsAvailable) invoke("tts_stop", {});
  }

  function ping(event) {
    var source = event.source || window;
    var targetOrigin = event.origin === "null" ? "*" : event.origin;
    probeNativeTts().then(function (available) {
      if (!available) return;
      try {
        source.postMessage({ type: "orlix.tts.pong" }, targetOrigin);
      } catch (e) {
        // The sender is gone or cannot be posted to; silence means "no native speech".
      }
    });
  }

  window.addEventListener("message", function (event) {
    var data = event.data;
    if (!data || typeof data.type !== "string" || data.type.indexOf(PREFIX) !== 0) return;
    if (!isTrustedOrigin(event.origin)) return;
    switch (data.type) {
      case "orlix.tts.speak":
        speak(data);
        break;
      case "orlix.tts.stop":
        stop();
        break;
      case "orlix.tts.ping":
        ping(event);
        break;
      default:
        // Including our own "orlix.tts.pong", which arrives here whenever we answer a ping
        // that the panel posted to its own window.
        break;
    }
  });
})();
