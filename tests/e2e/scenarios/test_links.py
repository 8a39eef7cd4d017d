"""Links and popups: where a clicked link goes, script popups with and without a user gesture,
a popup storm, an address too long for a program's argument, and pages the access table
refuses, which never start a program without a gesture."""
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, js, script_page, wait_for, x11

PROBE = "mailto:probe@example.com"

# A link over the whole window; after the first click it becomes the probe, whose hand-over
# to xdg-open shows that the first click has been decided (decisions come in click order).
LINK_PAGE = """
const token = Math.random().toString(36).slice(2);
const a = document.getElementById("l");
a.href = HREF;
if (TARGET) a.target = TARGET;
a.addEventListener("click", () => setTimeout(() => { a.removeAttribute("target");
                                                     a.href = PROBE; }, 0));
await E2E.report("loaded", token);
await E2E.gate("after");
await E2E.report("after", {token, href: location.href});
"""
LINK_BODY = ('<a id="l" style="position:fixed;inset:0;display:block;background:#eee">'
             "link</a>")
ARRIVED = script_page("await E2E.report('arrived', location.href);")


def link_page(href, target=""):
    script = (LINK_PAGE.replace("HREF", js(href)).replace("TARGET", js(target))
              .replace("PROBE", js(PROBE)))
    return script_page(script, body=LINK_BODY)


class LinksTest(ShellTestCase):
    def click_link(self, href, target=""):
        self.site.add(DEFAULT_PANEL, link_page(href, target))
        shell, wid = self.start_with_window()
        token = self.wait_report("loaded")
        x11.click(self.env, wid)
        return shell, wid, token

    def assert_page_stayed(self, token):
        self.site.open_gate("after")
        self.assertEqual(self.wait_report("after"), {"token": token, "href": DEFAULT_PANEL})

    def test_clicked_links(self):
        # (href, target, what the shell does: "browser" = xdg-open gets it and the panel stays,
        #  "window" = the window follows it, "nowhere" = nothing starts and the panel stays)
        cases = [
            ("https://example.com/a?b=1", "_blank", "browser"),
            ("https://app.orlix.io/app/other", "_blank", "browser"),
            ("https://example.com/same-window", "", "browser"),
            ("http://example.org/plain", "", "browser"),
            ("https://app.orlix.io/app/next", "", "window"),
            ("https://docs.orlix.io/guide", "", "window"),
            ("mailto:someone@example.com?subject=hi", "", "desktop"),
            ("tel:+982112345678", "", "desktop"),
            ("mailto:new@example.com", "_blank", "desktop"),
            ("file:///etc/passwd", "", "nowhere"),
            ("data:text/html,<p>hi</p>", "", "nowhere"),
            ("unknown-scheme:whatever", "", "nowhere"),
            ("https://example.com/?" + "a" * (10 * 1024 * 1024), "", "nowhere"),
        ]
        for href, target, outcome in cases:
            with self.subTest(href=href[:60], target=target):
                self.fresh_session()
                if outcome == "window":
                    self.site.add(href, ARRIVED)
                shell, wid, token = self.click_link(href, target)
                if outcome == "window":
                    self.assertEqual(self.wait_report("arrived"), href)
                    x11.click(self.env, wid)  # the new page has no link: nothing to probe
                    self.assertEqual(self.recorders.runs("xdg-open"), [])
                    continue
                expected = [href] if outcome in ("browser", "desktop") else []
                if outcome == "nowhere":
                    x11.click(self.env, wid)
                    expected = [PROBE]
                self.recorders.wait_runs(len(expected), prog="xdg-open")
                self.assertEqual([argv for _, argv in self.recorders.runs("xdg-open")],
                                 [[e] for e in expected])
                self.assert_page_stayed(token)
                self.assertEqual(len(shell.windows()), 1)
                if len(href) > 1_000_000:
                    self.assertIn("not opening an address of", shell.stderr_text())

    def test_script_without_gesture_on_a_refused_page(self):
        # The panel sends the window to another site; that page (which the access table
        # refuses) tries to start programs and windows on its own, then the user clicks once.
        self.site.add(DEFAULT_PANEL, script_page(
            "location.replace('https://example.com/page');"))
        self.site.add("https://example.com/page", script_page(f"""
            const w = window.open("https://example.com/pop", "_blank");
            location.href = "mailto:auto@example.com";
            const frame = document.createElement("iframe");
            frame.src = "tel:+123";
            document.body.appendChild(frame);
            const a = document.getElementById("l");
            a.addEventListener("click", () => setTimeout(() => a.href = {js(PROBE)}, 0));
            await E2E.report("tried", {{blocked: w === null}});
        """, body=LINK_BODY.replace('id="l"', 'id="l" href="https://example.com/page#x"')))
        shell, wid = self.start_with_window()
        self.assertEqual(self.wait_report("tried"), {"blocked": True})
        x11.click(self.env, wid)  # same page: stays
        x11.click(self.env, wid)  # the probe
        self.recorders.wait_runs(1, prog="xdg-open")
        self.assertEqual(self.recorders.runs("xdg-open"), [("xdg-open", [PROBE])])
        self.assertEqual(len(shell.windows()), 1)

    def test_granted_page_hands_a_mail_link_over_without_gesture(self):
        self.site.add(DEFAULT_PANEL, script_page("""
            location.href = "mailto:auto@example.com";
            await E2E.report("tried", E2E.info().href);"""))
        shell, wid = self.start_with_window()
        self.assertEqual(self.wait_report("tried"), DEFAULT_PANEL)
        self.recorders.wait_runs(1, prog="xdg-open")
        self.assertEqual(self.recorders.runs("xdg-open"),
                         [("xdg-open", ["mailto:auto@example.com"])])


