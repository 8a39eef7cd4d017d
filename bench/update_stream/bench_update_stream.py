#!/usr/bin/python3
"""A 1 GiB installer streamed from a page through the real shell into the download directory,
in 4 MiB pieces, under Xvfb like the window scenarios (tests/e2e/harness).

Prints, from one run of the shell:
  transport   the same Base64 pieces sent as chunk calls before any begin: each piece is carried
              to the shell, its arguments are decoded, and it is refused without touching the
              disk ("no download in progress");
  stream      begin, the chunks, each written to the file with its progress event;
  the stream as a share of the transport figure (target >= 80 %), and the shell process's
  peak resident memory over its idle size (target <= 4 pieces).

"The shell" is the UI process, the one that receives each piece, decodes it and writes it; the
web process, which holds the page and its Base64 text, belongs to the engine and is not
counted. Its resident memory (VmRSS, peak VmHWM) counts everything mapped into it: its heap,
the engine's copies of each request body, the shared memory that carries them between the
processes, and library code. The idle figure is taken after the page has received one event,
so the library code that event delivery pages in once (about 5.5 MiB of the script engine) is
not counted as memory of the stream, and the peak is reset then.

  bench_update_stream.py [--shell PATH] [--mib 1024] [--piece-mib 4]
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import DEFAULT_PANEL, Session, script_page  # noqa: E402


def memory_kib(pid, field):
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"{field} not found for {pid}")


def page(total_mib, piece_mib):
    return script_page(f"""
      const pieceBytes = {piece_mib} * 1024 * 1024;
      const pieces = {total_mib} / {piece_mib};
      // One piece of pseudo-random bytes, Base64-encoded once and sent {total_mib // piece_mib} times.
      let seed = 12345;
      const bytes = new Uint8Array(pieceBytes);
      for (let i = 0; i < pieceBytes; i++) {{
        seed = (seed * 1103515245 + 12345) >>> 0;
        bytes[i] = seed >>> 24;
      }}
      let binary = "";
      for (let i = 0; i < pieceBytes; i += 0x8000)
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      const data = btoa(binary);
      binary = "";
      const shell = window.__WEBSHELL__;
      // One event first, through the same delivery as the progress events, so that the code
      // that delivers events is paged in before the idle figure is taken.
      await new Promise(async (resolve) => {{
        await E2E.listen("bench-warm-up", resolve);
        await shell.invoke("plugin:event|emit",
                           {{event: "bench-warm-up", payload: {{received: 0, total: 0, percent: -1}}}});
      }});
      await E2E.report("ready", data.length);
      await new Promise((resolve) => {{
        const wait = async () => {{
          const r = await fetch("/go", {{cache: "no-store"}});
          if ((await r.text()) === "go") resolve(); else setTimeout(wait, 100);
        }};
        wait();
      }});

      let events = 0;
      await E2E.listen("orlix://update-progress", () => {{ events++; }});

      let start = performance.now();
      for (let i = 0; i < pieces; i++) {{
        try {{ await shell.invoke("orlix_update_chunk", {{data}}); }}
        catch (e) {{ if (e !== "no download in progress") throw e; }}
      }}
      const transport = (performance.now() - start) / 1000;

      await shell.invoke("orlix_update_begin", {{filename: "bench.AppImage", total: pieces * pieceBytes}});
      start = performance.now();
      let received = 0;
      for (let i = 0; i < pieces; i++) received = await shell.invoke("orlix_update_chunk", {{data}});
      const stream = (performance.now() - start) / 1000;
      await E2E.report("done", {{transport, stream, received, events}});
    """)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", default=os.environ.get("ORLIX_E2E_SHELL", ""))
    parser.add_argument("--mib", type=int, default=1024)
    parser.add_argument("--piece-mib", type=int, default=4)
    options = parser.parse_args()
    if not options.shell:
        parser.error("no shell executable (--shell or ORLIX_E2E_SHELL)")

    from harness.web import Response  # noqa: E402

    with Session("bench-update-stream") as session:
        go = {"value": "wait"}
        session.site.add(DEFAULT_PANEL, page(options.mib, options.piece_mib))
        session.site.add(f"{DEFAULT_PANEL.split('/app/')[0]}/go",
                         lambda request: Response(go["value"], content_type="text/plain"))
        shell = session.start_shell(options.shell)
        shell.window()
        text_size = session.site.wait_report("ready", timeout=120).value
        # The peak counts from here: whatever start-up used and gave back is not the stream's.
        with open(f"/proc/{shell.pid}/clear_refs", "w", encoding="ascii") as f:
            f.write("5")
        idle_kib = memory_kib(shell.pid, "VmRSS")
        go["value"] = "go"
        done = session.site.wait_report("done", timeout=1800).value
        peak_kib = memory_kib(shell.pid, "VmHWM")
        path = os.path.join(session.path("tmp"), "orlix-update", "bench.AppImage")
        on_disk = os.path.getsize(path)
        os.unlink(path)

    mib = options.mib
    piece = options.piece_mib
    transport = mib / done["transport"]
    stream = mib / done["stream"]
    over_idle_mib = (peak_kib - idle_kib) / 1024
    print(f"installer: {mib} MiB in {mib // piece} pieces of {piece} MiB "
          f"({text_size / 2**20:.2f} MiB of Base64 text each)")
    print(f"transport (chunks refused before any begin): {transport:8.1f} MiB/s")
    print(f"stream (begin + chunks to disk):            {stream:8.1f} MiB/s  "
          f"= {100 * stream / transport:.0f} % of transport (target >= 80 %)")
    print(f"file on disk: {on_disk} bytes, received {done['received']}, "
          f"progress events {done['events']}")
    print(f"shell memory: idle {idle_kib / 1024:.1f} MiB, peak {peak_kib / 1024:.1f} MiB, "
          f"peak over idle {over_idle_mib:.1f} MiB = {over_idle_mib / piece:.1f} pieces "
          f"(target <= 4)")
    return 0 if on_disk == mib * 2**20 and done["received"] == on_disk else 1


if __name__ == "__main__":
    sys.exit(main())
