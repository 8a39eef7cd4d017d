"""What a browser window answers besides the page: back and forward (keys, mouse buttons, the
bar that leads back from another site, the title naming it), reload keys, zoom, the find bar
and print; a key the page takes for itself stays the page's."""
import time
import unittest

from harness import (DEFAULT_PANEL, TITLE, ShellTestCase, TimeoutExpired, inspector, script_page,
                     wait_for, x11)

FOREIGN = "https://example.com/page"
NEXT = "https://app.orlix.io/app/next"

# The panel goes on to another site on its first load only; each load reports itself.
HISTORY_PANEL = script_page(f"""
await E2E.report("panel", history.length);
if (history.length === 1) location.href = {FOREIGN!r};
""")
HISTORY_FOREIGN = script_page("await E2E.report('foreign', history.length);")

FIND_BODY = ('<p style="font-size:30px"><span id="a1">alpha</span> beta '
             '<span id="a2">alpha</span> gamma <span id="a3">alpha</span></p>')
SELECTED = """(() => { const s = getSelection();
                       return s.rangeCount ? [s.toString(), s.anchorNode.parentElement.id]
                                           : null; })()"""


class InspectedCase(ShellTestCase):
    def start_inspected(self):
        self.port = inspector.free_port()
        shell = self.start_shell(env=inspector.env(self.port))
        return shell, shell.window()

    def evaluate(self, expression, page_url=DEFAULT_PANEL):
        """The value of `expression` in the window's page, over one inspector connection per
        address (made again once if the inspector dropped it)."""
        if not hasattr(self, "_pages"):
            self._pages = {}
            self.addCleanup(lambda: [p.close() for p in self._pages.values()])
        for attempt in (1, 2, 3):
            try:
                if page_url not in self._pages:
                    self._pages[page_url] = inspector.Page.attach(self.port, page_url,
                                                                  timeout=10)
                return self._pages[page_url].evaluate(expression)
            except (AssertionError, OSError, TimeoutExpired) as e:
                # A page of another site gets a web process of its own: the view's inspector
                # target changes with it.
                if "page script threw" in str(e) or attempt == 3:
                    raise
                page = self._pages.pop(page_url, None)
                if page:
                    page.close()
                time.sleep(0.5)
        return None

    def count(self, key, n):
        """Waits for the n-th report with this key."""
        shell = self.session.shells[-1]
        found = self.site.wait_report(key, count=n, watch=shell.check_alive)
        return (found[-1] if n > 1 else found).value


