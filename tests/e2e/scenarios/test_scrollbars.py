"""The panel's scrollbars: still ones by default (they take their width from the page, where
overlay ones take none), the user's GTK_OVERLAY_SCROLLING obeyed, and a page's own scrollbar
styling applied over the default."""
import unittest

from harness import DEFAULT_PANEL, ShellTestCase, script_page

LONG_BODY = "<p>" + "line<br>" * 400 + "</p>"
MEASURE = "await E2E.report('gutter', window.innerWidth - document.documentElement.clientWidth);"


class ScrollbarTest(ShellTestCase):
    def gutter(self, env=None, head=""):
        """Width the page's scrollbar takes from the layout, in CSS pixels."""
        self.site.add(DEFAULT_PANEL, script_page(MEASURE, head=head, body=LONG_BODY))
        self.start_shell(env=env)
        return self.wait_report("gutter")

    def test_still_scrollbars_by_default(self):
        self.assertGreater(self.gutter(), 0)

    def test_the_users_overlay_choice_stays(self):
        self.assertEqual(self.gutter(env={"GTK_OVERLAY_SCROLLING": "1"}), 0)

    def test_a_page_styles_its_own_scrollbars(self):
        self.assertEqual(self.gutter(head="<style>::-webkit-scrollbar{width:23px}</style>"), 23)


if __name__ == "__main__":
    unittest.main(verbosity=2)
