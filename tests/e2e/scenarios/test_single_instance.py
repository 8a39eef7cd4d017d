"""One shell per user: a second start hands over to the first and leaves."""
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, script_page, wait_for, x11

PANEL = script_page("""
  const n = Number(sessionStorage.getItem("loads") || "0") + 1;
  sessionStorage.setItem("loads", String(n));
  await E2E.report("loaded-" + n, n);""")


class SingleInstanceOnBusTest(ShellTestCase):
    private_bus = True

    def test_second_start_presents_the_first_window_and_exits_0(self):
        self.site.add(DEFAULT_PANEL, PANEL)
        first, wid = self.start_with_window()
        self.wait_report("loaded-1")
        x11.minimize(self.env, wid)
        wait_for(lambda: "HIDDEN" in x11.net_wm_state(self.env, wid), 30,
                 "the first window to be minimized")

        second = self.start_shell(args=["--some-argument"])
        self.assertEqual(second.wait_exit(60), 0, second.stderr_text())
        wait_for(lambda: "HIDDEN" not in x11.net_wm_state(self.env, wid), 30,
                 lambda: f"the first window to be presented (state {x11.net_wm_state(self.env, wid)})")
        self.assertEqual(x11.client_windows(self.env), [wid])
        self.assertTrue(first.running)
        # Presenting does not reload the page.
        self.assertEqual(len(self.site.reports("loaded-2")), 0)
        self.assertEqual(self.close_and_wait(first, wid), 0)


class SingleInstanceWithoutBusTest(ShellTestCase):
    def test_second_start_without_a_bus_never_shares_the_profile(self):
        self.site.add(DEFAULT_PANEL, PANEL)
        first, wid = self.start_with_window()
        self.wait_report("loaded-1")
        second = self.start_shell()
        # It cannot reach the first without a bus, so it only has to leave without a window
        # of its own (the exit status is not fixed for this case).
        second_windows = []

        def second_ended():
            second_windows.extend(second.windows())
            return not second.running

        wait_for(second_ended, 60, "the second start to end (it must not run beside the first)")
        self.assertEqual(second_windows, [], "the second start showed a window")
        self.assertEqual(x11.client_windows(self.env), [wid])
        self.assertTrue(first.running)
        # After the first has ended, a start works again (no stale lock).
        self.assertEqual(self.close_and_wait(first, wid), 0)
        third, wid3 = self.start_with_window()
        self.wait_report("loaded-1")
        self.assertEqual(self.close_and_wait(third, wid3), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
