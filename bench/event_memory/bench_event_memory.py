#!/usr/bin/python3
"""The web process's memory under application events, through the real shell under Xvfb like
the window scenarios (tests/e2e/harness).

The page first makes N calls that emit an event nobody listens to (the cost of the calls
alone), then listens and makes N calls that each deliver one event to it. Prints the web
process's anonymous resident memory (RssAnon: its heaps, not the library code it maps) when
idle, after each phase and a settling time after each phase (a minute: the events' target is
to leave the process within 10 MB of where it started). What the calls alone leave is shown
apart, so that the events' own share can be read.

  bench_event_memory.py [--shell PATH] [--events 100000] [--settle 60]
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import DEFAULT_PANEL, Session, procs, script_page  # noqa: E402


def rss_anon_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith("RssAnon:"):
                return int(line.split()[1])
    raise RuntimeError(f"RssAnon not found for {pid}")


def web_process(shell_pid):
    """The shell's web process."""
    found = procs.children(shell_pid, b"WebKitWebProces")
    if not found:
        raise RuntimeError("no web process found")
    return found[0]


def page(events):
    return script_page(f"""
      const shell = window.__WEBSHELL__;
      const payload = {{received: 1048576, total: 104857600, percent: 1}};
      // In flight 16 at a time, as a page that streams pieces without waiting for each would.
      async function emitAll(event, count) {{
        let sent = 0;
        const lane = async () => {{
          while (sent < count) {{
            sent++;
            payload.received = sent;
            await shell.invoke("plugin:event|emit", {{event, payload}});
          }}
        }};
        await Promise.all(Array.from({{length: 16}}, lane));
      }}
      const step = async (name) => {{
        await E2E.report(name, Date.now());
        await E2E.gate(name);
      }};
      await emitAll("bench-warm-up", 100);
      await step("idle");
      await emitAll("bench-unheard", {events});
      await step("calls");
      let heard = 0;
      await E2E.listen("bench-progress", () => {{ heard++; }});
      await emitAll("bench-progress", {events});
      const deadline = Date.now() + 30000;
      while (heard < {events} && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
      await E2E.report("heard", heard);
    """)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", default=os.environ.get("ORLIX_E2E_SHELL", ""))
    parser.add_argument("--events", type=int, default=100000)
    parser.add_argument("--settle", type=float, default=60)
    options = parser.parse_args()
    if not options.shell:
        parser.error("no shell executable (--shell or ORLIX_E2E_SHELL)")
    options.shell = os.path.abspath(options.shell)

    with Session("bench-event-memory") as session:
        session.site.add(DEFAULT_PANEL, page(options.events))
        shell = session.start_shell(options.shell)
        shell.window()
        session.site.wait_report("idle", timeout=120)
        web = web_process(shell.pid)
        time.sleep(2)
        idle = rss_anon_kib(web)
        started = time.monotonic()
        session.site.open_gate("idle")
        session.site.wait_report("calls", timeout=1800)
        calls_seconds = time.monotonic() - started
        after_calls = rss_anon_kib(web)
        time.sleep(options.settle)
        calls_settled = rss_anon_kib(web)
        started = time.monotonic()
        session.site.open_gate("calls")
        heard = session.site.wait_report("heard", timeout=1800).value
        events_seconds = time.monotonic() - started
        after_events = rss_anon_kib(web)
        time.sleep(options.settle)
        settled = rss_anon_kib(web)

    mib = lambda kib: kib / 1024  # noqa: E731
    n = options.events
    print(f"web process anonymous memory (RssAnon), {n} calls then {n} events:")
    print(f"  idle                                {mib(idle):8.1f} MiB")
    print(f"  after {n} calls, no listener   {mib(after_calls):8.1f} MiB  "
          f"({mib(after_calls - idle):+.1f}, {calls_seconds:.1f} s)")
    print(f"  {options.settle:.0f} s later                          {mib(calls_settled):8.1f} MiB  "
          f"({mib(calls_settled - idle):+.1f} over idle)")
    print(f"  after {n} delivered events     {mib(after_events):8.1f} MiB  "
          f"({mib(after_events - calls_settled):+.1f}, {events_seconds:.1f} s, {heard} heard)")
    print(f"  {options.settle:.0f} s later                          {mib(settled):8.1f} MiB  "
          f"({mib(settled - idle):+.1f} over idle, {mib(settled - calls_settled):+.1f} over the "
          f"calls alone; target within 10 MB)")
    return 0 if heard == n else 1


if __name__ == "__main__":
    sys.exit(main())
