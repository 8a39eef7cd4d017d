"""One test's world: temp HOME and XDG dirs, an X display with openbox, the https server and
proxy, the recorders first on PATH, and the shells started in it.

    with Session("name") as s:
        s.site.add(DEFAULT_PANEL, "<!doctype html>...")
        shell = s.start_shell()
        wid = shell.window()
        ...

Everything a session starts is ended by pid when it closes, also when the test failed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from . import config, pages, procs, scratch, x11
from .display import Display
from .recorders import Recorders
from .waits import TimeoutExpired, scaled, wait_for
from .web import Proxy, Site, TlsServer

# Variables passed on from the test runner's environment (sanitizer settings and the like).
_PASS_THROUGH_PREFIXES = ("ASAN_", "UBSAN_", "LSAN_", "MSAN_", "TSAN_")


class ShellRun:
    """One started shell process."""

    def __init__(self, session, child):
        self.session = session
        self.child = child
        self.pid = child.pid

    @property
    def env(self):
        return self.session.env

    def window(self, timeout=90):
        """The one managed top-level window of this process, once it is mapped."""

        def find():
            if not self.child.running:
                raise AssertionError(
                    f"shell exited with status {self.child.poll()} before showing a window; "
                    f"stderr: {self.stderr_text()[-3000:]!r}")
            mine = [w for w in x11.client_windows(self.env) if x11.window_pid(self.env, w) == self.pid]
            return mine[0] if mine else None

        return wait_for(find, timeout, "the shell's window")

    def check_alive(self):
        """Raises AssertionError (with the exit status and stderr) when the shell has ended."""
        status = self.child.poll()
        if status is not None:
            raise AssertionError(f"the shell ended with status {status}; "
                                 f"stderr: {self.stderr_text()[-3000:]!r}")

    def windows(self):
        return [w for w in x11.client_windows(self.env) if x11.window_pid(self.env, w) == self.pid]

    def web_processes(self):
        """Pids of the engine's web content processes that this shell started."""
        return [pid for pid in procs.descendants(self.pid)
                if procs.command_name(pid).startswith("WebKitWebProces")]

    def wait_exit(self, timeout=60):
        return self.child.wait(timeout)

    @property
    def running(self):
        return self.child.running

    def stderr_text(self):
        return self.child.stderr().decode("utf-8", errors="replace")

    def end(self):
        return self.child.end()


