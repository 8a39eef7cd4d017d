"""What the window answers when a page asks the engine for more: permission requests
(notifications only for a page the access table grants, everything else refused without a
prompt) and spelling with suggestions in the context menu."""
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


SPELL_PAGE = script_page("""
const t = document.getElementById("t");
t.addEventListener("input", () => E2E.report("value", t.value));
t.focus();
await E2E.report("ready", true);
""", body='<textarea id="t" spellcheck="true" style="position:fixed;left:0;top:0;'
          'width:100%;height:100%;font-size:40px;padding:0;border:0;margin:0"></textarea>')


class SpellingTest(ShellTestCase):
    def test_suggestion_from_the_context_menu(self):
        self.site.add(DEFAULT_PANEL, SPELL_PAGE)
        shell, wid = self.start_with_window()
        self.wait_report("ready")
        x11.type_text(self.env, wid, "wrnog ")
        self.site.wait_report("value", count=6)
        shot = self.session.path("logs", "spelling.png")
        x11.screenshot(self.env, wid, shot)
        # The word's first letters, then the menu's first entry: the best suggestion.
        x11.click(self.env, wid, 30, 25, button=3)
        x11.key_here(self.env, "Down", "Return")
        value = self.site.wait_report("value", count=7)[-1].value
        self.assertEqual(value.strip(), "wrong")


if __name__ == "__main__":
    unittest.main(verbosity=2)
