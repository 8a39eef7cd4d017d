"""Child processes of a test: started in a process group of their own, ended by their pid.

Every process gets the kernel's parent-death signal (setpriv --pdeathsig KILL), so that a test
runner that is itself killed leaves nothing behind. `end()` signals the child's process group
(the child and everything it started that stayed in the group), first SIGTERM, then SIGKILL.
"""
import os
import shutil
import signal
import subprocess
import time

from .waits import TimeoutExpired, scaled, wait_for

_SETPRIV = shutil.which("setpriv")


class Child:
    """One started program. Output goes to files so that a chatty child never blocks."""

    def __init__(self, name, argv, env, log_dir, pass_fds=(), cwd=None):
        self.name = name
        self.argv = list(argv)
        self.stdout_path = os.path.join(log_dir, f"{name}.stdout")
        self.stderr_path = os.path.join(log_dir, f"{name}.stderr")
        cmd = list(argv)
        if _SETPRIV:
            cmd = [_SETPRIV, "--pdeathsig", "KILL", "--"] + cmd
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.popen = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                          stderr=err, pass_fds=pass_fds, cwd=cwd,
                                          start_new_session=True)
        self.pid = self.popen.pid
        self.started = time.monotonic()

    def poll(self):
        return self.popen.poll()

    @property
    def running(self):
        return self.popen.poll() is None

    def wait(self, timeout):
        """Exit status; raises TimeoutExpired (the harness's) when it is still running."""
        try:
            return self.popen.wait(timeout=scaled(timeout))
        except subprocess.TimeoutExpired:
            raise TimeoutExpired(
                f"{self.name} (pid {self.pid}) still running after {scaled(timeout):.0f} s") from None

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read()

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read()

    def _signal_group(self, sig):
        try:
            os.killpg(self.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass

    def end(self, grace=5.0):
        """Ends the child and its process group; returns the child's exit status."""
        if self.popen.poll() is None:
            self._signal_group(signal.SIGTERM)
            try:
                self.popen.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                pass
        # Whatever it left in its group (helper processes) goes too.
        self._signal_group(signal.SIGKILL)
        if self.popen.poll() is None:
            self.popen.wait(timeout=grace)
        return self.popen.returncode

    def group_alive(self):
        """True while any process of the child's group exists."""
        try:
            os.killpg(self.pid, 0)
            return True
        except ProcessLookupError:
            return False
        except PermissionError:
            return True


def process_table():
    """(pid, name, state, ppid, pgid) of every process, from /proc; names as the kernel keeps
    them (their first 15 bytes), states as single bytes (b"Z" for a zombie)."""
    table = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.find(b"(") + 1:stat.rfind(b")")]
        rest = stat[stat.rfind(b")") + 2:].split()
        if len(rest) > 2:
            table.append((int(entry), name, rest[0], int(rest[1]), int(rest[2])))
    return table


def children(pid, name_prefix=None, zombies=False):
    """Pids of the processes whose parent is pid, only those whose name begins with
    name_prefix (bytes) when given, zombies only when asked for."""
    return [p for p, name, state, ppid, _ in process_table()
            if ppid == pid and (zombies or state != b"Z")
            and (name_prefix is None or name.startswith(name_prefix))]


def group_members(pgid):
    """Pids of the live processes whose process group is pgid (from /proc)."""
    return [p for p, _, state, _, group in process_table() if group == pgid and state != b"Z"]


def wait_group_gone(pgid, timeout):
    wait_for(lambda: not group_members(pgid), timeout, f"processes of group {pgid} to end")


def _stat_fields(pid):
    with open(f"/proc/{pid}/stat", "rb") as f:
        stat = f.read()
    return stat[stat.rfind(b")") + 2:].split()


def descendants(pid):
    """Pids of the live processes below pid (children, their children, ...)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            rest = _stat_fields(entry)
        except OSError:
            continue
        if rest[0] != b"Z":
            children.setdefault(int(rest[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8", errors="replace") as f:
            return f.read().strip()
    except OSError:
        return ""
