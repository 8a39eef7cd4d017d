#!/usr/bin/env python3
"""Side-by-side start-up, memory and idle cost of the shell, surf, chromium --app and a bare
GTK + WebKitGTK window, on one page served on loopback, under an Xvfb of its own.

For each program, interleaved, N runs of: exec until the page's load event (the page fetches
/__loaded from its load handler; this server timestamps the request), PSS summed over the
process tree after load (/proc/<pid>/smaps_rollup), and CPU time (utime+stime) of the tree
during an idle period after load. Each run gets fresh HOME and XDG directories. Every process
started is ended by pid, with its tree.

  bench_startup                      # the side-by-side table and the ratios against targets
  bench_startup --split              # adds where the time goes (preload marks) and variants
  bench_startup --only shell,minimal --runs 5

The shell must be built with -DORLIX_PANEL_URL=http://127.0.0.1:18473/page.html (the port is
--port). Needs Xvfb; surf and chromium (Debian packages) are skipped when missing.
"""

import argparse
import ctypes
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


# ---------------------------------------------------------------- page server ----------------


class Marks:
    """Arrival times (time.monotonic) of the current run's requests."""

    def __init__(self):
        self.lock = threading.Lock()
        self.loaded = threading.Event()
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


# ---------------------------------------------------------------- programs ------------------


class Program:
    def __init__(self, name, argv, env=None, marks_library=None):
        self.name = name
        self.argv = argv
        self.env = env or {}
        self.marks_library = marks_library


def fresh_env(base, home, extra):
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "DISPLAY": base["DISPLAY"],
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


def one_run(program, args, marks, display_env, own, work):
    home = pathlib.Path(tempfile.mkdtemp(prefix="run-", dir=work))
    extra = dict(program.env)
    marks_file = home / "marks.txt"
    if program.marks_library:
        extra["LD_PRELOAD"] = program.marks_library
        extra["BENCH_STARTUP_MARKS"] = str(marks_file)
    env = fresh_env(display_env, home, extra)
    argv = [a.replace("@HOME@", str(home)) for a in program.argv]
    log = open(home / "output.txt", "wb")
    marks.reset()
    t0 = time.monotonic()
    popen = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                             cwd=home)
    run = Run(popen, own)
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
        time.sleep(args.settle)
        result["pss_mb"], result["processes"] = run.pss_mb()
        before = run.cpu_ticks()
        time.sleep(args.idle)
        after = run.cpu_ticks()
        ticks = sum(t - before.get(p, 0) for p, t in after.items())
        result["idle_cpu_ms"] = ticks * 1000.0 / CLK_TCK
        result["ok"] = True
        if program.marks_library:
            result["marks"] = read_marks(marks_file, t0)
        return result
    finally:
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


def summarise(results):
    out = {}
    for name, runs in results.items():
        good = [r for r in runs if r.get("ok")]
        out[name] = {
            "runs": len(runs), "failed": len(runs) - len(good),
            "startup_ms": describe([r["startup_ms"] for r in good]),
            "painted_ms": describe([r["painted_ms"] for r in good if "painted_ms" in r]),
            "request_ms": describe([r["request_ms"] for r in good if "request_ms" in r]),
            "pss_mb": describe([r["pss_mb"] for r in good]),
            "idle_cpu_ms": describe([r["idle_cpu_ms"] for r in good]),
            "processes": describe([r["processes"] for r in good]),
        }
        mark_keys = sorted({k for r in good for k in r.get("marks", {})})
        if mark_keys:
            out[name]["marks"] = {k: describe([r["marks"][k] for r in good if k in r["marks"]])
                                  for k in mark_keys}
    return out