class Session:
    def __init__(self, name, private_bus=False):
        self.name = name
        self.root = tempfile.mkdtemp(prefix=f"orlix-e2e-{name}-")
        self.failed = False
        self._children = []
        self._services = []
        self.display = None
        self.bus = None
        self._private_bus = private_bus
        self._bus_dir = None
        self.shells = []

    # -- set-up ---------------------------------------------------------------------------
    def __enter__(self):
        try:
            self.open()
        except BaseException:
            self.failed = True
            self.close()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None:
            self.failed = True
        self.close()
        return False

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def open(self):
        for d in ("home", "data", "cache", "config", "tmp", "logs", "bin"):
            os.makedirs(self.path(d), exist_ok=True)
        os.makedirs(self.path("runtime"), mode=0o700, exist_ok=True)
        os.chmod(self.path("runtime"), 0o700)
        self.recorders = Recorders(config.recorder_path(), self.path("bin"),
                                   self.path("logs", "recorded.jsonl"))
        self.site = Site(harness_js=pages.HARNESS_JS)
        cert, key = config.cert_paths()
        self.tls = TlsServer(self.site, cert, key)
        self._services.append(self.tls)
        self.proxy = Proxy(self.site, self.tls.port)
        self._services.append(self.proxy)
        self.env = self._base_env()
        self.display = Display(self.env, self.path("logs")).start()
        if self._private_bus:
            self.start_bus()
        return self

    def _base_env(self):
        env = {k: v for k, v in os.environ.items() if k.startswith(_PASS_THROUGH_PREFIXES)}
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        env.update({
            "PATH": self.path("bin") + ":/usr/local/bin:/usr/bin:/bin",
            "HOME": self.path("home"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_RUNTIME_DIR": self.path("runtime"),
            "TMPDIR": self.path("tmp"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            "https_proxy": self.proxy.url,
            "http_proxy": self.proxy.url,
            "HTTPS_PROXY": self.proxy.url,
            "HTTP_PROXY": self.proxy.url,
            # The engine's own loopback connections (its inspector server) go direct.
            "no_proxy": "127.0.0.1,localhost,::1",
            "NO_PROXY": "127.0.0.1,localhost,::1",
            "ORLIX_RECORD_LOG": self.recorders.log_path,
        })
        return env

    def stop_pages(self):
        """Takes the network away: the proxy and the https server stop, so every page load
        fails at once (connection refused). Connections already open end with them."""
        self.proxy.stop()
        self.tls.stop()

    def start_pages(self):
        """Brings the network back: the https server and the proxy again, on their ports."""
        cert, key = config.cert_paths()
        self.tls = TlsServer(self.site, cert, key, port=self.tls.port)
        self._services.append(self.tls)
        self.proxy = Proxy(self.site, self.tls.port, port=self.proxy.port)
        self._services.append(self.proxy)

    def start_bus(self):
        """A private session bus for this test (GtkApplication's uniqueness needs one). It
        starts no service on demand: see scratch.py."""
        # A folder of its own with a short name: a socket path may have 107 bytes at most.
        self._bus_dir = tempfile.mkdtemp(prefix="orlix-bus-", dir="/tmp")
        conf = scratch.bus_config(os.path.join(self._bus_dir, "session.conf"), self._bus_dir)
        child = procs.Child("dbus", ["dbus-daemon", "--config-file=" + conf, "--nofork",
                                     "--nopidfile", "--print-address=1"], self.env,
                            self.path("logs"))
        self._children.append(child)
        address = wait_for(lambda: child.stdout().decode().strip() or
                           (not child.running and self._bus_died(child)), 30,
                           "the private bus's address")
        self.bus = child
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address.splitlines()[0]
        return address

    @staticmethod
    def _bus_died(child):
        raise AssertionError("dbus-daemon ended: " + child.stderr().decode(errors="replace"))

    # -- the shell ------------------------------------------------------------------------
    def start_shell(self, executable=None, args=(), env=None):
        executable = executable or config.shell_path()
        if not executable or not os.path.exists(executable):
            raise AssertionError(f"shell executable not found: {executable!r} (ORLIX_E2E_SHELL)")
        run_env = dict(self.env)
        run_env.update(env or {})
        index = len(self.shells)
        child = procs.Child(f"shell{index}", [executable, *args], run_env, self.path("logs"),
                            cwd=self.path("home"))
        self._children.append(child)
        shell = ShellRun(self, child)
        self.shells.append(shell)
        return shell

    def profile_dirs(self, app_id="io.orlix.desktop.writing"):
        return self.path("data", app_id), self.path("cache", app_id)

    # -- tear-down ------------------------------------------------------------------------
    def close(self):
        """Ends and removes everything. Nothing here raises: a clean-up problem is printed and
        the test's own result stands."""
        steps = []
        if self.failed and self.display is not None and self.display.name:
            steps.append(("keep the evidence", self._keep_evidence))
        steps += [(f"end {child.name}", child.end) for child in reversed(self._children)]
        if self.display is not None:
            steps.append(("stop the display", self.display.stop))
        steps += [(f"stop the {type(service).__name__}", service.stop)
                  for service in self._services]
        for what, step in steps:
            try:
                step()
            except Exception as e:  # keep going with the others
                print(f"[e2e] clean-up: could not {what}: {e}", file=sys.stderr)
        if not self.failed and not config.keep_all():
            problems = scratch.remove_tree(self.root)
        else:
            # Kept for reading, but nothing may stay mounted in it.
            problems = scratch.unmount_below(self.root)
            print(f"[e2e] kept {self.root} (logs in logs/)", file=sys.stderr)
        if self._bus_dir:
            problems += scratch.remove_tree(self._bus_dir)
        for problem in problems:
            print(f"[e2e] clean-up: {problem}", file=sys.stderr)

    def _keep_evidence(self):
        shot = self.display.screenshot(self.path("logs", "screen.png"))
        where = config.artifacts_dir()
        if where:
            os.makedirs(where, exist_ok=True)
            dest = os.path.join(where, os.path.basename(self.root))
            shutil.copytree(self.path("logs"), dest, dirs_exist_ok=True)
            print(f"[e2e] logs and screenshot of the failed test: {dest}", file=sys.stderr)
        elif shot:
            print(f"[e2e] screenshot of the failed test: {shot}", file=sys.stderr)
        for shell in self.shells:
            text = shell.stderr_text().strip()
            if text:
                print(f"[e2e] {shell.child.name} stderr:\n{text[-4000:]}", file=sys.stderr)
