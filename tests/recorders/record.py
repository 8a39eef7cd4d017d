#!/usr/bin/python3
"""Stand-in for an outside program (which, spd-say, xdg-open, an installer) in tests.

Link or copy it under the program's name into a directory that comes first on PATH. Each run
appends two JSON lines to the file named by ORLIX_RECORD_LOG: {"event": "start", ...} with the
program name, its arguments (argv[0] excluded), where its standard output and error point, its
pid and the names of its environment variables; then {"event": "exit", ...} when it ends. A caller that waits sees "exit" before its
own next record; one that does not wait may see later records first (ORLIX_FAKE_SLEEP_<NAME>
seconds of sleep before exiting make that visible).

`which NAME` succeeds exactly when NAME is an executable in this program's own directory, so a
test decides what exists by what it puts there. Other programs exit with
ORLIX_FAKE_STATUS_<NAME> (default 0); NAME is upper case with "-" and "." as "_".

ORLIX_FAKE_HANG_<NAME> makes a program misbehave after its start record: "forever" never exits,
"term-proof" never exits and ignores SIGTERM (only SIGKILL ends it), "fork" starts a child that
keeps the standard streams open for ORLIX_FAKE_CHILD_SECONDS (default 3) and exits at once.
"""
import json
import os
import signal
import sys
import time


def target(fd):
    try:
        return os.readlink(f"/proc/self/fd/{fd}")
    except OSError:
        return None


def record(log, entry):
    if not log:
        return
    with open(log, "a", encoding="utf-8", errors="surrogateescape") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(sys.argv[0]))
    name = os.path.basename(sys.argv[0])
    key = name.upper().replace("-", "_").replace(".", "_")
    log = os.environ.get("ORLIX_RECORD_LOG")
    argv = [os.fsdecode(a) if isinstance(a, bytes) else a for a in sys.argv[1:]]
    entry = {"event": "start", "prog": name, "argv": argv, "stdout": target(1),
             "stderr": target(2), "pid": os.getpid(), "time": time.time(),
             "environment": sorted(os.environ)}
    record(log, entry)
    if name == "which":
        found = len(argv) == 1 and os.access(os.path.join(here, argv[0]), os.X_OK)
        status = 0 if found else 1
        if found:
            print(os.path.join(here, argv[0]))
    else:
        status = int(os.environ.get(f"ORLIX_FAKE_STATUS_{key}", "0"))
    hang = os.environ.get(f"ORLIX_FAKE_HANG_{key}", "")
    if hang == "term-proof":
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    if hang in ("forever", "term-proof"):
        while True:
            time.sleep(3600)
    if hang == "fork" and os.fork() == 0:
        time.sleep(float(os.environ.get("ORLIX_FAKE_CHILD_SECONDS", "3")))
        os._exit(0)
    delay = float(os.environ.get(f"ORLIX_FAKE_SLEEP_{key}", "0"))
    if delay > 0:
        time.sleep(delay)
    record(log, {"event": "exit", "prog": name, "pid": os.getpid(), "status": status,
                 "time": time.time()})
    sys.exit(status)


if __name__ == "__main__":
    main()
