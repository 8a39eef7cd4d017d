"""Waiting for a condition with a deadline: the only way the harness waits."""
import time


class TimeoutExpired(AssertionError):
    """A wait ran out of time. An AssertionError, so unittest reports it as a failure."""


def scaled(seconds):
    """Timeouts grow with ORLIX_E2E_TIMEOUT_SCALE (slow machines, sanitizer builds)."""
    import os
    try:
        factor = float(os.environ.get("ORLIX_E2E_TIMEOUT_SCALE", "1"))
    except ValueError:
        factor = 1.0
    return seconds * max(factor, 1.0)


def wait_for(condition, timeout, what, interval=0.05):
    """Polls condition() until it returns a truthy value, which is returned.

    Raises TimeoutExpired naming `what` (a text, or a callable giving one) after `timeout` seconds (scaled)."""
    deadline = time.monotonic() + scaled(timeout)
    delay = interval
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            if callable(what):
                what = what()
            raise TimeoutExpired(f"timed out after {scaled(timeout):.0f} s waiting for {what}")
        time.sleep(delay)
        delay = min(delay * 1.5, 0.5)
