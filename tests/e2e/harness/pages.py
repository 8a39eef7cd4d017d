"""Building test pages, and the script library that every served host has at /__harness.js.

In a page, `E2E` (window.__E2E__) offers:
  E2E.report(key, value)        POST {key, value} to /__report on the page's own origin
  E2E.gate(name)                waits until the test opens the gate (Site.open_gate), up to
                                   120 s; resolves true, or false when it never opened
  E2E.invoke(command, args)     -> {ok: true, value} | {ok: false, error, type}; never rejects,
                                   gives {ok: false, error: "timeout"} after 20 s, and
                                   {ok: false, missing: true} when __WEBSHELL__ is absent
  E2E.invokeAll([[cmd, args]])  -> the same for each call, one after another, with "command"
  E2E.listen(event, handler)    -> {ok, unlisten} around __WEBSHELL__.listen
  E2E.info()                    -> {href, origin, marker, webshell} of this document
  E2E.raw(command, body, init)  -> a call over the page-call transport by plain fetch, bypassing
                                   invoke (no-cors, forged headers, hand-written JSON bodies):
                                   {status, body} or {error}
"""
import html
import json

from . import transport

HARNESS_JS = r"""
(function () {
  "use strict";
  var E2E = window.__E2E__ = window.E2E = {};
  var TIMEOUT_MS = 20000;
  E2E.report = function (key, value) {
    var body = JSON.stringify({key: key, value: value === undefined ? null : value});
    return fetch("/__report", {method: "POST", body: body}).then(function () {}, function () {});
  };
  function settle(promise) {
    var timer;
    var timeout = new Promise(function (resolve) {
      timer = setTimeout(function () { resolve({ok: false, error: "timeout"}); }, TIMEOUT_MS);
    });
    var answer = Promise.resolve(promise).then(
      function (v) { return {ok: true, value: v === undefined ? null : v}; },
      function (e) {
        return {ok: false, error: typeof e === "string" ? e : String(e), type: typeof e};
      });
    return Promise.race([answer, timeout]).finally(function () { clearTimeout(timer); });
  }
  E2E.gate = async function (name, timeoutMs) {
    var deadline = Date.now() + (timeoutMs || 120000);
    while (Date.now() < deadline) {
      try {
        var r = await (await fetch("/__gate/" + encodeURIComponent(name))).json();
        if (r.open) return true;
      } catch (e) {}
      await new Promise(function (resolve) { setTimeout(resolve, 100); });
    }
    return false;
  };
  E2E.invoke = function (command, args) {
    var shell = window.__WEBSHELL__;
    if (!shell || typeof shell.invoke !== "function") {
      return Promise.resolve({ok: false, missing: true, error: "window.__WEBSHELL__ is absent"});
    }
    try {
      return settle(shell.invoke(command, args));
    } catch (e) {
      return Promise.resolve({ok: false, threw: true, error: "invoke threw: " + e});
    }
  };
  E2E.invokeAll = async function (calls) {
    var out = [];
    for (var i = 0; i < calls.length; i++) {
      var r = await E2E.invoke(calls[i][0], calls[i][1]);
      r.command = calls[i][0];
      out.push(r);
    }
    return out;
  };
  E2E.listen = async function (event, handler) {
    var shell = window.__WEBSHELL__;
    if (!shell || typeof shell.listen !== "function") {
      return {ok: false, missing: true, error: "window.__WEBSHELL__.listen is absent"};
    }
    var r = await settle(shell.listen(event, handler));
    if (r.ok) { r.unlisten = r.value; r.value = typeof r.value; }
    return r;
  };
  E2E.info = function () {
    return {href: location.href, origin: self.origin,
            marker: window.__ORLIX_DESKTOP_BRIDGE_INSTALLED__ === true,
            webshell: typeof window.__WEBSHELL__};
  };
  E2E.raw = async function (command, body, init) {
    var t = E2E.transport(command, body);
    var options = Object.assign({method: "POST", body: t.body, headers: t.headers}, init || {});
    if (init && init.headers) options.headers = Object.assign({}, t.headers, init.headers);
    try {
      var r = await fetch(t.url, options);
      var text = "";
      try { text = await r.text(); } catch (e) { text = ""; }
      return {status: r.status, type: r.type, body: text};
    } catch (e) {
      return {error: String(e)};
    }
  };
""" + transport.JS + r"""
})();
"""


def script_page(script, head="", body="", title="e2e"):
    """A page that loads the library, then runs `script` as the body of an async function.

    An exception in the script is reported under the key "page-error"."""
    return f"""<!doctype html>
<html><head><meta charset="utf-8"><title>{html.escape(title)}</title>{head}
<script src="/__harness.js"></script>
</head><body>{body}
<script>
(async function () {{
  try {{
{script}
  }} catch (e) {{
    await E2E.report("page-error", String(e && e.stack || e));
  }}
}})();
</script>
</body></html>
"""


def js(value):
    """A Python value as a script literal."""
    return json.dumps(value, ensure_ascii=False)