def print_table(summary, args):
    print(f"\n== {args.runs} runs each, interleaved; idle window {args.idle:g} s, "
          f"PSS {args.settle:g} s after load; median [min-max; IQR] ==")
    print(f"{'program':<22} {'exec->load':<36} {'PSS tree':<36} {'idle CPU':<30} procs")
    for name, s in summary.items():
        fail = f"  ({s['failed']} failed)" if s["failed"] else ""
        procs = f"{s['processes']['median']:.0f}" if s["processes"] else "-"
        print(f"{name:<22} {fmt(s['startup_ms'], 'ms'):<36} {fmt(s['pss_mb'], 'MB'):<36} "
              f"{fmt(s['idle_cpu_ms'], 'ms', 0):<30} {procs}{fail}")
    print(f"\n{'program':<22} {'exec->page request':<36} {'exec->first frame after load':<36}")
    for name, s in summary.items():
        print(f"{name:<22} {fmt(s['request_ms'], 'ms'):<36} {fmt(s['painted_ms'], 'ms'):<36}")


def median(summary, name, key):
    s = summary.get(name, {}).get(key)
    return s["median"] if s else None


def print_targets(summary, mine_name="shell"):
    checks = [
        ("start-up", "startup_ms", "surf", 0.9),
        ("start-up", "startup_ms", "chromium", 1.0),
        ("PSS", "pss_mb", "chromium", 0.7),
        ("PSS", "pss_mb", "surf", 1.0),
        ("idle CPU", "idle_cpu_ms", "surf", 1.0),
    ]
    print(f"\n== {mine_name} against the targets (ratio of medians) ==")
    for label, key, other, limit in checks:
        mine, theirs = median(summary, mine_name, key), median(summary, other, key)
        if mine is None or theirs is None:
            print(f"{label:<9} {mine_name} / {other:<9} n/a (missing figures)")
            continue
        if theirs == 0:
            ratio = 0.0 if mine == 0 else float("inf")
        else:
            ratio = mine / theirs
        verdict = "met" if ratio <= limit else "NOT met"
        print(f"{label:<9} {mine_name} / {other:<9} = {ratio:5.2f}  (target <= {limit:.1f})  {verdict}"
              f"   [{mine:.1f} vs {theirs:.1f}]")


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


# ---------------------------------------------------------------- Xvfb ----------------------


def start_xvfb():
    for n in range(187, 260):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            break
    else:
        raise SystemExit("no free X display number")
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not os.path.exists(f"/tmp/.X11-unix/X{n}"):
        if xvfb.poll() is not None or time.monotonic() > deadline:
            raise SystemExit("Xvfb did not start")
        time.sleep(0.05)
    return xvfb, f":{n}"


