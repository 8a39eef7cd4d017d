"""The engine's network process ends while the panel is open (it crashed, or the system ended
it): the engine starts a new one for the next fetch, and the panel's fetches must work again at
once, over the same https-through-proxy set-up as before, with page calls working throughout.
"""
import os
import signal
import time
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, procs, script_page
from harness.waits import wait_for

# The page fetches (each report is a POST to its own origin) every 100 ms and reports the
# round it is in; the test ends the network process and waits for a round after that.
PAGE = """
  let round = 0;
  for (;;) {
    round++;
    const called = await E2E.invoke("tts_available", {});
    await E2E.report("round", {round, called: called.ok, at: Date.now()});
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
"""

# Far below the time a lost set-up takes to show (every fetch failing for good), far above a
# restart of the network process.
RECOVERY_BOUND_S = 10


def network_processes(shell_pid):
    """Pids of the shell's live network processes."""
    return procs.children(shell_pid, b"WebKitNetworkPr")


class NetworkRestartTest(ShellTestCase):
    def test_fetches_work_again_after_the_network_process_is_killed(self):
        self.site.add(DEFAULT_PANEL, script_page(PAGE))
        shell, _ = self.start_with_window()
        self.site.wait_report("round", count=3, timeout=60, watch=shell.check_alive)
        for attempt in range(2):  # the second time, against the network process that replaced it
            old = wait_for(lambda: network_processes(shell.pid), 20, "the network process")
            seen = len(self.site.reports("round"))
            os.kill(old[0], signal.SIGKILL)
            killed = time.monotonic()
            later = self.site.wait_report("round", count=seen + 3, timeout=60,
                                          watch=shell.check_alive)[seen:]
            recovered = time.monotonic() - killed
            print(f"\n[figure] network process killed ({attempt + 1}): fetches work again "
                  f"after {recovered:.2f} s")
            self.assertLess(recovered, RECOVERY_BOUND_S)
            self.assertTrue(all(r.value["called"] for r in later), later)
            self.assertNotIn(old[0], network_processes(shell.pid))


if __name__ == "__main__":
    unittest.main(verbosity=2)
