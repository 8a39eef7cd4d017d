"""How a page call travels, for scenarios that bypass `invoke` (E2E.raw).

The window shell's script bundle (webshell/js/bundle.js) POSTs to
"webshell-ipc://localhost/" + encodeURIComponent(command) + "?key=<key>", with a JSON body and a
per-process key that only the bundle knows. E2E.raw sends the same request without the key, as
any page script could. Kept in one place: if the call scheme changes, only this file changes.
"""

CALL_URL = "webshell-ipc://localhost/"

# E2E.transport(command, body) -> {url, body, headers}
JS = r"""
  E2E.transport = function (command, body) {
    return {url: "%s" + encodeURIComponent(command),
            body: body === undefined ? "{}" : body,
            headers: {"Content-Type": "application/json"}};
  };
""" % CALL_URL