POPUP_OPENER = """
let popup = null;
window.addEventListener("message", (e) => E2E.report("message", e.data));
document.getElementById("l").addEventListener("click", (e) => {
  e.preventDefault();
  popup = window.open("https://app.orlix.io/sign-in", "signin", "width=420,height=360");
  E2E.report("opened", popup !== null);
});
await E2E.report("loaded", window.open("https://accounts.example.net/early") === null);
"""

POPUP = """
window.opener.postMessage("signed-in", "*");
await E2E.report("popup", {opener: window.opener !== null, info: E2E.info(),
                           call: await E2E.invoke("tts_available", {})});
await E2E.gate("close");
window.close();
"""


class PopupTest(ShellTestCase):
    def test_popup_from_a_click(self):
        self.site.add(DEFAULT_PANEL, script_page(POPUP_OPENER, body=LINK_BODY))
        self.site.add("https://app.orlix.io/sign-in", script_page(POPUP))
        shell, wid = self.start_with_window()
        with self.subTest("without a gesture: blocked"):
            self.assertIs(self.wait_report("loaded"), True)
        x11.click(self.env, wid)
        self.assertIs(self.wait_report("opened"), True)
        popup = self.wait_report("popup")
        with self.subTest("related view, no bridge"):
            self.assertTrue(popup["opener"])
            self.assertEqual(popup["info"]["href"], "https://app.orlix.io/sign-in")
            # The engine gives a popup its opener's scripts; the bridge still answers none of
            # its calls, even from the panel's own origin: the popup is no window of the app.
            self.assertIs(popup["call"]["ok"], False, popup["call"])
            self.assertEqual(self.wait_report("message"), "signed-in")
        with self.subTest("a window of its own"):
            windows = wait_for(lambda: len(shell.windows()) == 2 and shell.windows(), 30,
                               "the popup window")
            self.assertIn(wid, windows)
        with self.subTest("closed by window.close()"):
            self.site.open_gate("close")
            wait_for(lambda: shell.windows() == [wid], 30, "the popup to close")
        self.assertEqual(self.recorders.runs("xdg-open"), [])

    def test_popup_storm(self):
        self.site.add(DEFAULT_PANEL, script_page("""
            document.getElementById("l").addEventListener("click", (e) => {
              e.preventDefault();
              let opened = 0;
              for (let i = 0; i < 1000; i++)
                if (window.open("https://app.orlix.io/storm?" + i, "w" + i)) opened++;
              E2E.report("storm", opened);
            });
            await E2E.report("loaded", true);
            await E2E.gate("after");
            await E2E.report("after", true);
        """, body=LINK_BODY))
        self.site.add("https://app.orlix.io/storm", script_page("await E2E.report('s', 1);"))
        shell, wid = self.start_with_window()
        self.wait_report("loaded")
        x11.click(self.env, wid)
        opened = self.wait_report("storm")
        self.assertLessEqual(opened, 3)
        self.site.open_gate("after")
        self.assertIs(self.wait_report("after"), True)  # the panel still answers
        self.assertLessEqual(len(shell.windows()), 4)
        self.assertIn("popup blocked", shell.stderr_text())


if __name__ == "__main__":
    unittest.main(verbosity=2)
