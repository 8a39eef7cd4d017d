#!/usr/bin/env python3
"""Start-up, memory and idle cost of the shell as a user sees them, side by side with surf,
chromium --app and a bare GTK + WebKitGTK window, on one page served on loopback, under an
Xvfb of its own with a window manager that maximizes every window.

Each round runs every program once, in an order rotated from round to round, each with fresh
HOME and XDG directories (and a fresh chromium profile). For each run:
  first paint   the first frame on the X framebuffer that shows the page's text (rows of the
                screen read with XGetImage every few ms); the page's own beacon (the second
                animation frame after load, fetched from this server) is printed beside it
  load          the page's load event (the page fetches /__loaded from its load handler)
  memory        unique: the distinct physical pages of the process tree (/proc/PID/pagemap,
                read by bench_unique_pages; stable whatever else runs), beside summed PSS
  CPU           utime+stime of the tree from exec to --first seconds ("first minute"), then
                over --steady seconds after that ("steady idle"), then after each of --notches
                mouse-wheel notches (xdotool) over --notch-wait seconds, on the long page
The programs run pinned to --cpus (the count is printed); Xvfb, the window manager and this
script (page server, framebuffer reader) too, or on --harness-cpus when given. Ratios against the others are printed
per round and as medians of the per-round ratios, with the absolute medians and the targets.

  bench_startup --cpus 9-14 --runs 5
  bench_startup --cpus 13,14 --harness-cpus 12 --first 10 --notches 1   # the 2-core figures
  bench_startup --only shell,minimal --runs 5
  bench_startup --split              # adds where the time goes (preload marks) and variants
  bench_startup --cold               # drop the page cache before every run (needs root)

The shell must be built with -DORLIX_PANEL_URL=http://127.0.0.1:18473/page.html (the port is
--port). Needs Xvfb, openbox and xdotool; surf and chromium (Debian packages) are skipped when
missing. Unique memory needs root (page frame numbers); without it that column is empty.
"""

import argparse
import ctypes
import ctypes.util
import http.server
import json
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "page"))
import generate  # noqa: E402  (the page's generator beside this script)

CLK_TCK = os.sysconf("SC_CLK_TCK")
# The shell switches off GDK's GLX probe and the engine's DMA-BUF renderer unless the user set
# these variables; set like this they bring both back, to show what switching them off buys.
WITH_GL = {"GDK_GL": "", "WEBKIT_DISABLE_DMABUF_RENDERER": "0"}
PR_SET_CHILD_SUBREAPER = 36
SCREEN = (1920, 1080)
# A page of the panel's kind that styles its own scrollbars: the check that the shell's
# scrollbar default leaves a page's own styling alone (see --styled-page).
STYLED_SCROLLBARS = (b"<style>::-webkit-scrollbar{width:14px;background:#e8e0d0}"
                     b"::-webkit-scrollbar-thumb{background:#b04030;border-radius:7px}</style>")


# ---------------------------------------------------------------- page server ----------------


class Marks:
    """Arrival times (time.monotonic) of the current run's requests."""

    def __init__(self):
        self.lock = threading.Lock()
        self.loaded = threading.Event()
        self.page_body = None  # another page.html for this run (None: the generated one)
        self.reset()

    def reset(self):
        with self.lock:
            self.times = {}
            self.loaded.clear()

    def note(self, name):
        now = time.monotonic()
        with self.lock:
            self.times.setdefault(name, now)
        if name == "loaded":
            self.loaded.set()

    def get(self, name):
        with self.lock:
            return self.times.get(name)


def make_server(port, files, marks):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):  # noqa: N802 (http.server's name)
            path = self.path.split("?", 1)[0]
            if path == "/page.html":
                marks.note("page_request")
            if path in ("/__loaded", "/__painted"):
                marks.note(path[3:])
                self.reply(204, b"", "text/plain")
                return
            entry = files.get(path)
            if path == "/page.html" and marks.page_body is not None:
                entry = (marks.page_body, entry[1])
            if entry is None:
                self.reply(404, b"not here", "text/plain")
                return
            self.reply(200, entry[0], entry[1])

        def reply(self, status, body, kind):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            if body:
                self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ---------------------------------------------------------------- process trees -------------


