// The window shell's script interface, added to every document before the page's own
// scripts. It publishes window.__WEBSHELL__ with
//   invoke(command, args) -> Promise of the command's value (rejects with its error text)
//   listen(event, handler) -> Promise of a function that stops listening
// Calls travel as fetch POSTs to the call scheme. Each carries this process's bridge key in its
// Content-Type ("text/plain;key=..."; a CORS-safelisted type costs the engine no preflight
// work); the shell reads a request body only when the key is there, so only bodies sent from
// here are ever read. The key lives in this closure alone: everything used while a call is
// built is captured now, before page script can replace it, and the request's init and
// headers are null-prototype objects that no getter on Object.prototype can see.
(function () {
  "use strict";
  const KEY = "@BRIDGE_KEY@";
  const CALL_URL = "@CALL_URL@";
  const FREEZE_PROTOTYPE = "@FREEZE_PROTOTYPE@" === "true";
  const TYPE = "text/plain;key=" + KEY;

  const global = window;
  if (Object.prototype.hasOwnProperty.call(global, "__WEBSHELL__")) return;

  const apply = Reflect.apply;
  const create = Object.create;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const describe = Object.getOwnPropertyDescriptor;
  const fetch = global.fetch;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const encode = global.encodeURIComponent;
  const PromiseCtor = Promise;
  const then = Promise.prototype.then;
  const rejected = Promise.reject;
  const responseText = Response.prototype.text;
  const responseStatus = describe(Response.prototype, "status").get;
  const isView = ArrayBuffer.isView;
  const ArrayBufferCtor = ArrayBuffer;
  const indexOf = String.prototype.indexOf;
  const slice = String.prototype.slice;
  const charCodeAt = String.prototype.charCodeAt;
  const StringCtor = String;
  const parseInteger = parseInt;

  function isHex(text, at, count) {
    for (let i = at; i < at + count; i++) {
      const c = apply(charCodeAt, text, [i]) | 0x20;
      if (!((c >= 0x30 && c <= 0x39) || (c >= 0x61 && c <= 0x66))) return false;
    }
    return true;
  }

  function surrogateEscape(text, at) {
    // The code unit of "\uXXXX" at `at` when it is a surrogate, else -1.
    if (apply(charCodeAt, text, [at]) !== 0x5c || apply(charCodeAt, text, [at + 1]) !== 0x75)
      return -1;
    if (!isHex(text, at + 2, 4)) return -1;
    const unit = parseInteger(apply(slice, text, [at + 2, at + 6]), 16);
    return unit >= 0xd800 && unit <= 0xdfff ? unit : -1;
  }

  // JSON.stringify writes a lone surrogate as an escape ("\ud800"); it becomes U+FFFD here,
  // so the shell receives well-formed text. Pairs stay as they are.
  function wellFormed(json) {
    // One scan for a backslash (fast) settles most calls; the surrogate scans come only after.
    if (apply(indexOf, json, ["\\"]) < 0) return json;
    if (apply(indexOf, json, ["\\ud"]) < 0 && apply(indexOf, json, ["\\uD"]) < 0) return json;
    let out = "";
    let copied = 0;
    let i = apply(indexOf, json, ["\\"]);
    while (i >= 0) {
      const unit = surrogateEscape(json, i);
      if (unit < 0) {
        i = apply(indexOf, json, ["\\", i + 2]);  // skips the escaped character ("\\", "\n")
        continue;
      }
      const next = surrogateEscape(json, i + 6);
      if (unit <= 0xdbff && next >= 0xdc00) {
        i = apply(indexOf, json, ["\\", i + 12]);
        continue;
      }
      out += apply(slice, json, [copied, i]) + "\\ufffd";
      copied = i + 6;
      i = apply(indexOf, json, ["\\", copied]);
    }
    return out + apply(slice, json, [copied]);
  }

  // How a reply reads, told by its status alone: 203 a string value as plain text (no
  // parse, however long), 200 any other value as JSON, anything else an error text. Each step
  // is a function of its own, made once, so a call makes no closures.
  const STRING_VALUE = 203;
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
    const status = apply(responseStatus, response, []);
    const read =
        status === STRING_VALUE ? same : status >= 200 && status < 300 ? valueOf : failure;
    return apply(then, apply(responseText, response, []), [read, unreachable]);
  }
  function unreachable(error) {
    throw "the command bridge is unreachable: " + StringCtor(error);
  }

  function invoke(command, args) {
    try {
      return call(command, args);
    } catch (error) {  // arguments that JSON cannot write, a command that is no string
      return apply(rejected, PromiseCtor, [error]);
    }
  }

  // What every call sends alike, made once: null-prototype objects that fetch reads at once
  // and that nothing outside this closure can reach. Only the body changes between calls.
  function typeHeaders(type) {
    const headers = create(null);
    headers["Content-Type"] = type;
    return freeze(headers);
  }
  const TEXT_HEADERS = typeHeaders(TYPE);
  const BYTES_HEADERS = typeHeaders(TYPE + ";body=bytes");
  const init = create(null);
  init.method = "POST";
  // The shell reads no Referer: without one, each call carries and converts less.
  init.referrer = "";
  let lastCommand = null;
  let lastUrl = "";

  function call(command, args) {
    // Bytes go as they are, anything else as JSON text.
    let headers = BYTES_HEADERS;
    let body = args;
    if (!(args instanceof ArrayBufferCtor || isView(args))) {
      const json = stringify(args === undefined ? {} : args);
      headers = TEXT_HEADERS;
      body = json === undefined ? "null" : wellFormed(json);
    }
    if (typeof command !== "string" || command !== lastCommand) {
      lastUrl = CALL_URL + encode(StringCtor(command));
      lastCommand = typeof command === "string" ? command : null;
    }
    // Set only now: page code run by stringify (toJSON, getters) may itself call invoke.
    init.headers = headers;
    init.body = body;
    let request;
    try {
      request = apply(fetch, global, [lastUrl, init]);
    } finally {
      init.body = null;  // holds no body between calls
    }
    return apply(then, request, [answered, unreachable]);
  }

  const handlers = create(null);
  let nextHandler = 1;

  function listen(event, handler) {
    const id = nextHandler++;
    handlers[id] = handler;
    event = StringCtor(event);
    return new PromiseCtor(function (resolve, reject) {
      apply(then, invoke("plugin:event|listen", { event: event, handler: id }), [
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
      ]);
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
