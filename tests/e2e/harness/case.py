"""unittest base class for window scenarios.

    class TitleTest(ShellTestCase):
        def test_title(self):
            self.site.add(DEFAULT_PANEL, script_page("await E2E.report('up', location.href)"))
            shell = self.start_shell()
            self.assertEqual(self.site.wait_report("up").value, DEFAULT_PANEL)

Each test method gets its own Session (self.session; self.site, self.env, self.recorders are
shortcuts). Set `private_bus = True` on the class for a private session bus.
"""
import os
import re
import unittest

from . import config, x11
from .session import Session


class ShellTestCase(unittest.TestCase):
    private_bus = False
    maxDiff = None

    def run(self, result=None):
        self._result = result
        return super().run(result)

    def setUp(self):
        name = re.sub(r"[^A-Za-z0-9_]+", "-", self.id().split(".", 1)[-1])[-60:]
        self.session = Session(name, private_bus=self.private_bus)
        self.addCleanup(self._close_session)
        try:
            self.session.open()
        except BaseException:
            self.session.failed = True
            raise
        self.site = self.session.site
        self.env = self.session.env
        self.recorders = self.session.recorders

    def fresh_session(self):
        """Ends this test's session (display, servers, shells) and opens a new one: one
        clean start per row of a table."""
        self.session.close()
        self.session = Session(self.session.name, private_bus=self.private_bus)
        self.session.open()
        self.site = self.session.site
        self.env = self.session.env
        self.recorders = self.session.recorders

    def _close_session(self):
        result = getattr(self, "_result", None)
        if result is not None:
            problems = list(result.failures) + list(result.errors)
            if any(test is self for test, _ in problems):
                self.session.failed = True
        self.session.close()

    # -- shortcuts ------------------------------------------------------------------------
    def start_shell(self, executable=None, args=(), env=None):
        return self.session.start_shell(executable, args, env)

    def wait_report(self, key, timeout=60, shell=None):
        """The value of a page's report; fails at once if the shell (default: the last one
        started) ends while waiting."""
        shell = shell or (self.session.shells[-1] if self.session.shells else None)
        watch = shell.check_alive if shell is not None else None
        return self.site.wait_report(key, timeout, watch=watch).value

    def variant(self, name):
        """Path of the shell built with another panel address; skips the test when absent."""
        found = config.variants().get(name)
        if not found or not os.path.exists(found["path"]):
            self.skipTest(f"shell variant {name!r} is not built")
        return found["path"]

    def start_with_window(self, executable=None, args=()):
        """Starts a shell and waits for its window; returns (shell, window id)."""
        shell = self.start_shell(executable, args)
        return shell, shell.window()

    def close_and_wait(self, shell, window, timeout=60):
        x11.close(self.env, window)
        return shell.wait_exit(timeout)