def read_stat(pid):
    """(ppid, utime+stime in ticks) or None when the process is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read().decode(errors="replace")
    except OSError:
        return None
    fields = data[data.rfind(")") + 2:].split()
    # fields[0] is state (field 3); ppid is field 4, utime 14, stime 15.
    return int(fields[1]), int(fields[11]) + int(fields[12])


def all_processes():
    out = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            st = read_stat(int(name))
            if st:
                out[int(name)] = st
    return out


def tree(roots, exclude=()):
    """Pids of the roots and all their descendants, from one scan of /proc."""
    procs = all_processes()
    children = {}
    for pid, (ppid, _) in procs.items():
        children.setdefault(ppid, []).append(pid)
    seen, todo = set(), [r for r in roots if r in procs]
    while todo:
        pid = todo.pop()
        if pid in seen or pid in exclude:
            continue
        seen.add(pid)
        todo.extend(children.get(pid, []))
    return seen, procs


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def comm(pid):
    try:
        return pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


class Run:
    """One started program: its root pid, and the orphans it leaves to us (we are a subreaper)."""

    def __init__(self, popen, own_pids):
        self.popen = popen
        self.own = own_pids  # pids of ours that are not this run's (Xvfb)

    def pids(self):
        me = os.getpid()
        procs = all_processes()
        adopted = [p for p, (pp, _) in procs.items() if pp == me and p not in self.own]
        found, _ = tree([self.popen.pid] + adopted, exclude=self.own)
        return found

    def cpu_ticks(self):
        out = {}
        for pid in self.pids():
            st = read_stat(pid)
            if st:
                out[pid] = st[1]
        return out

    def pss_mb(self):
        pids = self.pids()
        return sum(pss_kb(p) for p in pids) / 1024.0, len(pids)

    def end(self):
        pids = self.pids()
        order = [self.popen.pid] + sorted(p for p in pids if p != self.popen.pid)
        for pid in order:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            reap_adopted(self.own)
            if self.popen.poll() is not None and not (self.pids() & pids):
                break
            time.sleep(0.05)
        for pid in self.pids() | {p for p in pids if read_stat(p)}:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.popen.wait()
        time.sleep(0.1)
        reap_adopted(self.own)


def reap_adopted(own):
    """Collect exit statuses of orphans that were reparented to us (never our own children)."""
    me = os.getpid()
    for pid, (ppid, _) in all_processes().items():
        if ppid == me and pid not in own:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass


# ---------------------------------------------------------------- the framebuffer -----------


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Framebuffer:
    """Reads rows of the root window and tells whether they show text: dark-on-light edges.

    A window that has not painted yet is one flat colour (white, or the root's black), and so is
    an empty page; the page's text gives hundreds of light-to-dark edges along the rows read.
    The rows start below the window manager's title bar. One thread uses it at a time."""

    ZPIXMAP = 2
    TOP = 90           # below the title bar and most of a toolbar
    ROW_STEP = 7       # every 7th row: every line of text is crossed at least once
    EDGES = 60         # light-to-dark edges that count as "the page's text is on screen"

    def __init__(self, display):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SystemExit(f"cannot open {display} for reading the framebuffer")
        self.root = x11.XDefaultRootWindow(self.dpy)
        # green channel classes: dark, light, and the anti-aliased middle (dropped)
        self.table = bytes((ord("d") if v < 110 else ord("l") if v > 180 else ord("m"))
                           for v in range(256))

    def edges(self):
        w, h = SCREEN[0], SCREEN[1] - self.TOP
        img = self.x11.XGetImage(self.dpy, self.root, 0, self.TOP, w, h, ~0, self.ZPIXMAP)
        if not img:
            return 0
        try:
            im = img.contents
            if im.bits_per_pixel != 32:
                raise SystemExit("the framebuffer reader expects 32-bit pixels")
            data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            bpl = im.bytes_per_line
        finally:
            self.x11.XFree(img.contents.data)
            self.x11.XFree(img)
        count = 0
        for y in range(0, h, self.ROW_STEP):
            row = data[y * bpl + 1:y * bpl + w * 4:4].translate(self.table).replace(b"m", b"")
            count += row.count(b"ld")
        return count

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class PaintWatch:
    """A thread that reads the framebuffer until the page's text shows, from one run's start."""

    def __init__(self, framebuffer, t0, timeout):
        self.fb, self.t0, self.timeout = framebuffer, t0, timeout
        self.painted = None
        self.reads = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.stop.is_set() and time.monotonic() - self.t0 < self.timeout:
            at = time.monotonic()
            self.reads += 1
            if self.fb.edges() >= Framebuffer.EDGES:
                self.painted = at
                return
            time.sleep(0.002)

    def wait(self, seconds):
        self.thread.join(seconds)
        self.stop.set()
        self.thread.join()
        return self.painted


# ---------------------------------------------------------------- the desktop ---------------


OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <applications>
    <application class="*"><maximized>yes</maximized><focus>yes</focus></application>
  </applications>
</openbox_config>
"""


def start_xvfb():
    for n in range(187, 260):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            break
    else:
        raise SystemExit("no free X display number")
    size = f"{SCREEN[0]}x{SCREEN[1]}x24"
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", size, "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not os.path.exists(f"/tmp/.X11-unix/X{n}"):
        if xvfb.poll() is not None or time.monotonic() > deadline:
            raise SystemExit("Xvfb did not start")
        time.sleep(0.05)
    return xvfb, f":{n}"


def start_window_manager(display, work):
    """openbox, maximizing every new window (so every program paints the same screen area)."""
    if not shutil.which("openbox"):
        raise SystemExit("openbox missing (tools/install-deps.sh installs it); or --no-wm")
    rc = pathlib.Path(work) / "openbox-rc.xml"
    rc.write_text(OPENBOX_RC)
    env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS="disabled:",
               HOME=str(work), XDG_CONFIG_HOME=str(pathlib.Path(work) / "wm-config"))
    wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", str(rc)], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        probe = subprocess.run(["xprop", "-root", "-display", display, "_NET_SUPPORTING_WM_CHECK"],
                               capture_output=True, text=True)
        if "window id" in probe.stdout:
            return wm
        if wm.poll() is not None:
            break
        time.sleep(0.1)
    raise SystemExit("openbox did not start")


def xdotool(display, *args):
    out = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True)
    return out.stdout


def active_window_size(display):
    text = xdotool(display, "getactivewindow", "getwindowgeometry", "--shell")
    vals = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    if "WIDTH" in vals and "HEIGHT" in vals:
        return f"{vals['WIDTH']}x{vals['HEIGHT']}"
    return "?"


def unique_memory(tool, pids, by_file=False):
    """(unique MB, PSS MB, [(kB, file)]) of the pids, from bench_unique_pages."""
    if not tool or not pids:
        return None, None, []
    argv = [tool] + (["--by-file"] if by_file else []) + [str(p) for p in sorted(pids)]
    out = subprocess.run(argv, capture_output=True, text=True)
    if out.returncode != 0:
        return None, None, []
    vals, files = {}, []
    for line in out.stdout.splitlines():
        f = line.split(" ", 2)
        if f[0] == "file":
            files.append((int(f[1]), f[2]))
        else:
            vals[f[0]] = int(f[1])
    return vals.get("unique_kb", 0) / 1024.0, vals.get("pss_kb", 0) / 1024.0, files


# ---------------------------------------------------------------- programs ------------------


class Program:
    def __init__(self, name, argv, env=None, marks_library=None, styled=False):
        self.name = name
        self.argv = argv
        self.env = env or {}
        self.marks_library = marks_library
        self.styled = styled


class Plan:
    """How long a run lasts: CPU windows and scroll notches (seconds)."""

    def __init__(self, first, steady, notches, notch_wait):
        self.first, self.steady, self.notches, self.notch_wait = first, steady, notches, notch_wait


class Bench:
    """What every run shares: the page server's marks, the display, our own pids, the tools."""

    def __init__(self, **kw):
        self.__dict__.update(kw)


def fresh_env(display, home, extra):
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "DISPLAY": display,
        "DBUS_SESSION_BUS_ADDRESS": "disabled:",
        "HOME": str(home),
        "XDG_CONFIG_HOME": str(home / "config"),
        "XDG_DATA_HOME": str(home / "data"),
        "XDG_CACHE_HOME": str(home / "cache"),
        "XDG_STATE_HOME": str(home / "state"),
        "XDG_RUNTIME_DIR": str(home / "runtime"),
        "LANG": "C.UTF-8",
    }
    for sub in ("config", "data", "cache", "state", "runtime"):
        (home / sub).mkdir(mode=0o700, parents=True, exist_ok=True)
    env.update(extra)
    return env