class HistoryTest(InspectedCase):
    def title(self, wid):
        return x11.title_bytes(self.env, wid).decode("utf-8")

    def test_back_and_forward(self):
        self.site.add(DEFAULT_PANEL, HISTORY_PANEL)
        self.site.add(FOREIGN, HISTORY_FOREIGN)
        shell, wid = self.start_inspected()
        self.count("panel", 1)
        self.count("foreign", 1)
        foreign_title = f"{TITLE} — example.com"
        wait_for(lambda: self.title(wid) == foreign_title, 30, "the title naming the host")
        # The bar that leads back takes the top of the window: the page is that much shorter.
        full = x11.size(self.env, wid)[1]
        bar = wait_for(lambda: full - self.evaluate("innerHeight", FOREIGN), 30,
                       "the page to make room for the bar")
        self.assertGreater(bar, 10)
        steps = [  # (what the user does, the page that loads, its report count)
            (lambda: x11.key(self.env, wid, "alt+Left"), "panel", 2),
            (lambda: x11.key(self.env, wid, "alt+Right"), "foreign", 2),
            (lambda: x11.click(self.env, wid, button=8), "panel", 3),
            (lambda: x11.click(self.env, wid, button=9), "foreign", 3),
            # "Back to the panel", at the start of the bar (its right end: the bar reads
            # right to left like the title).
            (lambda: x11.click(self.env, wid, x11.size(self.env, wid)[0] - 30, bar // 2),
             "panel", 4),
        ]
        for number, (act, page, n) in enumerate(steps):
            with self.subTest(step=number, expect=page):
                act()
                self.count(page, n)
                expected = TITLE if page == "panel" else foreign_title
                wait_for(lambda: self.title(wid) == expected, 30, f"the title {expected!r}")
                if page == "panel":
                    wait_for(lambda: self.evaluate("innerHeight") == full, 30,
                             "the bar to go away")
        self.assertEqual(self.recorders.runs("xdg-open"), [])
        self.assertEqual(len(shell.windows()), 1)


class KeysTest(InspectedCase):
    def test_reload_keys(self):
        self.site.add(DEFAULT_PANEL, script_page("await E2E.report('loaded', 1);"))
        shell, wid = self.start_inspected()
        self.count("loaded", 1)
        cases = [("F5", False), ("ctrl+r", False), ("ctrl+shift+r", True), ("shift+F5", True)]
        for n, (keys, past_cache) in enumerate(cases, start=2):
            with self.subTest(keys=keys):
                x11.key(self.env, wid, keys)
                self.count("loaded", n)
                page = [r for r in self.site.requests if r.path == "/app/writing"][-1]
                pragma = page.headers.get("Pragma", "")
                self.assertEqual(pragma == "no-cache", past_cache, page.headers)

    def test_keys_the_page_takes(self):
        self.site.add(DEFAULT_PANEL, script_page("""
            document.addEventListener("keydown", (e) => {
              if (e.key === "F5" || (e.ctrlKey && ["r", "f", "=", "+", "p"].includes(e.key))) {
                e.preventDefault();
                E2E.report("kept", e.key);
              }
            });
            await E2E.report("loaded", innerWidth);"""))
        shell, wid = self.start_inspected()
        width = self.count("loaded", 1)
        height = self.evaluate("innerHeight")
        kept = ["F5", "ctrl+r", "ctrl+equal", "ctrl+f", "ctrl+p"]
        for keys in kept:
            x11.key(self.env, wid, keys)
        self.count("kept", len(kept))
        x11.key(self.env, wid, "ctrl+0")  # the page leaves this one: it is the window's
        wait_for(lambda: self.evaluate("innerWidth") == width, 10, "the page to answer")
        self.assertEqual(len(self.site.reports("loaded")), 1)
        self.assertEqual(self.evaluate("innerHeight"), height)  # no find bar
        self.assertEqual(shell.windows(), [wid])                # no print dialog

    def test_zoom(self):
        self.site.add(DEFAULT_PANEL, script_page("await E2E.report('loaded', innerWidth);"))
        self.site.add(NEXT, script_page("await E2E.report('next', innerWidth);"))
        shell, wid = self.start_inspected()
        base = self.count("loaded", 1)
        steps = [  # (keys or wheel, zoom level after it)
            ("ctrl+plus", 1.1), ("ctrl+equal", 1.25), ("ctrl+minus", 1.1), ("ctrl+0", 1.0),
            ("wheel up", 1.1), ("wheel up", 1.25), ("wheel down", 1.1), ("ctrl+minus", 1.0),
            ("ctrl+minus", 0.9), ("ctrl+KP_Subtract", 0.8), ("ctrl+KP_Add", 0.9),
        ]
        for number, (action, level) in enumerate(steps):
            with self.subTest(step=number, action=action):
                if action.startswith("wheel"):
                    x11.scroll(self.env, wid, up=action.endswith("up"), modifiers=("ctrl",))
                else:
                    x11.key(self.env, wid, action)
                expected = base / level
                wait_for(lambda: abs(self.evaluate("innerWidth") - expected) <= 2, 10,
                         f"the page at zoom {level}")
        with self.subTest("kept for the session"):
            self.evaluate(f"location.href = {NEXT!r}")
            self.assertLessEqual(abs(self.count("next", 1) - base / 0.9), 2)

    def test_find_bar(self):
        self.site.add(DEFAULT_PANEL, script_page("await E2E.report('loaded', innerHeight);",
                                                 body=FIND_BODY))
        shell, wid = self.start_inspected()
        full = self.count("loaded", 1)
        x11.key(self.env, wid, "ctrl+f")
        wait_for(lambda: self.evaluate("innerHeight") < full, 10, "the find bar")
        x11.type_text(self.env, wid, "alpha")
        steps = [(None, "a1"), ("Return", "a2"), ("Return", "a3"), ("Return", "a1"),
                 ("shift+Return", "a3"), ("shift+Return", "a2")]
        for keys, match in steps:
            with self.subTest(keys=keys, match=match):
                if keys:
                    x11.key(self.env, wid, keys)
                wait_for(lambda: self.evaluate(SELECTED) == ["alpha", match], 10,
                         f"the match {match}")
        shot = self.session.path("logs", "find-bar.png")
        x11.screenshot(self.env, wid, shot)
        x11.key(self.env, wid, "Escape")
        wait_for(lambda: self.evaluate("innerHeight") == full, 10, "the find bar to close")
        with self.subTest("typing goes to the page again"):
            self.evaluate("(() => { document.body.contentEditable = 'true'; "
                          "document.body.focus(); getSelection().collapse(document.body, 0); "
                          "})()")
            x11.type_text(self.env, wid, "z")
            wait_for(lambda: self.evaluate("document.body.textContent.startsWith('z')"), 10,
                     "the typed letter in the page")

    def test_print_dialog(self):
        self.site.add(DEFAULT_PANEL, script_page("await E2E.report('loaded', 1);"))
        shell, wid = self.start_inspected()
        self.count("loaded", 1)
        x11.key(self.env, wid, "ctrl+p")
        dialog = wait_for(lambda: [w for w in shell.windows() if w != wid], 30,
                          "the print dialog")
        x11.key(self.env, dialog[0], "Escape")
        wait_for(lambda: shell.windows() == [wid], 30, "the print dialog to close")
        self.assertTrue(shell.running)


if __name__ == "__main__":
    unittest.main(verbosity=2)
