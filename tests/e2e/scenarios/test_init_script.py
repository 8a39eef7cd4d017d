"""The bridge script runs in every top-level document before the page's own scripts, and in
no frame inside the page."""
import unittest

from harness import APP_HOST, DEFAULT_PANEL, ShellTestCase, script_page

MARKER = "__ORLIX_DESKTOP_BRIDGE_INSTALLED__"

# The first inline script of the document: nothing of the page has run before it.
FIRST_SCRIPT = f"""<!doctype html>
<html><head><meta charset="utf-8">
<script>
window.__firstSeen = {{
  marker: window.{MARKER} === true,
  desktop: window.__ORLIX_DESKTOP__ === true,
  webshell: typeof window.__WEBSHELL__
}};
</script>
<script src="/__harness.js"></script>
</head><body>
<iframe id="same" src="/frame/same"></iframe>
<iframe id="cross" src="https://cross.example.test/frame/cross"></iframe>
<iframe id="sandboxed" sandbox="allow-scripts" src="/frame/sandboxed"></iframe>
<iframe id="srcdoc" srcdoc="<script>parent.postMessage({{srcdoc: '{MARKER}' in window}}, '*')</script>"></iframe>
<script>
window.addEventListener("message", function (e) {{
  if (e.data && "srcdoc" in e.data) E2E.report("frame-srcdoc", {{marker: e.data.srcdoc}});
}});
E2E.report("top", window.__firstSeen);
</script>
</body></html>
"""


def frame_page(name):
    # Own global only: a same-origin frame could reach parent's marker, which is not the point.
    return script_page(f"""
      await E2E.report("frame-{name}", {{
        marker: Object.prototype.hasOwnProperty.call(window, "{MARKER}"),
        desktop: Object.prototype.hasOwnProperty.call(window, "__ORLIX_DESKTOP__"),
        origin: self.origin, top: window === window.top}});""")


class InitializationScriptTest(ShellTestCase):
    def test_top_frame_only_and_before_page_scripts(self):
        self.site.add(DEFAULT_PANEL, FIRST_SCRIPT)
        self.site.add(f"https://{APP_HOST}/frame/same", frame_page("same"))
        self.site.add("https://cross.example.test/frame/cross", frame_page("cross"))
        self.site.add(f"https://{APP_HOST}/frame/sandboxed", frame_page("sandboxed"))
        self.start_with_window()

        top = self.wait_report("top")
        self.assertTrue(top["marker"], f"marker absent at the first inline script: {top}")
        self.assertTrue(top["desktop"], f"__ORLIX_DESKTOP__ absent at the first inline script: {top}")
        frames = {
            "same": f"https://{APP_HOST}",
            "cross": "https://cross.example.test",
            "sandboxed": "null",
        }
        for name, origin in frames.items():
            with self.subTest(frame=name):
                report = self.wait_report(f"frame-{name}")
                self.assertEqual(report["origin"], origin)
                self.assertFalse(report["top"])
                self.assertFalse(report["marker"], f"bridge marker in the {name} frame")
                self.assertFalse(report["desktop"], f"__ORLIX_DESKTOP__ in the {name} frame")
        with self.subTest(frame="srcdoc"):
            self.assertFalse(self.wait_report("frame-srcdoc")["marker"])

    def test_every_new_top_level_document_gets_it(self):
        # A navigation (another host of the service, then a host outside it) and a reload:
        # each new document runs the script again before its own first script.
        chain = [f"https://{APP_HOST}/second", "https://cross.example.test/third"]
        self.site.add(DEFAULT_PANEL, _nav_page("first", chain[0]))
        self.site.add(chain[0], _nav_page("second", chain[1]))
        self.site.add(chain[1], _reload_page("third"))
        self.start_with_window()
        for key in ("first", "second", "third", "third-reloaded"):
            with self.subTest(document=key):
                self.assertTrue(self.wait_report(key), f"marker absent in {key}")


def _nav_page(key, next_url):
    return f"""<!doctype html><html><head><script>window.__m = window.__ORLIX_DESKTOP_BRIDGE_INSTALLED__ === true;</script>
<script src="/__harness.js"></script></head><body><script>
E2E.report("{key}", window.__m).then(function () {{ location.href = "{next_url}"; }});
</script></body></html>"""


def _reload_page(key):
    return f"""<!doctype html><html><head><script>window.__m = window.__ORLIX_DESKTOP_BRIDGE_INSTALLED__ === true;</script>
<script src="/__harness.js"></script></head><body><script>
var again = sessionStorage.getItem("reloaded") === "1";
E2E.report(again ? "{key}-reloaded" : "{key}", window.__m).then(function () {{
  if (!again) {{ sessionStorage.setItem("reloaded", "1"); location.reload(); }}
}});
</script></body></html>"""


if __name__ == "__main__":
    unittest.main(verbosity=2)
