"""The installer hand-off through the real shell: a page streams a small "installer" (the
recording program itself) in three Base64 pieces, hears the progress after each, asks for the
install, gets the path, and the shell ends with status 0 shortly after."""
import base64
import math
import os
import random
import time
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, js, scaled, script_page
from harness import config

INSTALLER = "Setup.exe"


def percent(received, total):
    value = received / total * 100
    return min(100, int(math.floor(value + 0.5)))


class UpdateHandOffTest(ShellTestCase):
    def test_streamed_installer_is_started_and_the_shell_leaves(self):
        with open(config.recorder_path(), "rb") as f:
            program = f.read()
        total = len(program)
        cuts = [0, round(total / 3), round(total * 2 / 3), total]
        pieces = [base64.b64encode(program[a:b]).decode() for a, b in zip(cuts, cuts[1:])]
        expected = [percent(b, total) for b in cuts[1:]]
        self.assertEqual(expected, [33, 67, 100])

        self.site.add(DEFAULT_PANEL, script_page(f"""
          const events = [];
          const heard = await E2E.listen("orlix://update-progress",
                                         (e) => events.push(JSON.stringify(e.payload)));
          if (!heard.ok) {{ await E2E.report("listen", heard); return; }}
          const begun = await E2E.invoke("orlix_update_begin",
                                         {{filename: {js(INSTALLER)}, total: {total}}});
          const chunks = [];
          for (const data of {js(pieces)}) chunks.push(await E2E.invoke("orlix_update_chunk", {{data}}));
          const deadline = Date.now() + 20000;
          while (events.length < 3 && Date.now() < deadline) await new Promise(r => setTimeout(r, 20));
          await E2E.report("download", {{begun, chunks, events}});
          const installed = await E2E.invoke("orlix_update_install", {{}});
          await E2E.report("installed", installed);
        """))
        shell = self.start_shell()

        download = self.site.wait_report("download").value
        self.assertTrue(download["begun"]["ok"], download)
        path = download["begun"]["value"]
        self.assertEqual(path, os.path.join(self.session.path("tmp"), "orlix-update", INSTALLER))
        self.assertEqual([c.get("value") for c in download["chunks"]], cuts[1:])
        self.assertEqual(download["events"], [
            f'{{"received":{r},"total":{total},"percent":{p}}}'
            for r, p in zip(cuts[1:], expected)])

        installed = self.site.wait_report("installed")
        answered = installed.request.time
        self.assertEqual(installed.value, {"ok": True, "value": path})

        status = shell.wait_exit(scaled(30))
        left = time.time()
        self.assertEqual(status, 0, shell.stderr_text()[-3000:])
        # About 900 ms after the answer; generous bounds, this is not a timing benchmark.
        self.assertGreater(left - answered, 0.5)
        self.assertLess(left - answered, scaled(10))

        runs = self.recorders.wait_runs(1, prog=INSTALLER)
        self.assertEqual(runs, [(INSTALLER, ["/S", "/UPDATE", "/R"])])
        start = self.recorders.entries()[-1]
        self.assertEqual((start["stdout"], start["stderr"]), ("/dev/null", "/dev/null"))
        with open(path, "rb") as f:
            self.assertEqual(f.read(), program)

    def test_large_pieces_reach_the_file_intact(self):
        # Pieces above the size the bridge reads at once: a plain one (read by a worker and
        # decoded from the body itself), one with line breaks (decoded whole), a padded one.
        rng = random.Random(7)
        blobs = [rng.randbytes(3 << 20), rng.randbytes(1 << 20), rng.randbytes(600001)]
        pieces = [base64.b64encode(blobs[0]).decode(),
                  base64.encodebytes(blobs[1]).decode(),
                  base64.b64encode(blobs[2]).decode()]
        self.assertIn("\n", pieces[1])
        self.assertTrue(pieces[2].endswith("="))
        total = sum(len(b) for b in blobs)
        self.site.add(DEFAULT_PANEL, script_page(f"""
          const begun = await E2E.invoke("orlix_update_begin",
                                         {{filename: "big.AppImage", total: {total}}});
          const chunks = [];
          for (const data of {js(pieces)}) chunks.push(await E2E.invoke("orlix_update_chunk", {{data}}));
          await E2E.report("download", {{begun, chunks}});
        """))
        self.start_shell()
        download = self.site.wait_report("download", timeout=120).value
        self.assertTrue(download["begun"]["ok"], download)
        sizes = [len(blobs[0]), len(blobs[0]) + len(blobs[1]), total]
        self.assertEqual([c.get("value") for c in download["chunks"]], sizes, download["chunks"])
        with open(download["begun"]["value"], "rb") as f:
            self.assertTrue(f.read() == b"".join(blobs))

    def test_closing_the_window_mid_download_keeps_the_partial_file(self):
        piece = bytes(range(256)) * 4
        self.site.add(DEFAULT_PANEL, script_page(f"""
          const begun = await E2E.invoke("orlix_update_begin",
                                         {{filename: "orlix_1.0_amd64.deb", total: 4096}});
          const chunk = await E2E.invoke("orlix_update_chunk",
                                         {{data: {js(base64.b64encode(piece).decode())}}});
          await E2E.report("partial", {{begun, chunk}});
        """))
        shell, window = self.start_with_window()
        partial = self.site.wait_report("partial").value
        self.assertEqual(partial["chunk"], {"ok": True, "value": len(piece)})
        self.assertEqual(self.close_and_wait(shell, window), 0)
        with open(partial["begun"]["value"], "rb") as f:
            self.assertEqual(f.read(), piece)
        self.assertEqual(self.recorders.runs(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
