#!/usr/bin/python3
"""The Windows installer, run under wine in a scratch prefix that this test makes and removes.

Each --build gives a stand-in program (stand_in.c: it notes "<build> started" in a marker file
when run) and the installer that packages it at a version. In one prefix, in order:

  1. first installation, silent, into a folder given with /D=
  2. "/S /UPDATE" of a newer build: replaces the program in the same folder, starts nothing
  3. "/S /UPDATE /R" of an older version while the installed program still runs, as after the
     application has started its update: the installer waits for the program to end (it stops
     nothing), installs (no refusal of the older version) and starts the new program
  4. the uninstaller, silent: files, shortcut and uninstall entry gone
  5. "/S /UPDATE /R" with nothing installed: a first installation into the usual per-user
     folder (whose path holds a blank: the prefix's user is "orlix tester")
  6. the uninstall entry's UninstallString with /S, with a file of the user's in the folder:
     what the installer put there goes, the user's file and so the folder stay

Wine runs without a display (silent installs open no window), with wine's desktop integration
off and HOME inside the scratch directory, so nothing outside it changes. After each program
the test waits for the prefix's wineserver to end (so every started program has ended and the
registry is on disk); at the end it stops the wineserver and removes the directory.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path, PureWindowsPath

USER = "orlix tester"
MARKER = r"C:\orlix-stand-in-started.txt"
CUSTOM_DIR = r"C:\OrlixCustom\Writing"
EXE_NAME = "orlix-writing.exe"
UNINSTALLER_NAME = "uninstall.exe"
STEP_TIMEOUT = 180
START_FAILURE_S = 1.0


class Failure(Exception):
    pass


class Prefix:
    """A scratch wine prefix and the programs run in it."""

    def __init__(self, root, wine, wineserver):
        self.root = Path(root)
        self.path = self.root / "prefix"
        self.wine = wine
        self.wineserver = wineserver
        home = self.root / "home"
        home.mkdir()
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("WINE", "XDG_", "DISPLAY", "WAYLAND", "ORLIX_"))}
        env.update(HOME=str(home), USER=USER, LOGNAME=USER, WINEPREFIX=str(self.path),
                   WINEDEBUG="-all,err+all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                   ORLIX_STAND_IN_MARKER=MARKER)
        self.env = env
        self.last_stderr = ""

    def host(self, windows_path):
        """The host path of a path on the prefix's drive C:."""
        p = PureWindowsPath(windows_path)
        if p.drive.upper() != "C:":
            raise Failure(f"not on drive C: {windows_path}")
        return self.path.joinpath("drive_c", *p.parts[1:])

    def boot(self):
        self._call([self.wine, "wineboot", "-i"], "wineboot -i")
        self.wait_idle()

    def run(self, program, *args, env=None):
        """Runs a Windows program to its end, then waits for all it started; its exit code.
        What wine printed on its error stream stays in last_stderr for a failure's report.

        A program that fails within START_FAILURE_S never ran: here wine alone takes longer
        than that to start its services. Such a start is tried once more (and said so), so
        that a hiccup of wine's start-up is not taken for a fault of the installer."""
        what = " ".join([Path(program).name, *args])
        for attempt in (1, 2):
            started = time.monotonic()
            result = self._call([self.wine, str(program), *args], what, env=env, check=False)
            took = time.monotonic() - started
            self.last_stderr = result.stderr
            self.wait_idle()
            if result.returncode == 0 or took >= START_FAILURE_S or attempt == 2:
                return result.returncode
            said = result.stderr.strip()[-2000:] or "(nothing on its error stream)"
            print(f"{what}: exit code {result.returncode} after {took:.2f} s, before the program "
                  f"could have run; wine said:\n{said}\ntrying once more", flush=True)
        return result.returncode

    def start(self, program, extra_env):
        """Starts a Windows program without waiting for it."""
        return subprocess.Popen([self.wine, str(program)], env={**self.env, **extra_env},
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def wait_idle(self):
        self._call([self.wineserver, "-w"], "wineserver -w")

    def stop(self):
        if self.path.exists():
            subprocess.run([self.wineserver, "-k"], env=self.env, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run([self.wineserver, "-w"], env=self.env, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _call(self, command, what, env=None, check=True):
        try:
            result = subprocess.run(command, env=env or self.env, stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, errors="replace",
                                    timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{what}: still running after {STEP_TIMEOUT} s") from None
        if check and result.returncode != 0:
            raise Failure(f"{what}: exit code {result.returncode}\n{result.stderr[-2000:]}")
        return result

    def registry_key(self, key):
        """The values of a key under HKEY_CURRENT_USER, from the prefix's user.reg, or None."""
        header = "[" + key.replace("\\", "\\\\") + "]"
        values = None
        found = None
        for line in (self.path / "user.reg").read_text(encoding="utf-8",
                                                       errors="replace").splitlines():
            if line.startswith("["):
                values = {} if line.split("]", 1)[0] + "]" == header else None
                if values is not None:
                    found = values
                continue
            if values is None:
                continue
            m = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
            if not m:
                continue
            name, data = unescape(m.group(1)), m.group(2)
            if data.startswith('"') and data.endswith('"'):
                values[name] = unescape(data[1:-1])
            elif data.startswith("dword:"):
                values[name] = int(data[6:], 16)
            else:
                values[name] = data
        return found

    def marker_lines(self):
        marker = self.host(MARKER)
        return marker.read_text().splitlines() if marker.exists() else []


def unescape(text):
    def one(m):
        s = m.group(1)
        if s.startswith("x"):
            return chr(int(s[1:], 16))
        return {"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(s, s)
    return re.sub(r"\\(x[0-9a-fA-F]{1,4}|.)", one, text)


def shortcut_target(path):
    """The local target path that a shell link (.lnk) file names, from its LinkInfo."""
    data = Path(path).read_bytes()
    if len(data) < 0x4C or data[:4] != b"\x4c\x00\x00\x00":
        raise Failure(f"{path}: not a shell link")
    flags = int.from_bytes(data[0x14:0x18], "little")
    offset = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        offset += 2 + int.from_bytes(data[offset:offset + 2], "little")
    if not flags & 0x2:  # HasLinkInfo
        raise Failure(f"{path}: the link has no LinkInfo")
    base = offset + int.from_bytes(data[offset + 16:offset + 20], "little")
    return data[base:data.index(b"\0", base)].decode("latin-1")


def icon_images(path):
    """The image payloads of an .ico file, in directory order."""
    data = Path(path).read_bytes()
    count = int.from_bytes(data[4:6], "little")
    images = []
    for i in range(count):
        entry = data[6 + 16 * i:6 + 16 * (i + 1)]
        size = int.from_bytes(entry[8:12], "little")
        offset = int.from_bytes(entry[12:16], "little")
        images.append(data[offset:offset + size])
    return images


class Checks:
    """Collects the mismatches of one step, so that a failing step reports all of them."""

    def __init__(self, step):
        self.step = step
        self.problems = []

    def equal(self, what, actual, expected):
        if actual != expected:
            self.problems.append(f"{what}: {actual!r}, expected {expected!r}")

    def exit_code(self, prefix, actual, expected=0):
        """An exit code of prefix.run(), with what wine printed when it is not the expected one."""
        if actual != expected:
            said = prefix.last_stderr.strip()[-2000:] or "(nothing on its error stream)"
            self.problems.append(f"exit code: {actual!r}, expected {expected!r}; wine said:\n"
                                 + "\n".join("    " + line for line in said.splitlines()))

    def true(self, what, condition):
        if not condition:
            self.problems.append(what)

    def done(self):
        if self.problems:
            raise Failure(f"{self.step}:\n  " + "\n  ".join(self.problems))
        print(f"ok: {self.step}", flush=True)


def check_icon(icon, builds):
    """Every installer carries the icon's images (resources sit outside its compressed data)."""
    c = Checks(f"0. the installers carry the icon {icon}")
    images = icon_images(icon)
    c.true("the icon holds no images", images)
    for _, _, _, setup in builds.values():
        c.true(f"{setup} lacks an image of the icon",
               all(image in Path(setup).read_bytes() for image in images))
    c.done()


class Scenario:
    def __init__(self, prefix, args, builds):
        self.prefix = prefix
        self.name = args.product_name
        self.publisher = args.publisher
        self.key = r"Software\Microsoft\Windows\CurrentVersion\Uninstall" + "\\" + args.product_id
        self.builds = builds
        self.default_dir = rf"C:\users\{USER}\AppData\Local\Programs\{self.name}"
        self.shortcut = (rf"C:\users\{USER}\AppData\Roaming\Microsoft\Windows\Start Menu"
                         rf"\Programs\{self.name}.lnk")

    def installed(self, checks, folder, build):
        """The installation in <folder> is that of <build>, complete and registered."""
        _, version, exe, _ = self.builds[build]
        host = self.prefix.host(folder)
        installed_exe = host / EXE_NAME
        checks.true(f"{installed_exe} missing", installed_exe.is_file())
        if installed_exe.is_file():
            checks.true(f"{folder}\\{EXE_NAME} is not build {build}",
                        installed_exe.read_bytes() == Path(exe).read_bytes())
        uninstaller = host / UNINSTALLER_NAME
        checks.true(f"{uninstaller} missing or not a program",
                    uninstaller.is_file() and uninstaller.read_bytes()[:2] == b"MZ")
        values = self.prefix.registry_key(self.key)
        checks.true(f"no uninstall key HKCU\\{self.key}", values is not None)
        if values is not None:
            expected = {
                "DisplayName": self.name,
                "DisplayVersion": version,
                "Publisher": self.publisher,
                "InstallLocation": folder,
                "UninstallString": f'"{folder}\\{UNINSTALLER_NAME}"',
                "QuietUninstallString": f'"{folder}\\{UNINSTALLER_NAME}" /S',
                "DisplayIcon": f'"{folder}\\{EXE_NAME}",0',
                "NoModify": 1,
                "NoRepair": 1,
            }
            for name, value in expected.items():
                checks.equal(f"uninstall key value {name}", values.get(name), value)
        link = self.prefix.host(self.shortcut)
        checks.true(f"no Start-menu shortcut {self.shortcut}", link.is_file())
        if link.is_file():
            checks.equal("shortcut target", shortcut_target(link).lower(),
                         f"{folder}\\{EXE_NAME}".lower())

    def absent(self, checks, folder):
        host = self.prefix.host(folder)
        checks.true(f"{folder} still exists: {sorted(os.listdir(host)) if host.is_dir() else ''}",
                    not host.exists())

    def run(self):
        p = self.prefix
        setup = {b: spec[3] for b, spec in self.builds.items()}

        c = Checks("1. first installation into /D=" + CUSTOM_DIR)
        c.exit_code(p, p.run(setup["a"], "/S", "/D=" + CUSTOM_DIR))
        self.installed(c, CUSTOM_DIR, "a")
        self.absent(c, self.default_dir)
        c.equal("programs started", p.marker_lines(), [])
        c.done()

        c = Checks("2. /S /UPDATE of a newer build")
        c.exit_code(p, p.run(setup["b"], "/S", "/UPDATE"))
        self.installed(c, CUSTOM_DIR, "b")
        self.absent(c, self.default_dir)
        c.equal("programs started", p.marker_lines(), [])
        c.done()

        # What the application does: start the installer, then end a moment later.
        c = Checks("3. /S /UPDATE /R of an older version while the program still runs")
        running = p.start(p.host(CUSTOM_DIR) / EXE_NAME, {"ORLIX_STAND_IN_LINGER_MS": "4000"})
        deadline = time.monotonic() + 60
        while not p.marker_lines() and time.monotonic() < deadline:
            time.sleep(0.1)
        c.equal("the installed program, started by the test", p.marker_lines(), ["b started"])
        c.true("the installed program ended before the update began", running.poll() is None)
        c.exit_code(p, p.run(setup["c"], "/S", "/UPDATE", "/R"))
        c.equal("exit code of the program that ran during the update",
                running.wait(timeout=STEP_TIMEOUT), 0)
        self.installed(c, CUSTOM_DIR, "c")
        c.equal("programs started", p.marker_lines(), ["b started", "c started"])
        c.done()

        c = Checks("4. silent uninstall")
        c.exit_code(p, p.run(p.host(CUSTOM_DIR) / UNINSTALLER_NAME, "/S"))
        self.absent(c, CUSTOM_DIR)
        c.true("shortcut left", not p.host(self.shortcut).exists())
        c.equal("uninstall key", p.registry_key(self.key), None)
        c.done()

        c = Checks("5. /S /UPDATE /R with nothing installed")
        c.exit_code(p, p.run(setup["a"], "/S", "/UPDATE", "/R"))
        self.installed(c, self.default_dir, "a")
        c.equal("programs started", p.marker_lines()[2:], ["a started"])
        c.done()

        c = Checks("6. UninstallString /S with a file of the user's in the folder")
        notes = p.host(self.default_dir) / "notes.txt"
        notes.write_text("mine\n")
        command = p.registry_key(self.key)["UninstallString"]
        m = re.fullmatch(r'"([^"]+)"', command)
        c.true(f"UninstallString is not one quoted path: {command!r}", m is not None)
        if m:
            c.exit_code(p, p.run(p.host(m.group(1)), "/S"))
            host = p.host(self.default_dir)
            c.equal("left in the folder", sorted(os.listdir(host)) if host.is_dir() else None,
                    ["notes.txt"])
            c.true("shortcut left", not p.host(self.shortcut).exists())
            c.equal("uninstall key", p.registry_key(self.key), None)
        c.done()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--wineserver", required=True)
    parser.add_argument("--product-name", required=True)
    parser.add_argument("--product-id", required=True)
    parser.add_argument("--publisher", required=True)
    parser.add_argument("--icon", help="the .ico that the installers were built with")
    parser.add_argument("--build", nargs=4, action="append", required=True,
                        metavar=("LETTER", "VERSION", "EXE", "SETUP"))
    args = parser.parse_args()
    builds = {b[0]: tuple(b) for b in args.build}
    if sorted(builds) != ["a", "b", "c"]:
        parser.error("give the builds a, b and c")

    # Ended from outside (a test runner's time limit): still stop wine and remove the prefix.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    started = time.monotonic()
    root = tempfile.mkdtemp(prefix="orlix-installer-test-")
    prefix = Prefix(root, args.wine, args.wineserver)
    try:
        if args.icon:
            check_icon(args.icon, builds)
        prefix.boot()
        print(f"prefix ready after {time.monotonic() - started:.1f} s", flush=True)
        Scenario(prefix, args, builds).run()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr, flush=True)
        return 1
    finally:
        prefix.stop()
        shutil.rmtree(root, ignore_errors=True)
        print(f"{time.monotonic() - started:.1f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
