"""What each kind of build-time panel address makes the window load.

The variants are built by tests/e2e/CMakeLists.txt (orlix_add_shell); a variant that is not
built is skipped. Rows: a remote address (loaded as normalised), an address that is not a web
address (the packaged fallback page), and an "http..." text that does not parse (fatal stop).
"""
import os
import unittest

from harness import (APP_HOST, DEFAULT_PANEL, FALLBACK_PAGE, TITLE, ShellTestCase, config,
                     inspector, procs, script_page, wait_for, x11)

REMOTE = {
    # variant: (address it was built with, URL the window must load)
    None: (DEFAULT_PANEL, DEFAULT_PANEL),
    "normalised": ("https://APP.orlix.io:443/a/../b?q", f"https://{APP_HOST}/b?q"),
}
FALLBACK = {"empty": "", "ht": "ht", "ftp": "ftp://x", "upper-http": "HTTP://x",
            "file": "file:///x"}
FATAL = {"http": "http", "http-colon": "http:", "http-slashes": "http://"}

FALLBACK_SOURCE = os.path.join(config.TESTS_DIR, os.pardir, "dist-stub", "index.html")


class RemoteAddressTest(ShellTestCase):
    def test_remote_addresses_load_as_normalised(self):
        for variant, (address, expected) in REMOTE.items():
            with self.subTest(address=address):
                path = self.variant(variant) if variant else None
                key = f"loaded-{variant or 'default'}"
                self.site.add(expected, script_page(f"await E2E.report('{key}', E2E.info());"))
                shell, wid = self.start_with_window(path)
                info = self.wait_report(key)
                self.assertEqual(info["href"], expected)
                first = [r for r in self.site.requests if r.scheme == "https"][0]
                self.assertEqual((first.host, first.target), (APP_HOST, expected.split(APP_HOST, 1)[1]))
                self.assertEqual(self.close_and_wait(shell, wid), 0)
                self.site.requests.clear()


class FallbackPageTest(ShellTestCase):
    def test_non_web_addresses_show_the_packaged_page(self):
        with open(FALLBACK_SOURCE, encoding="utf-8") as f:
            packaged = f.read()
        for variant, address in FALLBACK.items():
            with self.subTest(address=address):
                path = self.variant(variant)
                port = inspector.free_port()
                shell = self.start_shell(path, env=inspector.env(port))
                wid = shell.window()
                page = inspector.Page.attach(port, FALLBACK_PAGE)
                try:
                    wait_for(lambda: page.evaluate("document.readyState") == "complete", 30,
                             "the packaged page to load")
                    seen = page.run("""
                      var served = null;
                      try { served = await (await fetch(location.href)).text(); }
                      catch (e) { served = "fetch failed: " + e; }
                      return {href: location.href, origin: self.origin,
                              doctype: document.doctype && document.doctype.name,
                              text: document.documentElement.textContent,
                              elements: document.getElementsByTagName("*").length,
                              marker: window.__ORLIX_DESKTOP_BRIDGE_INSTALLED__ === true,
                              served: served};""")
                finally:
                    page.close()
                self.assertEqual(seen["href"], FALLBACK_PAGE)
                self.assertEqual(seen["origin"], config.ASSET_ORIGIN)
                self.assertEqual(seen["doctype"], "html")
                self.assertEqual(seen["text"].strip(), "", "the fallback page shows text")
                self.assertEqual(seen["elements"], 3, "html, head and body only")
                self.assertEqual(seen["served"], packaged)
                self.assertTrue(seen["marker"], "bridge script absent from the packaged page")
                self.assertEqual(x11.title_bytes(self.env, wid), TITLE.encode("utf-8"))
                self.assertEqual([r for r in self.site.requests], [],
                                 "the shell went to the network for a non-web address")
                self.assertEqual(self.close_and_wait(shell, wid), 0)


class InvalidAddressTest(ShellTestCase):
    def test_unparsable_http_addresses_stop_at_start_up(self):
        for variant, address in FATAL.items():
            with self.subTest(address=address):
                path = self.variant(variant)
                shell = self.start_shell(path)
                windows_seen = []

                def ended():
                    windows_seen.extend(shell.windows())
                    return not shell.running

                wait_for(ended, 60, f"the {address!r} build to stop")
                status = shell.child.poll()
                self.assertNotEqual(status, 0)
                self.assertEqual(windows_seen, [], "a window was shown")
                lines = [l for l in shell.stderr_text().splitlines() if "ORLIX_PANEL_URL" in l]
                self.assertTrue(lines, f"no message on stderr: {shell.stderr_text()!r}")
                self.assertTrue(lines[0].startswith("invalid ORLIX_PANEL_URL: "), lines[0])
                self.assertGreater(len(lines[0]), len("invalid ORLIX_PANEL_URL: "),
                                   "the parser's error is missing")
                self.assertEqual(self.site.requests, [])
                procs.wait_group_gone(shell.pid, 30)


if __name__ == "__main__":
    unittest.main(verbosity=2)
