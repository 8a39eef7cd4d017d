"""An X display for one test: Xvfb on a free display number, with openbox managing windows.

Openbox is needed because maximizing, restoring and the minimum-size clamp are the window
manager's work; without one GTK only reports the state it asked for.
"""
import os
import select
import subprocess

from . import procs
from .waits import TimeoutExpired, scaled, wait_for

SCREEN = (1920, 1080)


class Display:
    def __init__(self, env, log_dir):
        self._env = env
        self._log_dir = log_dir
        self.xvfb = None
        self.wm = None
        self.name = None

    def start(self):
        read_fd, write_fd = os.pipe()
        try:
            self.xvfb = procs.Child(
                "xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                         f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp", "-noreset"],
                self._env, self._log_dir, pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = -1
            number = b""
            deadline = scaled(30)
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_fd], [], [], deadline)
                if not ready:
                    raise TimeoutExpired("Xvfb did not report its display number")
                chunk = os.read(read_fd, 64)
                if not chunk:
                    raise AssertionError("Xvfb ended before reporting a display: "
                                         + self.xvfb.stderr().decode(errors="replace")[-2000:])
                number += chunk
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)
        self.name = ":" + number.decode().strip()
        self._env["DISPLAY"] = self.name
        self.wm = procs.Child("openbox", ["openbox", "--sm-disable"], self._env, self._log_dir)
        wait_for(self._wm_ready, 30, "openbox to manage the display")
        return self

    def _wm_ready(self):
        if not self.wm.running:
            raise AssertionError("openbox ended: " + self.wm.stderr().decode(errors="replace"))
        out = subprocess.run(["xprop", "-root", "-notype", "_NET_SUPPORTING_WM_CHECK"],
                             env=self._env, capture_output=True, text=True, timeout=scaled(10))
        return out.returncode == 0 and "window id" in out.stdout

    def screenshot(self, path):
        """Writes a PNG of the whole screen; returns the path (or None when it failed)."""
        try:
            done = subprocess.run(["import", "-window", "root", path], env=self._env,
                                  capture_output=True, timeout=scaled(30))
            return path if done.returncode == 0 else None
        except (OSError, subprocess.TimeoutExpired):
            return None

    def stop(self):
        for child in (self.wm, self.xvfb):
            if child is not None:
                child.end()
