"""The web-view profile: kept under the XDG directories named after the application, and what
a page stores in one run is there in the next."""
import os
import unittest

from harness import APP_HOST, DEFAULT_PANEL, ShellTestCase, script_page, wait_for

STORE = script_page("""
  const before = {cookie: document.cookie, stored: localStorage.getItem("kept")};
  document.cookie = "kept=cookie-1; Max-Age=31536000; Path=/; Secure";
  localStorage.setItem("kept", "storage-1");
  // The server sets one too, on a request of its own.
  await fetch("/set-cookie");
  await E2E.report("stored", {before, after: document.cookie});""")

READ = script_page("""
  await E2E.report("read", {cookie: document.cookie, stored: localStorage.getItem("kept")});""")


def files_holding(directory, text):
    """Files under directory whose bytes hold text (UTF-8 or UTF-16, as SQLite keeps it)."""
    needles = (text.encode("utf-8"), text.encode("utf-16-le"))
    found = []
    for root, _, names in os.walk(directory):
        for name in names:
            try:
                with open(os.path.join(root, name), "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if any(n in data for n in needles):
                found.append(os.path.join(root, name))
    return found


class ProfileTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.site.add(DEFAULT_PANEL, STORE)
        self.site.add(f"https://{APP_HOST}/set-cookie", "ok", content_type="text/plain",
                      headers={"Set-Cookie": "server=cookie-2; Max-Age=31536000; Path=/; "
                                             "Secure; HttpOnly"})

    def store_and_close(self, wait_for_disk):
        shell, wid = self.start_with_window()
        stored = self.wait_report("stored")
        self.assertEqual(stored["before"], {"cookie": "", "stored": None})
        self.assertIn("kept=cookie-1", stored["after"])
        data_dir, _ = self.session.profile_dirs()
        if wait_for_disk:
            wait_for(lambda: files_holding(data_dir, "storage-1"), 60,
                     "the local storage value to reach the profile on disk")
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def restart_and_read(self):
        self.site.add(DEFAULT_PANEL, READ)
        shell, wid = self.start_with_window()
        read = self.wait_report("read")
        self.assertEqual(self.close_and_wait(shell, wid), 0)
        return read

    def test_cookies_and_storage_survive_a_restart(self):
        self.store_and_close(wait_for_disk=True)
        data_dir, cache_dir = self.session.profile_dirs()
        with self.subTest("profile location"):
            self.assertTrue(files_holding(data_dir, "storage-1"))
            self.assertFalse(os.path.exists(os.path.join(self.session.path("home"), ".local")),
                             "profile data under $HOME instead of $XDG_DATA_HOME")
        read = self.restart_and_read()
        with self.subTest("cookie set by the page"):
            self.assertIn("kept=cookie-1", read["cookie"])
        with self.subTest("cookie set by the server"):
            panel = [r for r in self.site.requests
                     if r.path == "/app/writing" and r.scheme == "https"][-1]
            self.assertIn("server=cookie-2", panel.headers.get("Cookie", ""))
        with self.subTest("local storage"):
            self.assertEqual(read["stored"], "storage-1")

    def test_data_written_just_before_a_close_is_kept(self):
        # A user who closes the window right after the page saved something (a draft) must
        # find it in the next run: the normal exit has to let the profile be written out.
        self.store_and_close(wait_for_disk=False)
        read = self.restart_and_read()
        with self.subTest("cookie"):
            self.assertIn("kept=cookie-1", read["cookie"])
        with self.subTest("local storage"):
            self.assertEqual(read["stored"], "storage-1")


if __name__ == "__main__":
    unittest.main(verbosity=2)
