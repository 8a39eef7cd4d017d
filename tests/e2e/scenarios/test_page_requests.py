"""What the window answers when a page asks the engine for more: permission requests
(notifications only for a page the access table grants, everything else refused without a
prompt) and spelling with suggestions in the context menu."""
import os
import re
import subprocess
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, script_page, x11

# Asked on the user's click (the engine refuses a notification prompt without one).
ASK = """
const clicked = new Promise((resolve) =>
  document.getElementById("l").addEventListener("click", resolve));
await E2E.report("ready-" + KEY, true);
await clicked;
const answers = {};
answers.notification = await Notification.requestPermission();
answers.geolocation = await new Promise((resolve) => {
  const timer = setTimeout(() => resolve("no answer"), 10000);
  navigator.geolocation.getCurrentPosition(() => { clearTimeout(timer); resolve("allowed"); },
                                           (e) => { clearTimeout(timer); resolve(e.code); });
});
answers.media = await (navigator.mediaDevices
    ? navigator.mediaDevices.getUserMedia({audio: true}).then(() => "allowed",
                                                              (e) => e.name)
    : Promise.resolve("absent"));
await E2E.report(KEY, answers);
"""


AREA = '<div id="l" style="position:fixed;inset:0"></div>'


class PermissionsTest(ShellTestCase):
    def test_requests(self):
        foreign = "https://example.com/asks"
        self.site.add(DEFAULT_PANEL, script_page(
            ASK.replace("KEY", '"panel"') + f"location.href = {foreign!r};", body=AREA))
        self.site.add(foreign, script_page(
            ASK.replace("KEY", '"foreign"'), body=AREA))
        shell, wid = self.start_with_window()
        cases = [("panel", "granted"), ("foreign", "denied")]
        for key, notification in cases:
            with self.subTest(page=key):
                self.wait_report("ready-" + key)
                x11.click(self.env, wid)
                answers = self.wait_report(key)
                self.assertEqual(answers["notification"], notification)
                self.assertEqual(answers["geolocation"], 1)  # PERMISSION_DENIED
                self.assertNotEqual(answers["media"], "allowed")
        self.assertEqual(shell.windows(), [wid])  # no prompt
        self.assertTrue(shell.running)


def spell_page(direction):
    return script_page("""
const t = document.getElementById("t");
t.addEventListener("input", () => E2E.report("value", t.value));
t.focus();
await E2E.report("ready", true);
""", body=f'<textarea id="t" dir="{direction}" spellcheck="true" style="position:fixed;left:0;'
          'top:0;width:100%;height:100%;font-size:40px;padding:0;border:0;margin:0">'
          '</textarea>')


def red_pixels(env, path, height):
    """Pixels of the spelling underline's red in the top `height` rows of a screenshot."""
    out = subprocess.run(["convert", path, "-crop", f"100%x{height}+0+0", "-format", "%c",
                          "histogram:info:-"], env=env, capture_output=True, text=True,
                         check=True, timeout=60).stdout
    count = 0
    for line in out.splitlines():
        m = re.match(r"\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
        if m and int(m[2]) > 180 and int(m[3]) < 90 and int(m[4]) < 90:
            count += int(m[1])
    return count


class SpellingTest(ShellTestCase):
    # Under the sanitizer build, keystrokes typed into the spell-checked text area arrive only
    # in part (the page saw 1 of 6 inputs in 240 s); the plain build runs this test.
    @unittest.skipIf(os.environ.get("ORLIX_E2E_SANITIZED") == "1",
                     "typing into a spell-checked text area is unreliable under the sanitizer build")
    def test_underline_and_suggestion(self):
        # (typed, the text's direction, the word after taking the first suggestion from the
        #  context menu; None: the dictionary offers none to test with)
        cases = [("wrnog ", "ltr", "wrong"), ("كتابخانهي ", "rtl", None),
                 ("good words ", "ltr", "")]
        for typed, direction, expected in cases:
            with self.subTest(typed=typed):
                self.fresh_session()
                self.site.add(DEFAULT_PANEL, spell_page(direction))
                shell, wid = self.start_with_window()
                self.wait_report("ready")
                x11.type_text(self.env, wid, typed)
                self.site.wait_report("value", count=len(typed))
                shot = self.session.path("logs", f"spelling-{direction}.png")
                x11.screenshot(self.env, wid, shot)
                underlined = red_pixels(self.env, shot, 60)
                if expected == "":  # spelled right: no underline
                    self.assertEqual(underlined, 0)
                    continue
                self.assertGreater(underlined, 20)
                if expected is None:
                    continue
                # On the word's first letters, then the menu's first entry: the best suggestion.
                width = x11.size(self.env, wid)[0]
                x11.click(self.env, wid, 30 if direction == "ltr" else width - 30, 25, button=3)
                x11.key_here(self.env, "Down", "Return")
                value = self.site.wait_report("value", count=len(typed) + 1)[-1].value
                self.assertEqual(value.strip(), expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