class Ticks:
    """CPU ticks of a run's tree, kept per pid at their highest, so processes that exit between
    two samples still count."""

    def __init__(self, run):
        self.run, self.seen = run, {}

    def sample(self):
        for pid, t in self.run.cpu_ticks().items():
            if t > self.seen.get(pid, -1):
                self.seen[pid] = t
        return sum(self.seen.values())

    def sleep_until(self, deadline):
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return self.sample()
            time.sleep(min(left, 0.5))
            self.sample()


def drop_page_cache():
    os.sync()
    try:
        pathlib.Path("/proc/sys/vm/drop_caches").write_text("3\n")
    except OSError as e:
        raise SystemExit(f"--cold: cannot drop the page cache ({e}); run as root") from e


def one_run(program, args, bench, plan):
    home = pathlib.Path(tempfile.mkdtemp(prefix="run-", dir=bench.work))
    extra = dict(program.env)
    marks_file = home / "marks.txt"
    if program.marks_library:
        extra["LD_PRELOAD"] = program.marks_library
        extra["BENCH_STARTUP_MARKS"] = str(marks_file)
    env = fresh_env(bench.display, home, extra)
    argv = [a.replace("@HOME@", str(home)) for a in program.argv]
    log = open(home / "output.txt", "wb")
    marks = bench.marks
    marks.reset()
    marks.page_body = bench.styled_page if program.styled else None
    if args.cold:
        drop_page_cache()
    t0 = time.monotonic()
    watch = PaintWatch(bench.fb, t0, args.timeout) if bench.fb else None
    popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                             cwd=home,
                             preexec_fn=lambda: os.sched_setaffinity(0, args.program_cpus))
    run = Run(popen, bench.own)
    ticks = Ticks(run)
    result = {"ok": False}
    try:
        if not marks.loaded.wait(args.timeout):
            result["error"] = "no load mark within %ss (see %s)" % (args.timeout, home)
            return result
        result["startup_ms"] = (marks.get("loaded") - t0) * 1000
        painted_deadline = time.monotonic() + 2
        while marks.get("painted") is None and time.monotonic() < painted_deadline:
            time.sleep(0.01)
        if marks.get("painted") is not None:
            result["painted_ms"] = (marks.get("painted") - t0) * 1000
        if marks.get("page_request") is not None:
            result["request_ms"] = (marks.get("page_request") - t0) * 1000
        if watch:
            fb_at = watch.wait(3.0)
            if fb_at is not None:
                result["fb_paint_ms"] = (fb_at - t0) * 1000
            result["fb_reads"] = watch.reads
            watch = None
        result["window"] = active_window_size(bench.display)
        xdotool(bench.display, "mousemove", str(SCREEN[0] // 2), str(SCREEN[1] * 5 // 9))
        ticks.sleep_until(time.monotonic() + args.settle)
        pids = run.pids()
        result["processes"] = len(pids)
        unique, pss, files = unique_memory(bench.unique_tool, pids, by_file=args.by_file)
        if unique is None:
            result["pss_mb"] = sum(pss_kb(p) for p in pids) / 1024.0
        else:
            result["unique_mb"], result["pss_mb"] = unique, pss
        if files:
            result["files"] = files
        if plan.first > 0:
            result["first_cpu_ms"] = ticks.sleep_until(t0 + plan.first) * 1000.0 / CLK_TCK
        before = ticks.sample()
        after = ticks.sleep_until(time.monotonic() + plan.steady)
        result["steady_cpu_ms"] = (after - before) * 1000.0 / CLK_TCK
        notches = []
        for _ in range(plan.notches):
            before = ticks.sample()
            xdotool(bench.display, "click", "5")
            after = ticks.sleep_until(time.monotonic() + plan.notch_wait)
            notches.append((after - before) * 1000.0 / CLK_TCK)
        if notches:
            result["scroll_cpu_ms"] = statistics.median(notches)
        result["ok"] = True
        if program.marks_library:
            result["marks"] = read_marks(marks_file, t0)
        return result
    finally:
        if watch:
            watch.wait(0)
        run.end()
        log.close()
        if result.get("ok") and not args.keep:
            shutil.rmtree(home, ignore_errors=True)


def read_marks(path, t0):
    """{mark: ms since exec} of the UI process and the first of each child kind."""
    out = {}
    try:
        lines = path.read_text().splitlines()
    except OSError:
        return out
    for line in lines:
        t, _, prog, what = line.split(" ", 3)
        key = what if prog not in ("WebKitWebProcess", "WebKitNetworkProcess") else prog + "." + what
        ms = (float(t) - t0) * 1000
        if what == "load_uri":
            out[key] = ms  # the last one: the real page after any about:blank
        else:
            out.setdefault(key, ms)
    return out


# ---------------------------------------------------------------- figures -------------------


def describe(values):
    if not values:
        return None
    values = sorted(values)
    q = statistics.quantiles(values, n=4) if len(values) >= 2 else [values[0]] * 3
    return {"median": statistics.median(values), "min": values[0], "max": values[-1],
            "q1": q[0], "q3": q[2], "n": len(values)}


def fmt(d, unit, digits=0):
    if not d:
        return "-"
    f = f"{{:.{digits}f}}"
    return (f"{f.format(d['median'])} {unit} [{f.format(d['min'])}-{f.format(d['max'])}; "
            f"IQR {f.format(d['q1'])}-{f.format(d['q3'])}]")


KEYS = ["fb_paint_ms", "painted_ms", "startup_ms", "request_ms", "unique_mb", "pss_mb",
        "first_cpu_ms", "steady_cpu_ms", "scroll_cpu_ms", "processes"]
# (heading, key, unit) of the main table, in the order
COLUMNS = [("first paint (fb)", "fb_paint_ms", "ms"), ("load event", "startup_ms", "ms"),
           ("unique memory", "unique_mb", "MB"), ("first-window CPU", "first_cpu_ms", "ms"),
           ("steady idle CPU", "steady_cpu_ms", "ms"), ("CPU per notch", "scroll_cpu_ms", "ms")]


SHORT = ["paint", "load", "unique", "first", "steady", "notch"]


def summarise(results):
    out = {}
    for name, runs in results.items():
        good = [r for r in runs if r.get("ok")]
        out[name] = {"runs": len(runs), "failed": len(runs) - len(good)}
        for key in KEYS:
            out[name][key] = describe([r[key] for r in good if key in r])
        out[name]["windows"] = sorted({r.get("window", "?") for r in good})
        mark_keys = sorted({k for r in good for k in r.get("marks", {})})
        if mark_keys:
            out[name]["marks"] = {k: describe([r["marks"][k] for r in good if k in r["marks"]])
                                  for k in mark_keys}
    return out


def print_table(summary, args, plan):
    print(f"\n== {args.runs} runs each, interleaved, order rotated; {args.cpu_note}; "
          f"first window 0-{plan.first:g} s from exec, steady idle the {plan.steady:g} s after, "
          f"{plan.notches} wheel notch(es) of {plan.notch_wait:g} s; median [min-max; IQR] ==")
    for heading, key, unit in COLUMNS + [("PSS (beside)", "pss_mb", "MB"),
                                          ("beacon paint", "painted_ms", "ms"),
                                          ("page request", "request_ms", "ms")]:
        print(f"-- {heading}")
        for name, s in summary.items():
            print(f"   {name:<24} {fmt(s[key], unit)}")
    print("-- windows (after the window manager) and processes")
    for name, s in summary.items():
        fail = f"  ({s['failed']} failed)" if s["failed"] else ""
        procs = f"{s['processes']['median']:.0f}" if s["processes"] else "-"
        print(f"   {name:<24} {', '.join(s['windows'])}, {procs} processes{fail}")
    beacon_check(summary)


def beacon_check(summary):
    """How far the page's own paint beacon is from the framebuffer's first paint."""
    for name, s in summary.items():
        if s["fb_paint_ms"] and s["painted_ms"]:
            d = s["painted_ms"]["median"] - s["fb_paint_ms"]["median"]
            print(f"   beacon - framebuffer, {name:<16} {d:+6.0f} ms (median to median)")


def ratio(a, b):
    if a is None or b is None:
        return None
    if b == 0:
        return 0.0 if a == 0 else float("inf")
    return a / b


def round_ratios(runs_by_name, mine, other, i):
    """{key: mine/other} of round i (None where a figure is missing)."""
    a, b = runs_by_name.get(mine, []), runs_by_name.get(other, [])
    if i >= len(a) or i >= len(b) or not a[i].get("ok") or not b[i].get("ok"):
        return {}
    return {key: ratio(a[i].get(key), b[i].get(key)) for _, key, _ in COLUMNS}


def print_round(runs_by_name, i, mine="shell"):
    for other in runs_by_name:
        if other == mine:
            continue
        r = round_ratios(runs_by_name, mine, other, i)
        if r:
            cells = "  ".join(f"{label} {'-' if v is None else f'{v:.2f}x'}"
                              for label, v in zip(SHORT, r.values()))
            print(f"    round {i + 1}: {mine} / {other:<12} {cells}", file=sys.stderr)


def ratio_medians(runs_by_name, mine, other):
    n = min(len(runs_by_name.get(mine, [])), len(runs_by_name.get(other, [])))
    per_key = {}
    for i in range(n):
        for key, v in round_ratios(runs_by_name, mine, other, i).items():
            if v is not None:
                per_key.setdefault(key, []).append(v)
    return {k: statistics.median(v) for k, v in per_key.items()}


def print_ratio_table(runs_by_name, summary, mine="shell"):
    if mine not in summary:
        return
    print(f"\n== {mine} against each: median of the per-round ratios ==")
    print(f"{'against':<24}" + "".join(f"{h:>18}" for h, _, _ in COLUMNS))
    for other in summary:
        if other == mine:
            continue
        med = ratio_medians(runs_by_name, mine, other)
        print(f"{other:<24}" + "".join(
            f"{(f'{med[k]:.2f}x' if k in med else '-'):>18}" for _, k, _ in COLUMNS))
    print(f"{'absolute medians':<24}")
    for name, s in summary.items():
        print(f"  {name:<22}" + "".join(
            f"{cell(s[k], u):>18}" for _, k, u in COLUMNS))


def cell(d, unit):
    return f"{d['median']:.0f} {unit}" if d else "-"


def print_targets(runs_by_name, summary, ncpu, mine="shell"):
    """The targets: paint, load and memory against chromium --app, idle and scroll CPU."""
    paint_limit = 0.85 if ncpu <= 2 else 1.0
    checks = [
        ("first paint", "fb_paint_ms", "chromium", paint_limit),
        ("unique memory", "unique_mb", "chromium", 0.6),
        ("steady idle", "steady_cpu_ms", "chromium", 0.5),
    ]
    if ncpu > 2:
        checks.insert(1, ("load event", "startup_ms", "chromium", 0.8))
    print(f"\n== {mine} against the targets ({ncpu} cores; median of per-round ratios) ==")
    med = ratio_medians(runs_by_name, mine, "chromium")
    for label, key, other, limit in checks:
        r = med.get(key)
        if r is None:
            print(f"{label:<14} {mine} / {other}: n/a (missing figures)")
            continue
        print(f"{label:<14} {mine} / {other} = {r:5.2f}x  (target <= {limit:.2f}x)  "
              f"{'met' if r <= limit else 'NOT met'}")
    scroll = summary.get(mine, {}).get("scroll_cpu_ms")
    if scroll:
        m = scroll["median"]
        print(f"{'CPU per notch':<14} {mine} = {m:.0f} ms  (target <= 150 ms)  "
              f"{'met' if m <= 150 else 'NOT met'}")


def print_files(runs_by_name):
    """The largest mapped files by unique memory, median over runs (--by-file)."""
    for name, runs in runs_by_name.items():
        per = {}
        for r in runs:
            for kb, f in r.get("files", []):
                per.setdefault(f, []).append(kb)
        if not per:
            continue
        top = sorted(per.items(), key=lambda kv: -statistics.median(kv[1]))[:25]
        print(f"\n-- {name}: unique memory by mapped file (median MB)")
        for f, kbs in top:
            print(f"   {statistics.median(kbs) / 1024:7.1f}  {f}")


def print_split(summary):
    order = ["main", "config_done", "gtk_init", "gtk_ready", "register", "cookies", "context",
             "context_ready", "loop", "show", "load_uri",
             "WebKitNetworkProcess.main", "WebKitWebProcess.main"]
    rows = [n for n, s in summary.items() if s.get("marks")]
    if not rows:
        return
    print("\n== where the time goes: ms after exec, median (preload marks) ==")
    cols = order + ["page_request", "loaded", "painted"]
    short = {"WebKitNetworkProcess.main": "net proc", "WebKitWebProcess.main": "web proc",
             "config_done": "config", "gtk_ready": "gtk ready", "load_uri": "load_uri",
             "page_request": "page req", "gtk_init": "gtk init", "context_ready": "ctx ready"}
    print(f"{'program':<26}" + "".join(f"{short.get(c, c):>10}" for c in cols))
    for name in rows:
        s = summary[name]
        cells = []
        for c in cols:
            if c == "page_request":
                d = s["request_ms"]
            elif c == "loaded":
                d = s["startup_ms"]
            elif c == "painted":
                d = s["painted_ms"]
            else:
                d = s["marks"].get(c)
            cells.append(f"{d['median']:>10.0f}" if d else f"{'-':>10}")
        print(f"{name:<26}" + "".join(cells))


# ---------------------------------------------------------------- main ----------------------


def parse_cpus(text):
    cpus = set()
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-", 1)
            cpus.update(range(int(a), int(b) + 1))
        elif part:
            cpus.add(int(part))
    return cpus


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--shell", help="orlix-writing built for http://127.0.0.1:PORT/page.html")
    ap.add_argument("--minimal", required=True, help="bench_minimal_window")
    ap.add_argument("--marks-library", help="bench_startup_marks.so (for --split)")
    ap.add_argument("--unique-pages", help="bench_unique_pages (unique memory from pagemap)")
    ap.add_argument("--port", type=int, default=18473)
    ap.add_argument("--cpus", help="cores to pin the programs to, e.g. 9-14 (default: all allowed)")
    ap.add_argument("--harness-cpus",
                    help="cores for Xvfb, the window manager, the page server and the framebuffer "
                         "reader (default: the same as --cpus), e.g. 12 beside --cpus 13,14")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--first", type=float, default=60.0,
                    help="first CPU window: from exec to this many seconds")
    ap.add_argument("--steady", type=float, default=10.0, help="steady idle window after it")
    ap.add_argument("--notches", type=int, default=2, help="mouse-wheel notches after idle")
    ap.add_argument("--notch-wait", type=float, default=6.0, help="CPU window of each notch")
    ap.add_argument("--settle", type=float, default=1.0, help="wait after paint before memory")
    ap.add_argument("--timeout", type=float, default=30.0)
    ap.add_argument("--cold", action="store_true",
                    help="drop the page cache before every run (root; slows others on the machine)")
    ap.add_argument("--no-wm", action="store_true", help="no window manager (sizes then differ)")
    ap.add_argument("--by-file", action="store_true",
                    help="also print unique memory by mapped file (libLLVM, flite, ...)")
    ap.add_argument("--styled-page", action="store_true",
                    help="serve a page that styles its own scrollbars (checks a scrollbar default)")
    ap.add_argument("--only", help="comma-separated program names")
    ap.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                    help="run one more program, 'shell NAME=VALUE', with this in its environment")
    ap.add_argument("--minimal-option", action="append", default=[], metavar="OPTION",
                    help="run one more program, 'minimal OPTION' (the floor with this option; "
                         "several, space-separated, in one argument)")
    ap.add_argument("--split", action="store_true",
                    help="also run the marked programs and the what-if variants")
    ap.add_argument("--split-only", action="store_true", help="only the split and variants")
    ap.add_argument("--no-variants", action="store_true",
                    help="with --split: only the marked programs, not the floor's variants")
    ap.add_argument("--variant-runs", type=int, default=8)
    ap.add_argument("--variant-idle", type=float, default=3.0)
    ap.add_argument("--work-ms", type=int, default=None,
                    help="main-thread work before the window, for the early-start variants "
                         "(default: the shell's measured main->load_uri)")
    ap.add_argument("--with-variant", action="store_true",
                    help="also run the shell with the GL start-up probes it switches off put "
                         "back (GDK_GL and WEBKIT_DISABLE_DMABUF_RENDERER set by the user win)")
    ap.add_argument("--wakeups", type=float, default=0.0, metavar="SECONDS",
                    help="count poll/timer system calls of each process (strace) for SECONDS, "
                         "after the page has settled, for the shell, the floor and surf")
    ap.add_argument("--json", help="write every run's figures here")
    ap.add_argument("--keep", action="store_true", help="keep the run directories")
    args = ap.parse_args()

    if args.cpus:
        os.sched_setaffinity(0, parse_cpus(args.cpus))
    cpus = sorted(os.sched_getaffinity(0))
    args.program_cpus = set(cpus)
    args.cpu_note = f"programs pinned to {len(cpus)} cores ({','.join(map(str, cpus))})"
    if args.harness_cpus:
        # Xvfb, the WM and this process's threads (server, framebuffer reader) inherit this.
        harness = sorted(parse_cpus(args.harness_cpus))
        os.sched_setaffinity(0, harness)
        args.cpu_note += f", X server and harness on {','.join(map(str, harness))}"
    url = f"http://127.0.0.1:{args.port}/page.html"
    files = generate.build_page()
    page = files["/page.html"][0]
    styled_page = page.replace(b"</head>", STYLED_SCROLLBARS + b"\n</head>", 1)
    page_kb = sum(len(b) for b, _ in files.values()) / 1024
    marks = Marks()
    server = make_server(args.port, files, marks)
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="bench-startup-")
    own = {xvfb.pid}
    wm = None
    fb = None
    try:
        if not args.no_wm:
            wm = start_window_manager(display, work)
            own.add(wm.pid)
        fb = Framebuffer(display)
        tool = args.unique_pages if args.unique_pages and os.geteuid() == 0 else None
        bench = Bench(marks=marks, display=display, own=own, work=work, fb=fb, unique_tool=tool,
                      styled_page=styled_page)
        programs = make_programs(args, url)
        print(f"page: {url}, {page_kb:.0f} KB in {len(files)} files; display {display} "
              f"{SCREEN[0]}x{SCREEN[1]}, {'no window manager' if args.no_wm else 'openbox, every window maximized'}; "
              f"{args.cpu_note}; load average {os.getloadavg()[0]:.2f}"
              f"{'; cold start (page cache dropped before each run)' if args.cold else ''}"
              f"{'; page styles its own scrollbars' if args.styled_page else ''}")
        if not tool:
            print("(unique memory needs root and --unique-pages: only PSS is shown)")
        all_runs = {}
        plan = Plan(args.first, args.steady, args.notches, args.notch_wait)
        if not args.split_only:
            run_rounds(programs, args.runs, args, bench, plan, all_runs)
            summary = summarise(all_runs)
            print_table(summary, args, plan)
            print_ratio_table(all_runs, summary)
            print_targets(all_runs, summary, len(cpus))
            if args.by_file:
                print_files(all_runs)
        if args.wakeups > 0:
            run_wakeups(programs, args, bench)
        if args.split or args.split_only:
            run_split(args, url, bench, all_runs)
        print(f"\nload average at the end {os.getloadavg()[0]:.2f}")
        if args.json:
            pathlib.Path(args.json).write_text(json.dumps(all_runs, indent=1))
    finally:
        if fb:
            fb.close()
        for proc in (wm, xvfb):
            if proc is None:
                continue
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        server.shutdown()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def make_programs(args, url):
    chrome_flags = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--disable-quic",
                    "--password-store=basic", "--user-data-dir=@HOME@/chromium"]
    if os.geteuid() == 0:
        chrome_flags.insert(0, "--no-sandbox")  # chromium refuses root without it
    styled = args.styled_page
    programs = []
    if args.shell:
        programs.append(Program("shell", [args.shell], styled=styled))
        if args.with_variant:
            programs.append(Program("shell with-gl", [args.shell], env=WITH_GL, styled=styled))
        for assignment in args.env:
            name, _, value = assignment.partition("=")
            programs.append(Program(f"shell {assignment}", [args.shell], env={name: value},
                                    styled=styled))
    if shutil.which("surf"):
        programs.append(Program("surf", ["surf", url], styled=styled))
    if shutil.which("chromium"):
        programs.append(Program("chromium", ["chromium", *chrome_flags, f"--app={url}"],
                                styled=styled))
    # The floor: a bare window with the shell's two drawing settings.
    floor = [args.minimal, "--shell-settings"]
    programs.append(Program("minimal", floor + [url], styled=styled))
    for option in args.minimal_option:
        programs.append(Program(f"minimal {option}", floor + option.split() + [url],
                                styled=styled))
    if args.only:
        keep = set(args.only.split(","))
        programs = [p for p in programs if p.name in keep or p.name.split(" ")[0] in keep]
    return programs


