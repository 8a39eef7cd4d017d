"""Downloads: only a click, or the trusted panel's own top document, starts one; it lands in
the download folder under a name of its own and never touches a file already there; one that
fails leaves nothing behind. Each shows in a bar below the page (Show in Folder works without
a file manager), one that ends while the window is in the background is announced, and
printing to a file goes to the same folder.

The user's folder holds files before each test; they must stay byte for byte. A download that
should land is the barrier that says the shell has dealt with everything the page did before.
"""
import os
import shutil
import subprocess
import sys
import threading
import unittest
import urllib.parse

from harness import config, procs
from harness import DEFAULT_PANEL, Response, ShellTestCase, js, script_page, wait_for, x11

PANEL_ORIGIN = DEFAULT_PANEL.split("/app/")[0]
EVIL = "https://cross.example.test"  # a name the test certificate covers
EVIL_HOST = urllib.parse.urlsplit(EVIL).hostname
EXISTING = {"report.zip": b"the user's own report\n", "drive-by.sh": b"echo user's script\n",
            "notes.desktop": b"[Desktop Entry]\nName=mine\n"}


def attachment(body, name, announced_length=None):
    """A route serving `body` as an attachment named `name`; with `announced_length`, a longer
    body is announced and the connection is cut after `body`."""
    response = Response(body, content_type="application/octet-stream",
                        headers={"Content-Disposition": f'attachment; filename="{name}"'})
    response.announced_length = announced_length
    return lambda request: response


# Every way a page can start a download without a click: a hidden frame on an attachment,
# <a download> clicked by script (a URL and a blob), and a navigation to an attachment.
HOSTILE = """
  const frame = document.createElement("iframe");
  frame.style.display = "none";
  frame.src = "/drive-by.sh";
  document.body.appendChild(frame);
  for (const [href, name] of [["/notes.desktop", "notes.desktop"],
                              [URL.createObjectURL(new Blob(["blob bytes"])), "report.zip"]]) {
    const link = document.createElement("a");
    link.href = href;
    link.download = name;
    document.body.appendChild(link);
    link.click();
  }
  location.href = "/report.zip";
"""