# ---------------------------------------------------------------- main ----------------------


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--shell", help="orlix-writing built for http://127.0.0.1:PORT/page.html")
    ap.add_argument("--minimal", required=True, help="bench_minimal_window")
    ap.add_argument("--marks-library", help="bench_startup_marks.so (for --split)")
    ap.add_argument("--port", type=int, default=18473)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--idle", type=float, default=10.0, help="idle window after load, seconds")
    ap.add_argument("--settle", type=float, default=1.0, help="wait after load before PSS")
    ap.add_argument("--timeout", type=float, default=30.0)
    ap.add_argument("--only", help="comma-separated program names")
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

    url = f"http://127.0.0.1:{args.port}/page.html"
    files = generate.build_page()
    page_kb = sum(len(b) for b, _ in files.values()) / 1024
    marks = Marks()
    server = make_server(args.port, files, marks)
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="bench-startup-")
    own = {xvfb.pid}
    display_env = {"DISPLAY": display}

    chrome_flags = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
                    "--disable-component-update", "--disable-sync", "--disable-quic",
                    "--password-store=basic", "--user-data-dir=@HOME@/chromium"]
    if os.geteuid() == 0:
        chrome_flags.insert(0, "--no-sandbox")
    programs = []
    if args.shell:
        programs.append(Program("shell", [args.shell]))
        if args.with_variant:
            programs.append(Program("shell with-gl", [args.shell], env=WITH_GL))
    if shutil.which("surf"):
        programs.append(Program("surf", ["surf", url]))
    if shutil.which("chromium"):
        programs.append(Program("chromium", ["chromium", *chrome_flags, f"--app={url}"]))
    programs.append(Program("minimal", [args.minimal, url]))
    if args.only:
        keep = set(args.only.split(","))
        programs = [p for p in programs if p.name in keep]

    print(f"page: {url}, {page_kb:.0f} KB in {len(files)} files; display {display}; "
          f"load average {os.getloadavg()[0]:.2f}")
    all_runs = {}
    try:
        if not args.split_only:
            run_rounds(programs, args.runs, args, marks, display_env, own, work, all_runs)
            summary = summarise(all_runs)
            print_table(summary, args)
            print_targets(summary)
            if "shell with-gl" in summary:
                print_targets(summary, "shell with-gl")
        if args.wakeups > 0:
            run_wakeups(programs, args, marks, display_env, own, work)
        if args.split or args.split_only:
            run_split(args, url, marks, display_env, own, work, all_runs)
        print(f"\nload average at the end {os.getloadavg()[0]:.2f}")
        if args.json:
            pathlib.Path(args.json).write_text(json.dumps(all_runs, indent=1))
    finally:
        xvfb.terminate()
        try:
            xvfb.wait(5)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()
        server.shutdown()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def run_rounds(programs, runs, args, marks, display_env, own, work, store, idle=None):
    saved_idle = args.idle
    if idle is not None:
        args.idle = idle
    try:
        # One unrecorded round first: page cache and fontconfig caches warm for everybody.
        for p in programs:
            one_run(p, args, marks, display_env, own, work)
        for i in range(runs):
            for p in programs:
                r = one_run(p, args, marks, display_env, own, work)
                store.setdefault(p.name, []).append(r)
                if not r.get("ok"):
                    print(f"  {p.name} run {i + 1}: {r.get('error')}", file=sys.stderr)
            print(f"  round {i + 1}/{runs} done", file=sys.stderr)
    finally:
        args.idle = saved_idle


def run_split(args, url, marks, display_env, own, work, store):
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
    run_rounds(split, args.variant_runs, args, marks, display_env, own, work, runs,
               idle=args.variant_idle)
    summary = summarise(runs)
    print_split(summary)
    print_table(summary, argparse.Namespace(runs=args.variant_runs, idle=args.variant_idle,
                                            settle=args.settle))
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
    run_rounds(variants, args.variant_runs, args, marks, display_env, own, work, vruns,
               idle=args.variant_idle)
    vsum = summarise(vruns)
    print(f"\n== what-if variants of the floor window (work-ms {work_ms} = the shell's main-thread "
          f"time from GTK ready to load_uri) ==")
    print_table(vsum, argparse.Namespace(runs=args.variant_runs, idle=args.variant_idle,
                                         settle=args.settle))
    base = vsum.get("min default", {})
    print("\nchange against 'min default' (median): start-up, PSS, idle CPU")
    for name, s in vsum.items():
        if name == "min default" or not s["startup_ms"] or not base.get("startup_ms"):
            continue
        print(f"  {name:<30} {s['startup_ms']['median'] - base['startup_ms']['median']:+7.0f} ms"
              f"  {s['pss_mb']['median'] - base['pss_mb']['median']:+7.1f} MB"
              f"  {s['idle_cpu_ms']['median'] - base['idle_cpu_ms']['median']:+7.0f} ms")
    for k, v in vruns.items():
        store[k] = v


WAKEUP_CALLS = "poll,ppoll,epoll_wait,epoll_pwait,select,pselect6,timerfd_settime,nanosleep,clock_nanosleep"


def run_wakeups(programs, args, marks, display_env, own, work):
    """Poll and timer system calls of every process of the tree over a quiet stretch."""
    if not shutil.which("strace"):
        print("\n(strace missing: no wake-up count)")
        return
    print(f"\n== wake-ups at idle: system calls in {args.wakeups:g} s, 8 s after load (strace -f) ==")
    for p in programs:
        if p.name not in ("shell", "shell with-gl", "minimal", "surf"):
            continue
        home = pathlib.Path(tempfile.mkdtemp(prefix="wake-", dir=work))
        env = fresh_env(display_env, home, dict(p.env))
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
