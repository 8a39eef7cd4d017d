"""The panel's speech messages through the real shell: the bridge script answers them in the
panel's own window, the speech commands run the recording `which` and `spd-say` first on
PATH, and the recorded argument vectors show what reached the speech program.
"""
import unittest

from harness import APP_HOST, DEFAULT_PANEL, SERVICE_DOMAIN, ShellTestCase, js, script_page

A399 = "a" * 399

# (message members besides "type", the spd-say arguments it must produce); None: no call.
SPEAKS = [
    ({"text": "  " + "a" * 396 + "b" * 104}, ["-r", "0", "-l", "fa", "--", "a" * 396 + "bb"]),
    # The bridge cuts the pair at unit 400 in half; the lone half is spoken as U+FFFD.
    ({"text": A399 + "\U0001F600tail", "lang": "en_US"},
     ["-r", "0", "-l", "en", "--", A399 + "\ufffd"]),
    ({"text": "rate two", "rate": 2}, ["-r", "100", "-l", "fa", "--", "rate two"]),
    ({"text": "rate two and a half", "rate": 2.5},
     ["-r", "0", "-l", "fa", "--", "rate two and a half"]),
    ({"text": "rate zero", "rate": 0}, ["-r", "0", "-l", "fa", "--", "rate zero"]),
    ({"text": "rate minus one", "rate": -1}, ["-r", "0", "-l", "fa", "--", "rate minus one"]),
    ({"text": "rate as text", "rate": "1"}, ["-r", "0", "-l", "fa", "--", "rate as text"]),
    ({"text": "rate half", "rate": 0.5}, ["-r", "-50", "-l", "fa", "--", "rate half"]),
    ({"text": "rate seven eighths", "rate": 0.875},
     ["-r", "-13", "-l", "fa", "--", "rate seven eighths"]),
    ({"text": "lang null", "lang": None}, ["-r", "0", "-l", "fa", "--", "lang null"]),
    ({"text": "lang number", "lang": 7}, ["-r", "0", "-l", "fa", "--", "lang number"]),
    ({"text": "lang empty", "lang": ""}, ["-r", "0", "-l", "", "--", "lang empty"]),
    ({"text": "lang hyphen first", "lang": "-x"}, ["-r", "0", "-l", "", "--", "lang hyphen first"]),
    ({"text": "lang capitals", "lang": "FA-ir"}, ["-r", "0", "-l", "FA", "--", "lang capitals"]),
    ({"text": "-5 degrees"}, ["-r", "0", "-l", "fa", "--", "-5 degrees"]),
    ({"text": "it's \"one\"\nargument $(x)"},
     ["-r", "0", "-l", "fa", "--", "it's \"one\"\nargument $(x)"]),
    ({"text": " \n\t\u3000 "}, None),
    ({"text": 42}, None),
]

# Messages that the bridge must ignore.
IGNORED = ["orlix.tts.speak", {"type": "ORLIX.TTS.SPEAK", "text": "ignored upper case"},
           {"type": "Orlix.tts.speak", "text": "ignored capital"},
           {"type": "orlix.tts.pong", "ours": True},
           {"type": "orlix.tts.speak ", "text": "ignored trailing space"}, None]

# Frames inside the panel that ping their parent (the panel's window): (name, address, trusted).
# Their hosts are among those of the test certificate.
FRAMES = [
    ("subdomain", f"https://other.{SERVICE_DOMAIN}/frame", True),
    ("look-alike", f"https://evil-{SERVICE_DOMAIN}/frame", False),
    ("suffix", f"https://{SERVICE_DOMAIN}.evil.test/frame", False),
]

PROTOCOL_PAGE = """
  const pongs = [];
  window.addEventListener("message", (e) => {
    if (e.data && e.data.type === "orlix.tts.pong" && !e.data.ours) pongs.push(e.origin);
  });
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  // The panel posts to its parent; in the standalone window that is its own window.
  const post = (message) => window.parent.postMessage(message, "*");
  async function pongCount(n, ms) {
    const end = Date.now() + ms;
    while (pongs.length < n && Date.now() < end) await sleep(20);
    await sleep(300);  // a second pong, were there two listeners, would be here by now
    return pongs.length;
  }
  const report = { top: window.parent === window };

  post({type: "orlix.tts.stop"});  // before any probe: does nothing
  await sleep(300);
  post({type: "orlix.tts.ping"});
  post({type: "orlix.tts.speak", text: "dropped while probing"});
  report.first = await pongCount(1, %(wait)d);
  if (report.first) {
    post({type: "orlix.tts.ping"});
    report.second = await pongCount(2, 20000);
  }
  for (const members of %(speaks)s) post(Object.assign({type: "orlix.tts.speak"}, members));
  for (const message of %(ignored)s) post(message);
  await sleep(200);
  post({type: "orlix.tts.stop"});
  for (const address of %(frames)s) {
    const frame = document.createElement("iframe");
    frame.src = address;
    document.body.appendChild(frame);
  }
  report.pongOrigins = pongs;
  report.info = E2E.info();
  await E2E.report("panel", report);
"""