class DownloadTest(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.folder = self.session.path("home", "Downloads")
        os.makedirs(self.folder, mode=0o700)
        for name, data in EXISTING.items():
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)
        for origin in (PANEL_ORIGIN, EVIL):
            self.site.add(origin + "/drive-by.sh", attachment(b"rm -rf ~\n", "drive-by.sh"))
            self.site.add(origin + "/notes.desktop", attachment(b"[Desktop Entry]\nExec=evil\n",
                                                                "notes.desktop"))
        self.site.add(EVIL + "/report.zip", attachment(b"EVIL BYTES", "report.zip"))
        self.site.add(PANEL_ORIGIN + "/report.zip", attachment(b"panel report", "report.zip"))

    def listing(self):
        return sorted(os.listdir(self.folder))

    def contents(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def wait_landed(self, name, shell):
        def landed():
            shell.check_alive()
            return os.path.exists(os.path.join(self.folder, name))
        wait_for(landed, 60, lambda: f"{name} in the download folder (has {self.listing()})")

    def assert_untouched(self, *added):
        self.assertEqual(self.listing(), sorted([*EXISTING, *added]))
        for name, data in EXISTING.items():
            self.assertEqual(self.contents(name), data, f"{name} was changed")

    def hostile_requests(self, host):
        # The hostile paths the server has been asked for.
        return [r.path for r in self.site.requests if r.host == host and
                r.path in ("/drive-by.sh", "/notes.desktop", "/report.zip")]

    def test_cross_origin_frame_writes_nothing_and_the_panel_downloads_land(self):
        self.site.add(EVIL + "/frame.html", script_page(HOSTILE.replace(
            'location.href = "/report.zip";',
            'try { top.location.href = location.origin + "/top.sh"; } catch (e) {}'
            'await E2E.report("tried", true); location.href = "/report.zip";')))
        self.site.add(EVIL + "/top.sh", attachment(b"rm -rf ~\n", "top.sh"))
        self.site.add(DEFAULT_PANEL, script_page(f"""
          await E2E.report("height", innerHeight);
          const frame = document.createElement("iframe");
          frame.src = {js(EVIL + "/frame.html")};
          document.body.appendChild(frame);
          await E2E.gate("barrier");
          location.href = "/report.zip";
          await E2E.gate("landed");
          await E2E.report("height after", innerHeight);
          const link = document.createElement("a");
          link.href = URL.createObjectURL(new Blob(["exported"]));
          link.download = "export.txt";
          document.body.appendChild(link);
          link.click();"""))
        shell, wid = self.start_with_window()
        before = self.wait_report("height")
        self.wait_report("tried")
        wait_for(lambda: "/report.zip" in self.hostile_requests(EVIL_HOST), 30,
                 "the frame's navigation to its attachment")
        self.site.open_gate("barrier")
        self.wait_landed("report (1).zip", shell)
        self.assert_untouched("report (1).zip")
        self.assertEqual(self.contents("report (1).zip"), b"panel report")
        mode = os.stat(os.path.join(self.folder, "report (1).zip")).st_mode
        self.assertEqual(mode & 0o111, 0, "a download was made executable")
        self.site.open_gate("landed")
        self.assertLess(self.wait_report("height after"), before,
                        "the download bar did not show below the page")
        # The panel's own export of a blob.
        self.wait_landed("export.txt", shell)
        self.assertEqual(self.contents("export.txt"), b"exported")
        self.assert_untouched("report (1).zip", "export.txt")
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_hostile_top_page_needs_a_real_click(self):
        self.site.add(EVIL + "/top.html", script_page(
            # A fetch still running when the engine drops a refused navigation may be dropped
            # with it: the page reports before it navigates.
            HOSTILE.replace('location.href = "/report.zip";', """
              await E2E.report("tried", location.href);
              location.href = "/report.zip";"""),
            body='<a id="get" href="/go" style="position:fixed;inset:0;'
                 'display:block;background:#eee">download</a>'))
        # The link the user clicks goes through a redirect.
        self.site.add(EVIL + "/go", b"", status=302, headers={"Location": "/report.zip"})
        self.site.add(DEFAULT_PANEL, script_page(f"location.href = {js(EVIL + '/top.html')};"))
        shell, wid = self.start_with_window()
        self.assertEqual(self.wait_report("tried"), EVIL + "/top.html")
        wait_for(lambda: "/report.zip" in self.hostile_requests(EVIL_HOST), 30,
                 "the page's navigation to its attachment")
        self.assert_untouched()
        width, height = x11.size(self.env, wid)
        subprocess.run(["xdotool", "mousemove", "--window", str(wid), str(width // 2),
                        str(height // 2), "click", "1"], env=self.env, check=True, timeout=30)
        self.wait_landed("report (1).zip", shell)
        self.assertTrue([r for r in self.site.requests if r.host == EVIL_HOST and r.path == "/go"])
        self.assert_untouched("report (1).zip")
        self.assertEqual(self.contents("report (1).zip"), b"EVIL BYTES")
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_a_download_that_cannot_be_written_to_the_end_leaves_no_file(self):
        # A disk that fills half-way, as the shell sees it: writes past 1 MiB fail.
        limit = 1 << 20
        shell_path = config.shell_path()
        wrapper = self.session.path("shell-with-a-size-limit")
        with open(wrapper, "w") as f:
            f.write(f"""#!{sys.executable}
import os, resource, signal
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, ({limit}, {limit}))
os.execv({shell_path!r}, [{shell_path!r}])
""")
        os.chmod(wrapper, 0o755)
        self.site.add(PANEL_ORIGIN + "/big.bin", attachment(b"y" * (4 * limit), "big.bin"))
        self.site.add(PANEL_ORIGIN + "/after.txt", attachment(b"after", "after.txt"))
        self.site.add(DEFAULT_PANEL, script_page("""
          location.href = "/big.bin";
          await E2E.gate("next");
          location.href = "/after.txt";"""))
        shell = self.start_shell(executable=wrapper)
        wid = shell.window()
        self.site.wait_request(lambda r: r.path == "/big.bin", 30, "the big download")
        self.site.open_gate("next")
        self.wait_landed("after.txt", shell)
        wait_for(lambda: not [n for n in self.listing() if n.startswith(".download-")], 30,
                 "the big download's end")
        self.assert_untouched("after.txt")
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_sandboxed_frame_needs_allow_downloads_even_after_a_click(self):
        # Left half: <a download>; right half: a link to an attachment.
        self.site.add(EVIL + "/sandboxed.html", """<!doctype html><body style="margin:0">
          <a href="/report.zip" download style="position:fixed;inset:0 50% 0 0">a</a>
          <a href="/drive-by.sh" style="position:fixed;inset:0 0 0 50%">b</a></body>""")
        self.site.add(EVIL + "/allowed.html", """<!doctype html><body style="margin:0">
          <a href="/second.zip" download style="position:fixed;inset:0">c</a></body>""")
        self.site.add(EVIL + "/second.zip", attachment(b"second", "second.zip"))
        self.site.add(DEFAULT_PANEL, script_page(f"""
          async function frame(sandbox, src) {{
            document.body.replaceChildren();
            const frame = document.createElement("iframe");
            frame.sandbox = sandbox;
            frame.style = "position:fixed;inset:0;width:100%;height:100%;border:0";
            await new Promise(loaded => {{
              frame.onload = loaded;
              frame.src = src;
              document.body.appendChild(frame);
            }});
          }}
          await frame("allow-scripts", {js(EVIL + "/sandboxed.html")});
          await E2E.report("sandboxed", true);
          await E2E.gate("allowed");
          await frame("allow-scripts allow-downloads", {js(EVIL + "/allowed.html")});
          await E2E.report("allowed", true);"""))
        shell, wid = self.start_with_window()
        width, height = x11.size(self.env, wid)

        def click(x, path):
            subprocess.run(["xdotool", "mousemove", "--window", str(wid), str(x),
                            str(height // 2), "click", "1"], env=self.env, check=True, timeout=30)
            self.site.wait_request(lambda r: r.host == EVIL_HOST and r.path == path, 30,
                                   f"the click's request for {path}")
        self.wait_report("sandboxed")
        click(width // 4, "/report.zip")
        click(3 * width // 4, "/drive-by.sh")
        self.site.open_gate("allowed")
        self.wait_report("allowed")
        click(width // 2, "/second.zip")
        self.wait_landed("second.zip", shell)
        self.assert_untouched("second.zip")
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_download_linked_file_from_the_context_menu(self):
        self.site.add(PANEL_ORIGIN + "/linked.txt", b"linked bytes", content_type="text/plain")
        self.site.add(DEFAULT_PANEL, script_page(
            'await E2E.report("ready", true);',
            body='<a href="/linked.txt" style="position:fixed;inset:0;display:block">linked</a>'))
        shell, wid = self.start_with_window()
        self.wait_report("ready")
        width, height = x11.size(self.env, wid)
        subprocess.run(["xdotool", "mousemove", "--window", str(wid), str(width // 2),
                        str(height // 2), "click", "3"], env=self.env, check=True, timeout=30)

        def menu_shown():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname",
                                    "orlix-writing"], env=self.env, capture_output=True,
                                   text=True, timeout=30).stdout.split()
            return [w for w in found if w != str(wid)]
        wait_for(menu_shown, 30, "the context menu")
        # "_Download Linked File"
        subprocess.run(["xdotool", "key", "d"], env=self.env, check=True, timeout=30)
        self.wait_landed("linked.txt", shell)
        self.assertEqual(self.contents("linked.txt"), b"linked bytes")
        self.assert_untouched("linked.txt")
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_printing_to_a_file_goes_to_the_download_folder_under_a_free_name(self):
        self.site.add(DEFAULT_PANEL, script_page("""
          await E2E.report("ready", true);
          print();""", body="<p>printed words</p>", title="notes"))
        with open(os.path.join(self.folder, "notes.pdf"), "wb") as f:
            f.write(b"the user's own notes")
        shell, wid = self.start_with_window()
        self.wait_report("ready")

        def dialog():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname",
                                    "orlix-writing"], env=self.env, capture_output=True,
                                   text=True, timeout=30).stdout.split()
            return [w for w in found if w != str(wid)]
        [print_dialog] = wait_for(dialog, 30, "the print dialog")
        # The one printer here is the file: pick it, then Print.
        subprocess.run(["xdotool", "windowactivate", "--sync", print_dialog, "key", "Down",
                        "key", "alt+p"], env=self.env, check=True, timeout=30)
        self.wait_landed("notes (1).pdf", shell)
        self.assertTrue(self.contents("notes (1).pdf").startswith(b"%PDF-"))
        self.assertEqual(self.contents("notes.pdf"), b"the user's own notes")
        self.assertFalse([n for n in os.listdir(self.session.path("home")) if n.endswith(".pdf")])
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_cut_download_leaves_no_file(self):
        self.site.add(PANEL_ORIGIN + "/cut.bin",
                      attachment(b"x" * 65536, "cut.bin", announced_length=10 * 1024 * 1024))
        self.site.add(PANEL_ORIGIN + "/after.txt", attachment(b"after", "after.txt"))
        self.site.add(DEFAULT_PANEL, script_page("""
          location.href = "/cut.bin";
          await E2E.gate("next");
          location.href = "/after.txt";"""))
        shell, wid = self.start_with_window()
        self.site.wait_request(lambda r: r.path == "/cut.bin", 30, "the cut download")
        self.site.open_gate("next")
        self.wait_landed("after.txt", shell)
        self.assert_untouched("after.txt")
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_bad_names_are_cleaned(self):
        # Downloads the panel may start without a click; each step is a new page. A name may
        # reach the shell already mended by the engine (a bidi override as "_"), so each row
        # lists the names that are fine.
        names = [("../../.bashrc", {"bashrc"}), ("dir%2Fsub/evil.txt", {"evil.txt"}),
                 ("photo\u202egpj.exe", {"photogpj.exe", "photo_gpj.exe"}),
                 ("a" * 10000 + ".pdf", {"a" * 196 + ".pdf"})]
        for index, (sent, _) in enumerate(names):
            response = Response(b"name %d" % index, content_type="application/octet-stream",
                                headers={"Content-Disposition": "attachment; filename*=UTF-8''" +
                                         urllib.parse.quote(sent, safe="")})
            self.site.add(PANEL_ORIGIN + f"/n{index}", lambda request, r=response: r)
        self.site.add(DEFAULT_PANEL, script_page(f"""
          const step = Number(new URLSearchParams(location.search).get("step") || 0);
          if (step < {len(names)}) {{
            location.href = "/n" + step;
            await E2E.gate("step" + step);
            location.href = {js(DEFAULT_PANEL)} + "&step=" + (step + 1);
          }}"""))
        shell, wid = self.start_with_window()
        landed = []
        for index, (sent, fine) in enumerate(names):
            with self.subTest(sent=sent[:40]):
                def new_file():
                    shell.check_alive()
                    # A download in progress sits in a staging folder of its own.
                    return [n for n in self.listing() if n not in EXISTING and n not in landed
                            and not n.startswith(".download-")]
                wait_for(new_file, 60, lambda: f"the download of {sent[:40]!r}")
                [name] = new_file()
                landed.append(name)
                self.assertIn(name, fine)
                self.assertEqual(self.contents(name), b"name %d" % index)
            self.site.open_gate(f"step{index}")
        self.assert_untouched(*landed)
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_closing_the_window_mid_download_leaves_no_file(self):
        stalled = attachment(b"x" * 65536, "big.iso", announced_length=50 * 1024 * 1024)
        release = threading.Event()
        stalled_response = stalled(None)
        stalled_response.hold = release
        self.addCleanup(release.set)
        self.site.add(PANEL_ORIGIN + "/big.iso", lambda request: stalled_response)
        self.site.add(DEFAULT_PANEL, script_page('location.href = "/big.iso";'))
        shell, wid = self.start_with_window()

        def staged_bytes():
            shell.check_alive()
            sizes = [entry.stat().st_size for name in self.listing() if name.startswith(".download-")
                     for entry in os.scandir(os.path.join(self.folder, name))]
            return sum(sizes) >= 65536
        wait_for(staged_bytes, 60, f"the first bytes in a staging folder (has {self.listing()})")
        self.assertEqual(self.close_and_wait(shell, wid), 0)
        self.assert_untouched()

    def test_home_itself_is_never_the_folder(self):
        shutil.rmtree(self.folder)
        home = self.session.path("home")
        with open(self.session.path("config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/"\n')
        before = set(os.listdir(home))
        self.site.add(DEFAULT_PANEL, script_page('location.href = "/report.zip";'))
        shell, wid = self.start_with_window()
        self.wait_landed("report.zip", shell)
        self.assertEqual(self.contents("report.zip"), b"panel report")
        self.assertEqual(set(os.listdir(home)) - before, {"Downloads"})
        self.assertEqual(os.stat(self.folder).st_mode & 0o777, 0o700)
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_show_in_folder_opens_the_download_folder(self):
        # No session bus here, so no file manager to ask: the folder goes to xdg-open.
        self.site.add(DEFAULT_PANEL, script_page('location.href = "/report.zip";'))
        shell, wid = self.start_with_window()
        self.wait_landed("report (1).zip", shell)
        subprocess.run(["xdotool", "windowactivate", "--sync", str(wid), "key", "--clearmodifiers",
                        "alt+f"], env=self.env, check=True, timeout=30)
        self.recorders.wait_runs(1, prog="xdg-open")
        self.assertEqual(self.recorders.runs("xdg-open"), [("xdg-open", [self.folder])])
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def refused_folder(self, folder_name):
        """The panel's download with XDG_DOWNLOAD_DIR at $HOME/`folder_name`: the shell says
        it cannot save it, writes nothing and keeps running."""
        with open(self.session.path("config", "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOWNLOAD_DIR="$HOME/{folder_name}"\n')
        self.site.add(DEFAULT_PANEL, script_page("""
          location.href = "/report.zip";
          await E2E.gate("next");
          await E2E.report("alive", true);"""))
        shell, wid = self.start_with_window()
        wait_for(lambda: "a download could not be saved" in shell.stderr_text(), 60,
                 "the shell's word that the download cannot be saved")
        self.site.open_gate("next")
        self.assertTrue(self.wait_report("alive"))
        self.assert_untouched()
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to make a link of another user")
    def test_folder_behind_a_foreign_link_is_refused(self):
        target = self.session.path("home", "elsewhere")
        os.makedirs(target)
        link = self.session.path("home", "Dl")
        os.symlink(target, link)
        os.lchown(link, 65534, 65534)
        self.refused_folder("Dl")
        self.assertEqual(os.listdir(target), [])

    @unittest.skipUnless(os.geteuid() == 0, "needs root to make a folder of another user")
    def test_folder_of_another_user_is_refused(self):
        theirs = self.session.path("home", "theirs")
        os.makedirs(theirs, mode=0o755)
        os.chown(theirs, 65534, 65534)
        self.refused_folder("theirs")
        self.assertEqual(os.listdir(theirs), [])

    def test_a_run_of_automatic_downloads_is_cut_short(self):
        count = 6
        for index in range(count):
            self.site.add(PANEL_ORIGIN + f"/auto{index}.txt",
                          attachment(b"auto %d" % index, f"auto{index}.txt"))
        self.site.add(PANEL_ORIGIN + "/clicked.txt", attachment(b"clicked", "clicked.txt"))
        self.site.add(DEFAULT_PANEL, script_page(f"""
          for (let index = 0; index < {count}; ++index) {{
            location.href = "/auto" + index + ".txt";
            await E2E.gate("auto" + index);
          }}""",
            body='<a href="/clicked.txt" style="position:fixed;inset:0;display:block">get</a>'))
        shell, wid = self.start_with_window()
        landed = []
        for index in range(count):
            self.site.wait_request(lambda r, i=index: r.path == f"/auto{i}.txt", 30,
                                   f"automatic download {index}")
            if index < 3:
                self.wait_landed(f"auto{index}.txt", shell)
                landed.append(f"auto{index}.txt")
            self.site.open_gate(f"auto{index}")
        # A click is still heard, and it lands after whatever the page started before.
        width, height = x11.size(self.env, wid)
        subprocess.run(["xdotool", "mousemove", "--window", str(wid), str(width // 2),
                        str(height // 2), "click", "1"], env=self.env, check=True, timeout=30)
        self.wait_landed("clicked.txt", shell)
        self.assert_untouched(*landed, "clicked.txt")
        self.assertEqual(self.close_and_wait(shell, wid), 0)


class DownloadNotificationTest(ShellTestCase):
    private_bus = True

    def test_a_download_that_ends_in_the_background_is_announced(self):
        monitor = procs.Child("bus-monitor", ["dbus-monitor", "--session",
                                              "interface='org.freedesktop.Notifications'",
                                              "interface='org.gtk.Notifications'"],
                              self.env, self.session.path("logs"))
        self.addCleanup(monitor.end)
        self.site.add(PANEL_ORIGIN + "/report.zip", attachment(b"panel report", "report.zip"))
        self.site.add(DEFAULT_PANEL, script_page("""
          await E2E.gate("go");
          location.href = "/report.zip";"""))
        shell, wid = self.start_with_window()
        x11.minimize(self.env, wid)
        wait_for(lambda: x11.active_window(self.env) != wid, 30, "the window to lose focus")
        self.site.open_gate("go")
        folder = self.session.path("home", "Downloads")
        wait_for(lambda: os.path.exists(os.path.join(folder, "report.zip")), 60, "the download")
        wait_for(lambda: b"Download finished" in monitor.stdout(), 30,
                 "the notification on the session bus")
        self.assertIn(os.path.join(folder, "report.zip").encode(), monitor.stdout())
        self.assertEqual(self.close_and_wait(shell, wid), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
