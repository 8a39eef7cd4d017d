"""No request body can crash or hang the shell.

WebKitGTK crashes the UI process when the call scheme's handler fetches a Blob body (or a
FormData holding one). The shell reads a body only when the request carries the bridge key
that only the script bundle knows, so a page that posts any body around `invoke` gets a clear
refusal, no command runs, and the shell goes on answering calls.
"""
import os
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, js, script_page

NOT_THROUGH_BRIDGE = "the call did not come through the script interface"

# Name, and a script expression that makes the body.
BODIES = [
    ("Blob", 'new Blob([\'{"filename":"orlix-setup.deb"}\'], {type: "application/json"})'),
    ("FormData with a Blob",
     '(() => { const f = new FormData(); f.append("file", new Blob(["abc"])); return f; })()'),
    ("ArrayBuffer", "new Uint8Array([123, 125]).buffer"),
    ("empty", '""'),
    ("64 MiB", '"{\\"filename\\":\\"" + "x".repeat(64 << 20) + "\\"}"'),
    ("malformed JSON", '\'{"filename": "orlix-setup.deb", \''),
]


def bodies_page():
    sends = "\n".join(
        f"""  out.push(Object.assign({{name: {js(name)}}},
                 await E2E.raw("orlix_update_begin", {expr})));
  out.push(Object.assign({{name: {js(name)} + " refused"}},
                 await E2E.raw("no_such_command", {expr})));"""
        for name, expr in BODIES)
    return script_page(f"""
  const out = [];
{sends}
  const big = {{filename: "x".repeat(64 << 20)}};
  const through = {{
    big: await E2E.invoke("plugin:app|version", big),
    bytes: await E2E.invoke("orlix_update_begin", new Uint8Array([1, 2, 3]).buffer),
    blobArgument: await E2E.invoke("plugin:app|version", {{file: new Blob(["x"])}}),
  }};
  const after = await E2E.invoke("plugin:app|version", {{}});
  // The calls' URLs carry the bridge key: page script must see none of them, while a fetch of
  // the page's own site shows that the page does see its resource timings.
  await fetch(location.href, {{cache: "no-store"}}).then(r => r.text());
  const buffered = await new Promise(resolve => new PerformanceObserver((list, observer) => {{
    observer.disconnect();
    resolve(list.getEntries().map(e => e.name));
  }}).observe({{type: "resource", buffered: true}}));
  const timings = performance.getEntriesByType("resource").map(e => e.name).concat(buffered);
  await E2E.report("bodies", {{out, through, after, timings, page: location.href}});""")


class BridgeBodiesTest(ShellTestCase):
    def test_every_body_kind_gets_a_clear_answer(self):
        self.site.add(DEFAULT_PANEL, bodies_page())
        shell, _ = self.start_with_window()
        report = self.wait_report("bodies", timeout=180)
        shell.check_alive()
        for result in report["out"]:
            with self.subTest(body=result["name"]):
                if result["name"].endswith(" refused"):
                    self.assertEqual(result.get("status"), 403, result)
                    self.assertEqual(result.get("body"),
                                     "Command no_such_command not allowed by ACL", result)
                else:
                    self.assertEqual(result.get("status"), 400, result)
                    self.assertEqual(result.get("body"), NOT_THROUGH_BRIDGE, result)
        through = report["through"]
        self.assertEqual(through["big"], {"ok": True, "value": "1.0.0"})
        self.assertFalse(through["bytes"]["ok"])
        self.assertIn("raw byte body", through["bytes"]["error"])
        self.assertIn("orlix_update_begin", through["bytes"]["error"])
        self.assertEqual(through["blobArgument"], {"ok": True, "value": "1.0.0"})
        self.assertEqual(report["after"], {"ok": True, "value": "1.0.0"})
        self.assertIn(report["page"], report["timings"])
        leaked = [name for name in report["timings"] if "webshell-ipc" in name or "key=" in name]
        self.assertEqual(leaked, [])
        # None of the bodies reached a command.
        download = self.session.path("tmp", "orlix-update")
        self.assertFalse(os.path.exists(download) and os.listdir(download))
        self.assertEqual(self.recorders.runs(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