def run_rounds(programs, runs, args, bench, plan, store):
    # One unrecorded round first: page cache and fontconfig caches warm for everybody.
    if not args.cold:
        for p in programs:
            one_run(p, args, bench, Plan(0, 0, 0, 0))
    for i in range(runs):
        k = i % len(programs)
        for p in programs[k:] + programs[:k]:  # the order rotated from round to round
            r = one_run(p, args, bench, plan)
            store.setdefault(p.name, []).append(r)
            if not r.get("ok"):
                print(f"  {p.name} run {i + 1}: {r.get('error')}", file=sys.stderr)
        print(f"  round {i + 1}/{runs} done", file=sys.stderr)
        if "shell" in store:
            print_round(store, i)


def run_split(args, url, bench, store):
    lib = args.marks_library
    if not lib:
        raise SystemExit("--split needs --marks-library")
    m = args.minimal
    split = []
    if args.shell:
        split.append(Program("shell+marks", [args.shell], marks_library=lib))
        split.append(Program("shell+marks with-gl", [args.shell], env=WITH_GL,
                             marks_library=lib))
        split.append(Program("shell+marks accel-never", [args.shell],
                             env={"BENCH_ACCEL_NEVER": "1"}, marks_library=lib))
    split.append(Program("minimal+marks", [m, url], marks_library=lib))
    if shutil.which("surf"):
        split.append(Program("surf+marks", ["surf", url], marks_library=lib))
    if args.only:
        keep = set(args.only.split(","))
        split = [p for p in split if p.name.split("+")[0] in keep]
    runs = {}
    plan = Plan(0, args.variant_idle, 0, 0)
    run_rounds(split, args.variant_runs, args, bench, plan, runs)
    summary = summarise(runs)
    print_split(summary)
    print_table(summary, argparse.Namespace(runs=args.variant_runs, cpu_note=args.cpu_note), plan)
    for k, v in runs.items():
        store[k] = v
    if args.no_variants:
        return

    work_ms = args.work_ms
    if work_ms is None:
        sm = summary.get("shell+marks", {}).get("marks", {})
        if sm.get("main") and sm.get("load_uri"):
            work_ms = int(round(sm["load_uri"]["median"] - sm["gtk_ready"]["median"]))
        else:
            work_ms = 100
    nodma = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}
    variants = [
        Program("min default", [m, url]),
        Program("min nodmabuf", [m, url], env=nodma),
        Program("min accel-never", [m, "--accel-never", url]),
        Program("min never+nodmabuf", [m, "--accel-never", url], env=nodma),
        Program("min cache-viewer", [m, "--cache-viewer", url]),
        Program("min lean", [m, "--lean", url]),
        Program(f"min work{work_ms}", [m, f"--work-ms={work_ms}", url]),
        Program(f"min work{work_ms} view-first", [m, "--view-first", f"--work-ms={work_ms}", url]),
        Program(f"min work{work_ms} blank-first", [m, "--blank-first", f"--work-ms={work_ms}", url]),
    ]
    vruns = {}
    run_rounds(variants, args.variant_runs, args, bench, plan, vruns)
    vsum = summarise(vruns)
    print(f"\n== what-if variants of the floor window (work-ms {work_ms} = the shell's main-thread "
          f"time from GTK ready to load_uri) ==")
    print_table(vsum, argparse.Namespace(runs=args.variant_runs, cpu_note=args.cpu_note), plan)
    base = vsum.get("min default", {})
    print("\nchange against 'min default' (median): first paint, load, unique memory, idle CPU")
    for name, s in vsum.items():
        if name == "min default" or not s["startup_ms"] or not base.get("startup_ms"):
            continue
        cells = []
        for key, unit in (("fb_paint_ms", "ms"), ("startup_ms", "ms"), ("unique_mb", "MB"),
                          ("steady_cpu_ms", "ms")):
            if s[key] and base.get(key):
                cells.append(f"{s[key]['median'] - base[key]['median']:+7.1f} {unit}")
            else:
                cells.append("      -")
        print(f"  {name:<30} " + "  ".join(cells))
    for k, v in vruns.items():
        store[k] = v


