"""The shell's window, started under the installed program name, reports the WM_CLASS that
the desktop entry's StartupWMClass names (so docks group it with its launcher) and carries the
32x32 product icon in _NET_WM_ICON.

  window_class_test.py --shell <dir>/orlix-writing --desktop-entry <file> --icon-rgba <file>

The shell is a build whose panel address opens the packaged empty page: nothing leaves the
machine. It runs on its own Xvfb display with its own home and runtime folder, and without a
session bus (so no desktop service starts for it), all ended and removed here.
"""
import argparse
import configparser
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import scratch  # noqa: E402

ARGS = None


def stop(process):
    """Ends a process started here in its own session, with everything it started."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def xprop(env, window, *args):
    done = subprocess.run(["xprop", "-id", str(window), "-notype", *args], env=env,
                          capture_output=True, text=True, timeout=20)
    return done.stdout


class WindowClass(unittest.TestCase):
    def setUp(self):
        home = tempfile.mkdtemp(prefix="orlix-wmclass-")
        self.addCleanup(self.remove_scratch, home)
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        xvfb_log = open(os.path.join(home, "xvfb.log"), "w+")
        self.addCleanup(xvfb_log.close)
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp"], pass_fds=[write_fd], start_new_session=True,
            stdout=subprocess.DEVNULL, stderr=xvfb_log)
        self.addCleanup(stop, self.xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        if not display.isdigit():
            xvfb_log.seek(0)
            self.fail("Xvfb gave no display number; it said:\n" + xvfb_log.read())
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": ":" + display,
                    "HOME": home, "XDG_RUNTIME_DIR": runtime,
                    "XDG_CONFIG_HOME": os.path.join(home, "config"),
                    "XDG_DATA_HOME": os.path.join(home, "data"),
                    "XDG_CACHE_HOME": os.path.join(home, "cache"),
                    "DBUS_SESSION_BUS_ADDRESS": "disabled:",
                    "NO_AT_BRIDGE": "1", "GTK_USE_PORTAL": "0", "LANG": "C.UTF-8"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.log = open(os.path.join(home, "shell.log"), "w+")
        self.addCleanup(self.log.close)
        self.shell = subprocess.Popen([ARGS.shell], env=self.env, start_new_session=True,
                                      stdout=self.log, stderr=subprocess.STDOUT)
        self.addCleanup(stop, self.shell)

    @staticmethod
    def remove_scratch(home):
        # Runs last; a folder that cannot be removed is reported, not made the test's failure.
        for problem in scratch.remove_tree(home):
            print("clean-up: " + problem, file=sys.stderr)

    def shell_window(self):
        """The shell's visible top-level window (it alone has a WM_CLASS)."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            self.assertIsNone(self.shell.poll(), "the shell ended early")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "."],
                                   env=self.env, capture_output=True, text=True, timeout=20)
            for window in found.stdout.split():
                if " = " in xprop(self.env, window, "WM_CLASS") and \
                        " = " in xprop(self.env, window, "-len", "8", "_NET_WM_ICON"):
                    return window
            time.sleep(0.3)
        self.log.seek(0)
        self.fail("no window within 60 s; the shell said:\n" + self.log.read())

    def test_window_matches_the_desktop_entry_and_shows_the_product_icon(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(ARGS.desktop_entry, encoding="utf-8")
        startup_class = entry["Desktop Entry"]["StartupWMClass"]

        window = self.shell_window()
        names = re.findall(r'"([^"]*)"', xprop(self.env, window, "WM_CLASS"))
        self.assertEqual(len(names), 2, names)
        self.assertEqual(names[1], startup_class,
                         "WM_CLASS %s does not match StartupWMClass" % names)

        numbers = [int(n) for n in re.findall(
            r"\d+", xprop(self.env, window, "32c", "_NET_WM_ICON").split("=", 1)[1])]
        images = {}
        while len(numbers) >= 2:
            width, height = numbers[0], numbers[1]
            images[(width, height)] = numbers[2:2 + width * height]
            numbers = numbers[2 + width * height:]
        self.assertIn((32, 32), images, "no 32x32 image in _NET_WM_ICON")
        rgba = bytearray()
        for argb in images[(32, 32)]:
            rgba += bytes([(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24])
        with open(ARGS.icon_rgba, "rb") as f:
            self.assertEqual(bytes(rgba), f.read(), "the window's icon is not the product icon")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("shell", "desktop-entry", "icon-rgba"):
        parser.add_argument("--" + option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
