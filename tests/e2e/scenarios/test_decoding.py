"""Argument decoding of the shell's commands, from the panel page through invoke.

A rejected argument names the command and the key; the first failing parameter in decoding
order is the one reported; no command body runs (no recorded program, no download file)."""
import os
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, js, script_page

# (command, args, key the error must name, key it must not name)
REJECTED = [
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": -1}, "total", None),
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": 1.5}, "total", None),
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": "5"}, "total", None),
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": True}, "total", None),
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": 1e21}, "total", None),  # "1e+21"
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": 2 ** 64}, "total", None),
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": [4]}, "total", None),
    ("orlix_update_begin", {"filename": 5, "total": 4}, "filename", None),
    ("orlix_update_begin", {"filename": None, "total": 4}, "filename", None),
    ("orlix_update_begin", {"total": 4}, "filename", None),
    ("orlix_update_begin", {"filename": 5, "total": -1}, "filename", "total"),
    ("tts_speak", {"text": "hello", "rate": "1"}, "rate", None),
    ("tts_speak", {"text": "hello", "rate": True}, "rate", None),
    ("tts_speak", {"text": "hello", "lang": 5}, "lang", None),
    ("tts_speak", {"lang": "en"}, "text", None),
    ("tts_speak", {"text": 5, "rate": "1"}, "text", "rate"),
    ("orlix_update_chunk", {"data": 5}, "data", None),
    ("orlix_update_chunk", {}, "data", None),
]

# (command, args, expected value), run after the rejected ones, in this order.
ACCEPTED = [
    ("tts_stop", {"anything": [1, {"x": None}], "slot": "page"}, None),
    ("tts_stop", [1, 2, 3], None),
    ("tts_stop", "text", None),
    ("tts_stop", None, None),
    ("tts_speak", {"text": "hi", "rate": None, "lang": None}, None),
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": None}, "@download"),
    ("orlix_update_begin", {"filename": "orlix-setup.deb"}, "@download"),
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": 18446744073709549568},
     "@download"),
    ("orlix_update_begin", {"filename": "orlix-setup.deb", "total": 0, "slot": {"path": "/x"}},
     "@download"),
    ("orlix_update_chunk", {"data": "AAAA", "slot": {"path": "/etc/passwd", "received": 9}}, 3),
]


class DecodingTest(ShellTestCase):
    def test_argument_decoding_table(self):
        rejected = [[c, a] for c, a, _, _ in REJECTED]
        accepted = [[c, a] for c, a, _ in ACCEPTED]
        self.site.add(DEFAULT_PANEL, script_page(f"""
          const rejected = await E2E.invokeAll({js(rejected)});
          await E2E.report("rejected", rejected);
          await E2E.gate("accepted");
          await E2E.report("accepted", await E2E.invokeAll({js(accepted)}));"""))
        shell, wid = self.start_with_window()

        results = self.wait_report("rejected", timeout=90)
        # Nothing may have run for the rejected calls; accepted ones come after this report.
        runs_after_rejected = self.recorders.runs()
        download_dir = self.session.path("tmp", "orlix-update")
        files_after_rejected = os.listdir(download_dir) if os.path.isdir(download_dir) else []
        self.site.open_gate("accepted")
        for (command, args, key, not_key), result in zip(REJECTED, results):
            with self.subTest(command=command, args=args):
                self.assertFalse(result["ok"], result)
                self.assertEqual(result.get("type"), "string", result)
                self.assertIn(command, result["error"])
                self.assertIn(key, result["error"])
                if not_key:
                    self.assertNotIn(not_key, result["error"])
        self.assertEqual(files_after_rejected, [], "a rejected begin created a file")

        accepted_results = self.wait_report("accepted", timeout=90)
        download = os.path.join(download_dir, "orlix-setup.deb")
        for (command, args, value), result in zip(ACCEPTED, accepted_results):
            with self.subTest(command=command, args=args):
                expected = download if value == "@download" else value
                self.assertEqual((result["ok"], result.get("value")), (True, expected), result)
        self.assertEqual(runs_after_rejected, [],
                         "a command body ran for a rejected call (recorded programs)")
        with open(download, "rb") as f:
            self.assertEqual(f.read(), b"\0\0\0", "the chunk went elsewhere than the shared record")
        self.assertTrue(shell.running)


if __name__ == "__main__":
    unittest.main(verbosity=2)
