"""The recording stand-ins for outside programs (tests/recorders/record.py), first on PATH."""
import json
import os

from .waits import wait_for

DEFAULT_PROGRAMS = ("which", "spd-say", "xdg-open")


class Recorders:
    def __init__(self, recorder, bin_dir, log_path, programs=DEFAULT_PROGRAMS):
        self.bin_dir = bin_dir
        self.log_path = log_path
        self._recorder = recorder
        os.makedirs(bin_dir, exist_ok=True)
        for name in programs:
            self.add(name)
        open(log_path, "a").close()

    def add(self, name):
        """Makes `name` a recorder (so `which name` finds it)."""
        link = os.path.join(self.bin_dir, name)
        if not os.path.lexists(link):
            os.symlink(self._recorder, link)

    def remove(self, name):
        """Takes `name` away again (so `which name` fails)."""
        link = os.path.join(self.bin_dir, name)
        if os.path.lexists(link):
            os.unlink(link)

    def entries(self, event="start"):
        """Records so far, oldest first; only those of `event` ("start"/"exit") unless None."""
        try:
            with open(self.log_path, encoding="utf-8", errors="surrogateescape") as f:
                lines = [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []
        return [e for e in lines if event is None or e.get("event") == event]

    def runs(self, prog=None):
        """(prog, argv) of every start, optionally of one program."""
        return [(e["prog"], e["argv"]) for e in self.entries()
                if prog is None or e["prog"] == prog]

    def wait_runs(self, count, timeout=30, prog=None):
        return wait_for(lambda: len(self.runs(prog)) >= count and self.runs(prog), timeout,
                        lambda: f"{count} run(s) of {prog or 'any recorder'} "
                                f"(seen: {self.runs()})")