WAKEUP_CALLS = "poll,ppoll,epoll_wait,epoll_pwait,select,pselect6,timerfd_settime,nanosleep,clock_nanosleep"


def run_wakeups(programs, args, bench):
    marks, own, work = bench.marks, bench.own, bench.work
    """Poll and timer system calls of every process of the tree over a quiet stretch."""
    if not shutil.which("strace"):
        print("\n(strace missing: no wake-up count)")
        return
    print(f"\n== wake-ups at idle: system calls in {args.wakeups:g} s, 8 s after load (strace -f) ==")
    for p in programs:
        if p.name not in ("shell", "shell with-gl", "minimal", "surf"):
            continue
        home = pathlib.Path(tempfile.mkdtemp(prefix="wake-", dir=work))
        env = fresh_env(bench.display, home, dict(p.env))
        log = open(home / "output.txt", "wb")
        marks.reset()
        popen = subprocess.Popen(p.argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                 stderr=log, cwd=home)
        run = Run(popen, own)
        try:
            if not marks.loaded.wait(args.timeout):
                print(f"  {p.name}: no load mark")
                continue
            time.sleep(8)
            tracers = []
            for pid in sorted(run.pids()):
                out = home / f"strace-{pid}.txt"
                tracers.append((pid, comm(pid), out, subprocess.Popen(
                    ["strace", "-f", "-c", "-e", f"trace={WAKEUP_CALLS}", "-o", str(out),
                     "-p", str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)))
            own.update(t[3].pid for t in tracers)
            time.sleep(args.wakeups)
            for _, _, _, tracer in tracers:
                tracer.send_signal(signal.SIGINT)
            for _, _, _, tracer in tracers:
                try:
                    tracer.wait(10)
                except subprocess.TimeoutExpired:
                    tracer.kill()
                    tracer.wait()
                own.discard(tracer.pid)
            for pid, name, out, _ in tracers:
                counts = {}
                try:
                    for line in out.read_text().splitlines():
                        f = line.split()
                        if len(f) >= 5 and f[-1] in WAKEUP_CALLS.split(",") and f[3].isdigit():
                            counts[f[-1]] = int(f[3])
                except OSError:
                    pass
                text = ", ".join(f"{k} {v}" for k, v in sorted(counts.items())) or "none"
                print(f"  {p.name:<16} {name:<18} {text}")
        finally:
            run.end()
            log.close()
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
