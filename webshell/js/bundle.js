// The window shell's script interface, added to every document before the page's own
// scripts. It publishes window.__WEBSHELL__ with
//   invoke(command, args) -> Promise of the command's value (rejects with its error text)
//   listen(event, handler) -> Promise of a function that stops listening
// Calls travel as fetch POSTs to the call scheme. Each carries this process's bridge key in the
// query of its URL ("?key=...", with "&body=bytes" added for raw bytes); the shell reads a
// request body only when the key is there, so only bodies sent from here are ever read. The
// body is the arguments' JSON text, except that a long string argument goes as the body itself
// ("&member=<name>&args=<JSON text of the rest>" in the URL): its JSON text would be one more
// copy of it, scanned whole, in the page (the engine makes the body's UTF-8 from the string as
// it does for any body, a lone surrogate becoming U+FFFD). The key lives in this closure
// alone, and nothing of a call reaches page script: the engine lists no fetch of a custom
// scheme among the page's resource timings, a failed fetch reads only "Load failed", and the
// response stays in here. Sending the key in the URL rather than in a header spares the
// engine building and checking a header list for every call. Everything used
// while a call is built is captured now, before page script can replace it, and the request's
// init is a null-prototype object that no getter on Object.prototype can see.
(function () {
  "use strict";
  const KEY = "@BRIDGE_KEY@";
  const CALL_URL = "@CALL_URL@";
  const FREEZE_PROTOTYPE = "@FREEZE_PROTOTYPE@" === "true";
  const KEY_QUERY = "?key=" + KEY;
  const BYTES_PARAMETER = "&body=bytes";

  const global = window;
  if (Object.prototype.hasOwnProperty.call(global, "__WEBSHELL__")) return;

  // The built-ins a call uses, taken now. A method is held as a plain function of its receiver
  // and arguments (call bound to it), so that a call neither looks anything up nor builds an
  // argument array.
  const apply = Reflect.apply;
  const uncurry = (method) => apply(Function.prototype.bind, Function.prototype.call, [method]);
  const create = Object.create;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const describe = Object.getOwnPropertyDescriptor;
  const fetch = apply(Function.prototype.bind, global.fetch, [global]);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encode = global.encodeURIComponent;
  const PromiseCtor = Promise;
  const then = uncurry(Promise.prototype.then);
  const rejected = uncurry(Promise.reject);
  const responseText = uncurry(Response.prototype.text);
  const responseStatus = uncurry(describe(Response.prototype, "status").get);
  const isView = ArrayBuffer.isView;
  const ArrayBufferCtor = ArrayBuffer;
  const indexOf = uncurry(String.prototype.indexOf);
  const slice = uncurry(String.prototype.slice);
  const charCodeAt = uncurry(String.prototype.charCodeAt);
  const StringCtor = String;
  const parseInteger = parseInt;
  const isArray = Array.isArray;
  const keysOf = Object.keys;

  function isHex(text, at, count) {
    for (let i = at; i < at + count; i++) {
      const c = charCodeAt(text, i) | 0x20;
      if (!((c >= 0x30 && c <= 0x39) || (c >= 0x61 && c <= 0x66))) return false;
    }
    return true;
  }

  function surrogateEscape(text, at) {
    // The code unit of "\uXXXX" at `at` when it is a surrogate, else -1.
    if (charCodeAt(text, at) !== 0x5c || charCodeAt(text, at + 1) !== 0x75)
      return -1;
    if (!isHex(text, at + 2, 4)) return -1;
    const unit = parseInteger(slice(text, at + 2, at + 6), 16);
    return unit >= 0xd800 && unit <= 0xdfff ? unit : -1;
  }

  // JSON.stringify writes a lone surrogate as an escape ("\ud800"); it becomes U+FFFD here,
  // so the shell receives well-formed text. Pairs stay as they are.
  function wellFormed(json) {
    // One scan for a backslash (fast) settles most calls; the surrogate scans come only after.
    if (indexOf(json, "\\") < 0) return json;
    if (indexOf(json, "\\ud") < 0 && indexOf(json, "\\uD") < 0) return json;
    let out = "";
    let copied = 0;
    let i = indexOf(json, "\\");
    while (i >= 0) {
      const unit = surrogateEscape(json, i);
      if (unit < 0) {
        i = indexOf(json, "\\", i + 2);  // skips the escaped character ("\\", "\n")
        continue;
      }
      const next = surrogateEscape(json, i + 6);
      if (unit <= 0xdbff && next >= 0xdc00) {
        i = indexOf(json, "\\", i + 12);
        continue;
      }
      out += slice(json, copied, i) + "\\ufffd";
      copied = i + 6;
      i = indexOf(json, "\\", copied);
    }
    return out + slice(json, copied);
  }

  // How a reply reads, told by its status alone: STRING_VALUE a string value as plain text (no
  // parse, however long), any other 2xx a value as JSON, anything else an error text. The build
  // writes the number in place of the placeholder, from the bridge protocol's own constant
  // (core/bridge_protocol.h). Each step is a function of its own, made once, so a call makes
  // no closures.
  const STRING_VALUE = "@STRING_VALUE_STATUS@";
  function valueOf(text) {
    try {
      return text.length ? parse(text) : null;
    } catch (e) {
      throw "the command bridge sent a reply that is not JSON";
    }
  }
  function failure(text) {
    throw text;
  }
  function same(text) {
    return text;
  }
  function answered(response) {
    const status = responseStatus(response);
    const read =
        status === STRING_VALUE ? same : status >= 200 && status < 300 ? valueOf : failure;
    return then(responseText(response), read, unreachable);
  }
  function unreachable(error) {
    throw "the command bridge is unreachable: " + StringCtor(error);
  }

  function invoke(command, args) {
    try {
      return call(command, args);
    } catch (error) {  // arguments that JSON cannot write, a command that is no string
      return rejected(PromiseCtor, error);
    }
  }

  // A string member of the argument object at least this long goes as the body.
  const LONG_STRING = 65536;
  const MEMBER_PARAMETER = "&member=";
  const ARGS_PARAMETER = "&args=";

  // What pickLongString found in one stringify. Saved and restored around it: page code run
  // by stringify (toJSON, getters) may itself call invoke.
  let pickStarted = false;
  let pickTop = null;
  let picked = null;  // the long string, or null
  let pickedName = "";  // its member's name, percent-encoded

  // Whether exactly one of the first members of `args` is a long string, read from the
  // members' descriptors, which runs no getter and no toJSON. Only then does stringify get the
  // replacer below (a replacer makes stringify slower for every call); the replacer decides.
  // With two long strings the second would travel percent-encoded in the URL, slower than
  // JSON text: such arguments go as JSON text whole.
  const MEMBERS_LOOKED_AT = 16;
  function holdsOneLongString(args) {
    if (args === null || typeof args !== "object" || isArray(args)) return false;
    const names = keysOf(args);
    const count = names.length < MEMBERS_LOOKED_AT ? names.length : MEMBERS_LOOKED_AT;
    let found = 0;
    for (let i = 0; i < count; i++) {
      const member = describe(args, names[i]);
      const value = member === undefined ? undefined : member.value;
      if (typeof value === "string" && value.length >= LONG_STRING) found++;
    }
    return found === 1;
  }

  // The replacer of stringify, which calls it for each value it writes, with the object that
  // holds the value as `this`: takes the first long string among the top-level object's
  // members and writes "" in its place.
  function pickLongString(name, value) {
    if (!pickStarted) {  // the top-level value itself comes first
      pickStarted = true;
      pickTop = value !== null && typeof value === "object" && !isArray(value) ? value : null;
      return value;
    }
    if (picked !== null || this !== pickTop || typeof value !== "string" ||
        value.length < LONG_STRING)
      return value;
    try {
      pickedName = encode(name);
    } catch (e) {  // a name with a lone surrogate: the value stays in the JSON text
      return value;
    }
    picked = value;
    return "";
  }

  // What every call sends alike, made once: a null-prototype object that fetch reads at once
  // and that nothing outside this closure can reach. Only the body changes between calls.
  const init = create(null);
  init.method = "POST";
  // The shell reads no Referer: without one, each call carries and converts less.
  init.referrer = "";
  let lastCommand = null;
  let lastUrl = "";

  function call(command, args) {
    // Bytes go as they are, anything else as JSON text (a long string apart from it).
    const bytes = args instanceof ArrayBufferCtor || isView(args);
    let body = args;
    let apart = "";
    if (!bytes) {
      let json;
      let long = null;
      let longName = "";
      if (!holdsOneLongString(args)) {
        json = stringify(args === undefined ? {} : args);
      } else {
        const outerStarted = pickStarted, outerTop = pickTop;
        const outerPicked = picked, outerName = pickedName;
        pickStarted = false;
        pickTop = null;
        picked = null;
        try {
          json = stringify(args, pickLongString);
          long = picked;
          longName = pickedName;
        } finally {
          pickStarted = outerStarted;
          pickTop = outerTop;
          picked = outerPicked;
          pickedName = outerName;
        }
      }
      if (long !== null) {
        body = long;
        apart = MEMBER_PARAMETER + longName + ARGS_PARAMETER + encode(wellFormed(json));
      } else {
        body = json === undefined ? "null" : wellFormed(json);
      }
    }
    // After stringify: page code run by it (toJSON, getters) may itself call invoke.
    if (typeof command !== "string" || command !== lastCommand) {
      lastUrl = CALL_URL + encode(StringCtor(command)) + KEY_QUERY;
      lastCommand = typeof command === "string" ? command : null;
    }
    const url = bytes ? lastUrl + BYTES_PARAMETER : apart ? lastUrl + apart : lastUrl;
    init.body = body;
    let request;
    try {
      request = fetch(url, init);
    } finally {
      init.body = null;  // holds no body between calls
    }
    return then(request, answered, unreachable);
  }

  const handlers = create(null);
  let nextHandler = 1;

  function listen(event, handler) {
    const id = nextHandler++;
    handlers[id] = handler;
    event = StringCtor(event);
    return new PromiseCtor(function (resolve, reject) {
      then(invoke("plugin:event|listen", { event: event, handler: id }), 
        function () {
          resolve(function unlisten() {
            delete handlers[id];
            return invoke("plugin:event|unlisten", { event: event, handler: id, eventId: id });
          });
        },
        function (error) {
          delete handlers[id];
          reject(error);
        },
      );
    });
  }

  // Called by the shell (webkit_web_view_evaluate_javascript) for one listener.
  function deliver(id, event, payloadText) {
    const handler = handlers[id];
    if (typeof handler !== "function") return;
    handler({ event: event, id: id, payload: parse(payloadText) });
  }

  const api = create(Object.prototype);
  defineProperty(api, "invoke", { value: invoke, enumerable: true });
  defineProperty(api, "listen", { value: listen, enumerable: true });
  defineProperty(api, "__deliver", { value: deliver });
  freeze(api);
  defineProperty(global, "__WEBSHELL__", { value: api, enumerable: false });

  if (FREEZE_PROTOTYPE) freeze(Object.prototype);
})();
