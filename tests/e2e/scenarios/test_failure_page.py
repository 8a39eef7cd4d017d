"""The window shell's own pages: a load that failed (servers stopped and started again) and a
web process that ended (killed by pid)."""
import os
import signal
import time
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, inspector, script_page, wait_for, x11

LOADED = script_page("await E2E.report('loaded', location.href);")

OWN_PAGE = """({dir: document.documentElement.dir, lang: document.documentElement.lang,
               heading: document.querySelector("h1") && document.querySelector("h1").textContent,
               again: document.getElementById("again") && document.getElementById("again").href,
               button: document.getElementById("again") &&
                       document.getElementById("again").textContent,
               emblem: !!document.querySelector("img[src^='data:image/png']"),
               href: location.href})"""


class OwnPageTest(ShellTestCase):
    def start_inspected(self):
        self.port = inspector.free_port()
        shell = self.start_shell(env=inspector.env(self.port))
        return shell, shell.window()

    def own_page(self, heading):
        """The shell's page, once its heading is `heading`."""
        def shown():
            try:
                page = inspector.Page.attach(self.port, DEFAULT_PANEL, timeout=5)
                try:
                    found = page.evaluate(OWN_PAGE)
                finally:
                    page.close()
            except AssertionError:
                return None
            return found if found and found["heading"] == heading else None
        return wait_for(shown, 60, f"the shell's page {heading!r}")

    def click_button(self, wid):
        page = inspector.Page.attach(self.port, DEFAULT_PANEL)
        try:
            box = page.evaluate("""(() => { const r = document.getElementById("again")
                                   .getBoundingClientRect();
                                   return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
        finally:
            page.close()
        x11.click(self.env, wid, int(box[0]), int(box[1]))

    def screenshot(self, wid, name):
        x11.screenshot(self.env, wid, self.session.path("logs", name))

    def test_unreachable_at_start_then_back(self):
        self.site.add(DEFAULT_PANEL, LOADED)
        self.session.stop_pages()
        shell, wid = self.start_inspected()
        page = self.own_page("صفحه باز نشد")
        self.screenshot(wid, "failure-page.png")
        with self.subTest("Persian, right to left, emblem, the failed address"):
            self.assertEqual((page["dir"], page["lang"]), ("rtl", "fa"))
            self.assertEqual(page["button"], "دوباره تلاش کن")
            self.assertTrue(page["emblem"])
            self.assertEqual(page["again"], DEFAULT_PANEL)
            self.assertEqual(page["href"], DEFAULT_PANEL)
        self.assertIn("load failed: " + DEFAULT_PANEL, shell.stderr_text())
        # Back by itself after the first backoff (5 s), at exactly the address that failed.
        self.session.start_pages()
        self.assertEqual(self.wait_report("loaded", timeout=30), DEFAULT_PANEL)

    def test_try_again_and_repeated_failures(self):
        address = "https://app.orlix.io/app/writing/deep?standalone=1&q=%D8%A7#part"
        self.site.add(DEFAULT_PANEL, script_page(
            f"location.href = {address!r}; await E2E.report('panel', true);"))
        self.site.add(address, script_page("await E2E.report('deep', location.href);"))
        shell, wid = self.start_inspected()
        self.assertEqual(self.wait_report("deep"), address)
        self.session.stop_pages()
        x11.key(self.env, wid, "F5")
        wait_for(lambda: "load failed: " + address.split("#")[0] in shell.stderr_text(), 60,
                 "the failed reload")
        # A hundred reloads of the failure page in a row: each fails again, the window stays.
        x11.key(self.env, wid, *(["F5"] * 100))
        failures = lambda: shell.stderr_text().count("load failed: ")  # noqa: E731
        wait_for(lambda: failures() >= 50, 60, "the reloads to fail")
        # Until the last of the keys has been answered (a reload still on its way would find
        # the server back).
        seen = {"count": -1, "since": time.monotonic()}

        def settled():
            count = failures()
            if count != seen["count"]:
                seen.update(count=count, since=time.monotonic())
            return time.monotonic() - seen["since"] > 3
        wait_for(settled, 60, "the reloads to be answered")
        self.assertEqual(len(shell.windows()), 1)
        self.site.add(address, script_page("await E2E.report('again', location.href);"))
        self.session.start_pages()

        def button_shown():
            try:
                page = inspector.Page.attach(self.port, "https://app.orlix.io/app/writing/deep",
                                             timeout=5)
                try:
                    box = page.evaluate("""(() => { const a = document.getElementById("again");
                        if (!a) return null; const r = a.getBoundingClientRect();
                        return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
                finally:
                    page.close()
            except AssertionError:
                return None
            return box
        box = wait_for(button_shown, 60, "the Try again button")
        x11.click(self.env, wid, int(box[0]), int(box[1]))
        self.assertEqual(self.wait_report("again", timeout=30), address)

    def test_web_process_killed(self):
        self.site.add(DEFAULT_PANEL, LOADED)
        shell, wid = self.start_inspected()
        self.wait_report("loaded")

        def kill_web_process():
            pids = wait_for(shell.web_processes, 30, "the web process")
            for pid in pids:
                os.kill(pid, signal.SIGKILL)

        with self.subTest("first end: one line, loaded again at once"):
            kill_web_process()
            wait_for(lambda: len(self.site.reports("loaded")) >= 2, 30, "the page to load again")
            self.assertEqual(shell.stderr_text().count("the web process of window"), 1)
            self.assertIn("ended (it crashed); loading the page again", shell.stderr_text())
        with self.subTest("second end within a minute: the stopped page"):
            kill_web_process()
            page = self.own_page("صفحه از کار افتاد")
            self.assertEqual(page["button"], "بارگذاری دوباره")
            self.assertEqual(page["dir"], "rtl")
            self.assertIn("showing the stopped page", shell.stderr_text())
            self.assertEqual(len(self.site.reports("loaded")), 2)
            self.screenshot(wid, "stopped-page.png")
        with self.subTest("Reload brings the page back"):
            self.click_button(wid)
            wait_for(lambda: len(self.site.reports("loaded")) >= 3, 30, "the page after Reload")
        with self.subTest("a window that still answers"):
            x11.unmaximize(self.env, wid)
            x11.resize(self.env, wid, 900, 700)
            x11.wait_size(self.env, wid, (900, 700))
            self.assertTrue(shell.running)


if __name__ == "__main__":
    unittest.main(verbosity=2)