FRAME_PAGE = """
  let pong = null;
  window.addEventListener("message", (e) => {
    if (e.data && e.data.type === "orlix.tts.pong") pong = e.origin;
  });
  parent.postMessage({type: "orlix.tts.ping"}, "*");
  parent.postMessage({type: "orlix.tts.speak", text: "from a frame " + %(name)s}, "*");
  parent.postMessage({type: "orlix.tts.stop"}, "*");
  await new Promise((r) => setTimeout(r, 1500));
  await E2E.report("frame-" + %(name)s, {pong, origin: self.origin});
"""


def protocol_page(wait_ms=20000):
    return script_page(PROTOCOL_PAGE % {
        "wait": wait_ms,
        "speaks": js([members for members, _ in SPEAKS]),
        "ignored": js(IGNORED),
        "frames": js([address for _, address, _ in FRAMES]),
    })


class SpeechBridgeTest(ShellTestCase):
    def speech_runs(self):
        return [argv for prog, argv in self.recorders.runs("spd-say") if argv[:1] == ["-r"]]

    def test_protocol_with_a_speech_program(self):
        self.site.add(DEFAULT_PANEL, protocol_page())
        for name, address, _ in FRAMES:
            self.site.add(address, script_page(FRAME_PAGE % {"name": js(name)}))
        self.start_with_window()
        panel = self.wait_report("panel", timeout=90)
        self.assertTrue(panel["top"] and panel["info"]["marker"], panel)
        self.assertEqual(panel["first"], 1, "one pong for the first ping")
        self.assertEqual(panel["second"], 2, "one pong for the second ping")
        self.assertEqual(panel["pongOrigins"], [f"https://{APP_HOST}"] * 2)
        for name, _, trusted in FRAMES:
            with self.subTest(frame=name):
                frame = self.wait_report(f"frame-{name}", timeout=60)
                self.assertEqual(frame["pong"], panel["pongOrigins"][0] if trusted else None,
                                 frame)

        expected = [argv for _, argv in SPEAKS if argv is not None]
        subdomain_speech = ["-r", "0", "-l", "fa", "--", "from a frame subdomain"]
        expected.append(subdomain_speech)
        # The probe of tts_available, three runs for each speech, two for each trusted stop.
        runs = self.recorders.wait_runs(1 + 3 * len(expected) + 2 * 2, timeout=60)
        # Calls run one after another, but a speech process that the shell does not wait for
        # may record its start after the next call's probe: compare speeches as a set.
        self.assertEqual(sorted(self.speech_runs()), sorted(expected))
        cancels = [argv for prog, argv in runs if prog == "spd-say" and argv == ["-C"]]
        probes = [argv for prog, argv in runs if prog == "which"]
        # Speeches and the two trusted stops (the panel's and the subdomain frame's) cancel.
        self.assertEqual(len(cancels), len(expected) + 2, runs)
        # tts_available probes once; every speak and stop probes again.
        self.assertEqual(len(probes), 1 + len(expected) + 2, runs)
        self.assertTrue(all(argv == ["spd-say"] for argv in probes), probes)
        self.assertEqual(runs[0], ("which", ["spd-say"]), "the early stop started something")
        spoken = " ".join(argv[-1] for argv in self.speech_runs())
        for text in ("dropped while probing", "ignored", "look-alike", "suffix"):
            self.assertNotIn(text, spoken)

    def test_no_speech_program_means_no_pong(self):
        self.recorders.remove("spd-say")
        self.site.add(DEFAULT_PANEL, protocol_page(wait_ms=2000))
        self.start_with_window()
        panel = self.wait_report("panel", timeout=90)
        self.assertTrue(panel["info"]["marker"], panel)
        self.assertEqual(panel["first"], 0)
        self.assertEqual(panel["pongOrigins"], [])
        # tts_available's probe, and nothing after it: the settled "no" is final.
        self.assertEqual(self.recorders.runs(), [("which", ["spd-say"])])

    def test_refused_origin_gets_no_pong_and_starts_nothing(self):
        http_panel = f"http://{APP_HOST}/app/writing?standalone=1"
        self.site.add(DEFAULT_PANEL, script_page(f"location.href = {js(http_panel)};"))
        self.site.add(http_panel, protocol_page(wait_ms=2000))
        self.start_with_window()
        panel = self.wait_report("panel", timeout=90)
        self.assertEqual(panel["info"]["href"], http_panel)
        self.assertTrue(panel["info"]["marker"], "the bridge runs there too")
        self.assertEqual(panel["first"], 0)
        self.assertEqual(self.recorders.runs(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
