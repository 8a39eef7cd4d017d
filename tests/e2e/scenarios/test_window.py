"""The main window: title, maximized start, restore size, minimum size, icon, one window, close."""
import os
import re
import subprocess
import unittest

from harness import DEFAULT_PANEL, TITLE, ShellTestCase, procs, script_page, wait_for, x11
from harness.display import SCREEN

LOADED = script_page("await E2E.report('loaded', E2E.info());")


class MainWindowTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.site.add(DEFAULT_PANEL, LOADED)

    def test_window_as_created(self):
        shell, wid = self.start_with_window()
        wait_for(lambda: x11.is_maximized(self.env, wid), 30,
                 lambda: f"maximized state (state {x11.net_wm_state(self.env, wid)})")
        loaded = self.wait_report("loaded")
        self.assertEqual(loaded["href"], DEFAULT_PANEL)

        with self.subTest("title bytes"):
            title = x11.title_bytes(self.env, wid)
            self.assertEqual(title, TITLE.encode("utf-8"))
            self.assertEqual(len(title), 25)
        with self.subTest("maximized to the work area"):
            # openbox without panels: the work area is the screen less the title bar.
            width, height = x11.size(self.env, wid)
            self.assertEqual(width, SCREEN[0])
            self.assertGreater(height, SCREEN[1] - 100)
        with self.subTest("minimum size hint"):
            self.assertEqual(x11.min_size_hint(self.env, wid), (480, 360))
        with self.subTest("32x32 icon"):
            icons = {(w, h): px for w, h, px in x11.icons(self.env, wid)}
            self.assertIn((32, 32), icons, f"icon sizes: {sorted(icons)}")
            opaque = sum(1 for p in icons[(32, 32)] if (p >> 24) & 0xFF)
            self.assertGreater(opaque, 0, "the 32x32 icon is fully transparent")
            raster = os.environ.get("ORLIX_E2E_ICON_RGBA", "")
            if raster and os.path.exists(raster):
                with open(raster, "rb") as f:
                    rgba = f.read()
                self.assertEqual(len(rgba), 4096)
                shown = icons[(32, 32)]
                # Alpha everywhere; colour where the pixel is opaque (no premultiplying there).
                self.assertEqual([p >> 24 for p in shown], list(rgba[3::4]), "icon alpha differs")
                for i in range(1024):
                    if rgba[4 * i + 3] == 255:
                        self.assertEqual(shown[i] & 0xFFFFFF,
                                         (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2],
                                         f"icon pixel {i} differs")
        with self.subTest("exactly one window"):
            self.assertEqual(x11.client_windows(self.env), [wid])
        with self.subTest("window class"):
            self.assertTrue(x11.wm_class(self.env, wid), "WM_CLASS is unset")

    def test_page_is_drawn(self):
        # The web view draws without compositing; what the page paints must reach the window.
        self.site.add(DEFAULT_PANEL, script_page(
            "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));"
            "await E2E.report('painted', true);",
            head="<style>html,body{margin:0;height:100%;background:rgb(17,136,68)}</style>"))
        shell, wid = self.start_with_window()
        self.wait_report("painted")
        width, height = x11.size(self.env, wid)

        def centre_colour():
            shot = subprocess.run(
                ["import", "-window", str(wid), "-crop", f"1x1+{width // 2}+{height // 2}",
                 "txt:-"], env=self.env, capture_output=True, timeout=30)
            found = re.search(rb"srgba?\((\d+),(\d+),(\d+)", shot.stdout)
            colour = tuple(int(v) for v in found.groups()) if found else None
            return colour if colour == (17, 136, 68) else None

        wait_for(centre_colour, 30, "the page's colour in the middle of the window")

    def test_restore_and_minimum_size(self):
        shell, wid = self.start_with_window()
        wait_for(lambda: x11.is_maximized(self.env, wid), 30, "maximized state")
        x11.unmaximize(self.env, wid)
        x11.wait_size(self.env, wid, (1280, 800))
        self.assertFalse(x11.is_maximized(self.env, wid))
        x11.resize(self.env, wid, 100, 100)
        x11.wait_size(self.env, wid, (480, 360))
        x11.resize(self.env, wid, 700, 500)
        x11.wait_size(self.env, wid, (700, 500))
        self.assertTrue(shell.running)

    def test_close_ends_the_process_with_status_0(self):
        shell, wid = self.start_with_window()
        self.site.wait_report("loaded")
        self.assertEqual(self.close_and_wait(shell, wid), 0)
        # The engine's helper processes go with it.
        procs.wait_group_gone(shell.pid, 30)
        self.assertEqual(x11.client_windows(self.env), [])
        self.assertEqual(shell.stderr_text().count("CRITICAL"), 0, shell.stderr_text())

    def test_arguments_change_nothing(self):
        cases = {
            "plain": ["--help", "--version", "https://evil-orlix.io/", "-x",
                      "ORLIX_PANEL_URL=ftp://x", "", "\u00e9\u200f"],
            "toolkit options": ["--display=:99", "--gtk-debug=all", "--name=other",
                                "--class=Other", "--gapplication-service"],
        }
        for label, args in cases.items():
            with self.subTest(label):
                self.site.add(DEFAULT_PANEL, script_page(
                    f"await E2E.report('loaded-{label}', E2E.info());"))
                shell, wid = self.start_with_window(args=args)
                loaded = self.wait_report(f"loaded-{label}")
                self.assertEqual(loaded["href"], DEFAULT_PANEL)
                self.assertEqual(x11.title_bytes(self.env, wid), TITLE.encode("utf-8"))
                wait_for(lambda: x11.is_maximized(self.env, wid), 30, "maximized state")
                self.assertEqual(x11.client_windows(self.env), [wid])
                self.assertEqual(self.close_and_wait(shell, wid), 0)

if __name__ == "__main__":
    unittest.main(verbosity=2)
