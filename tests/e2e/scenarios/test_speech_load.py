"""The window under speech load: a burst of speak and stop messages and speech programs that
hang. Keystrokes must still reach the page at once, the calls must answer in order, and once
the shell has exited none of the programs it started may be left running.
"""
import os
import subprocess
import time
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, js, procs, script_page
from harness.waits import scaled, wait_for

# Keystrokes sent while the speech work is queued, and the bound asserted on each one's delay
# (generous: the figure printed is what counts, the bound catches a UI thread that waits). It
# grows with the timeouts: a sanitizer build on two cores takes about a second of the UI
# thread for the burst's 4000 calls.
KEYS = 20
KEY_BOUND_MS = 1000

KEY_LOG = """
  const keys = [];
  document.addEventListener("keydown", (e) => keys.push(Date.now()));
  const input = document.createElement("input");
  document.body.appendChild(input);
  input.focus();
"""

BURST_PAGE = KEY_LOG + """
  const post = (message) => window.postMessage(message, "*");
  const pong = new Promise((resolve) => window.addEventListener("message", (e) => {
    if (e.data && e.data.type === "orlix.tts.pong") resolve();
  }));
  post({type: "orlix.tts.ping"});
  await pong;
  for (let i = 0; i < %(pairs)d; i++) {
    post({type: "orlix.tts.speak", text: "burst " + i});
    post({type: "orlix.tts.stop"});
  }
  await E2E.report("posted", Date.now());
  await E2E.gate("keys-sent");
  await E2E.report("keys", keys);
"""

CALLS_PAGE = KEY_LOG + """
  const order = [];
  const calls = [E2E.invoke("tts_available", {})];
  for (let i = 0; i < %(pairs)d; i++) {
    calls.push(E2E.invoke("tts_speak", {text: "pair " + i}));
    calls.push(E2E.invoke("tts_stop", {}));
  }
  calls.forEach((call, i) => call.then(() => order.push(i)));
  const posted = Date.now();
  await E2E.report("posted", posted);
  const answers = await Promise.all(calls);
  const answered = Date.now() - posted;
  await E2E.gate("keys-sent");
  await E2E.report("calls", {answers, order, keys, answered});
"""


def recorder_processes(bin_dir):
    """Pids of live processes running one of the session's recording programs."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
            with open(f"/proc/{entry}/stat", "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0]
        except (OSError, IndexError):
            continue
        if state != b"Z" and any(a.startswith(bin_dir.encode() + b"/") for a in argv[:2]):
            found.append(int(entry))
    return found


class SpeechLoadTest(ShellTestCase):
    def send_keys(self, wid):
        """Sends KEYS keystrokes to the window; the wall-clock milliseconds of each send."""
        subprocess.run(["xdotool", "windowactivate", "--sync", str(wid)], env=self.env,
                       check=False)
        sent = []
        for _ in range(KEYS):
            sent.append(time.time() * 1000)
            subprocess.run(["xdotool", "key", "a"], env=self.env, check=True)
            time.sleep(0.1)
        return sent

    def check_key_delays(self, sent, seen, label):
        self.assertEqual(len(seen), len(sent), f"{label}: every keystroke reaches the page")
        delays = [at - when for when, at in zip(sent, seen)]
        print(f"\n[figure] {label}: keystroke delay through the page, ms: "
              f"max {max(delays):.0f}, median {sorted(delays)[len(delays) // 2]:.0f}")
        self.assertLess(max(delays), scaled(KEY_BOUND_MS / 1000) * 1000, f"{label}: {delays}")

    def exit_leaves_nothing(self, shell, wid):
        bin_dir = self.recorders.bin_dir
        self.assertEqual(self.close_and_wait(shell, wid, timeout=30), 0)
        self.assertEqual(procs.children(shell.pid, zombies=True), [])
        # A forking program's child ends by itself after a few seconds; nothing else may stay.
        wait_for(lambda: not recorder_processes(bin_dir), 15,
                 lambda: f"recorded programs still running: {recorder_processes(bin_dir)}")

    def test_burst_of_speech_messages_leaves_the_window_responsive(self):
        self.site.add(DEFAULT_PANEL, script_page(BURST_PAGE % {"pairs": 2000}))
        shell, wid = self.start_with_window()
        self.wait_report("posted", timeout=120)
        sent = self.send_keys(wid)
        self.site.open_gate("keys-sent")
        self.check_key_delays(sent, self.wait_report("keys"), "burst of 2000 speak+stop")
        # Many speech calls are still queued: the exit drops them and ends what runs.
        self.assertGreater(len(self.recorders.runs("spd-say")), 0)
        self.exit_leaves_nothing(shell, wid)

    def hanging_speech_program(self, mode, hangs, pairs=40):
        self.site.add(DEFAULT_PANEL, script_page(CALLS_PAGE % {"pairs": pairs}))
        shell = self.start_shell(env={"ORLIX_FAKE_HANG_SPD_SAY": mode})
        wid = shell.window()
        self.wait_report("posted", timeout=60)
        sent = self.send_keys(wid)
        self.site.open_gate("keys-sent")
        report = self.wait_report("calls", timeout=90)
        self.assertEqual(report["answers"],
                         [{"ok": True, "value": True}] + [{"ok": True, "value": None}] * (2 * pairs))
        self.assertEqual(report["order"], list(range(2 * pairs + 1)), "answers in order")
        self.check_key_delays(sent, report["keys"], f"spd-say {mode}")
        print(f"[figure] spd-say {mode}: {2 * pairs + 1} calls answered in "
              f"{report['answered']} ms")
        cancels = [argv for _, argv in self.recorders.runs("spd-say") if argv == ["-C"]]
        if hangs:
            # The first cancel step times out; the ones soon after it are not started at all.
            self.assertGreaterEqual(len(cancels), 1)
            self.assertLess(len(cancels), 2 * pairs)
        else:
            self.assertEqual(len(cancels), 2 * pairs)
        self.exit_leaves_nothing(shell, wid)

    # One session each: a fresh record log, gate and report list per kind of program.
    def test_speech_program_that_never_exits(self):
        self.hanging_speech_program("forever", hangs=True)

    def test_speech_program_that_only_sigkill_ends(self):
        self.hanging_speech_program("term-proof", hangs=True)

    def test_speech_program_that_forks_and_exits(self):
        self.hanging_speech_program("fork", hangs=False)


if __name__ == "__main__":
    unittest.main(verbosity=2)
