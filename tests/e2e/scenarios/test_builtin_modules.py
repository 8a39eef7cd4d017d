"""The window shell's image, menu and tray modules, called from the panel's origin.

Images are checked pixel by pixel; a popped-up menu is clicked with xdotool and its item's
activation reaches the page as an event; a tray icon is registered with a stand-in tray host
(tests/modules_gtk/sni_watcher_stand_in) on a private session bus, read back over D-Bus and
clicked there.
"""
import json
import os
import re
import struct
import subprocess
import unittest
import zlib

from harness import APP_HOST, DEFAULT_PANEL, ShellTestCase, config, js, procs, script_page, x11
from harness.waits import wait_for

MENU_EVENT = "webshell://menu-activated"
TRAY_EVENT = "webshell://tray-click"

# 2x2, straight alpha: opaque red, half-transparent green, transparent blue, opaque white.
PIXELS = [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255]


def png(width, height, rgba, claimed=None):
    """A PNG of RGBA rows; `claimed` = (w, h) writes another size into the header."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    w, h = claimed or (width, height)
    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def watcher_path():
    """The stand-in tray host, built next to the shell in the same build tree."""
    shell = config.shell_path()
    build = os.path.dirname(os.path.dirname(os.path.abspath(shell))) if shell else ""
    return os.environ.get("ORLIX_E2E_SNI_WATCHER",
                          os.path.join(build, "tests", "modules_gtk", "sni_watcher_stand_in"))


class ImageTest(ShellTestCase):
    def test_images_from_bytes_files_and_sizes(self):
        path = self.session.path("tmp", "four.png")
        with open(path, "wb") as f:
            f.write(png(2, 2, PIXELS))
        self.site.add(DEFAULT_PANEL, script_page(f"""
          const I = (c, a) => E2E.invoke("plugin:image|" + c, a);
          const out = {{}};
          const made = await I("from_bytes", {{bytes: {js(list(png(2, 2, PIXELS)))}}});
          out.bytes = [made, await I("size", {{rid: made.value}}), await I("rgba", {{rid: made.value}})];
          const file = await I("from_path", {{path: {js(path)}}});
          out.file = [await I("size", {{rid: file.value}}), await I("rgba", {{rid: file.value}})];
          const blank = await I("new", {{width: 1, height: 2}});
          out.blank = await I("rgba", {{rid: blank.value}});
          const given = await I("new", {{width: 1, height: 1, rgba: [1, 2, 3, 4]}});
          out.given = await I("rgba", {{rid: given.value}});
          out.refused = {{
            garbage: await I("from_bytes", {{bytes: [1, 2, 3, 4, 5, 6, 7, 8]}}),
            svg: await I("from_bytes", {{bytes: Array.from(new TextEncoder().encode(
                '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>'))}}),
            huge_header: await I("from_bytes", {{bytes: {js(list(png(1, 1, [0, 0, 0, 0], claimed=(100000, 100000))))}}}),
            huge_new: await I("new", {{width: 20000, height: 20000}}),
            short_rgba: await I("new", {{width: 2, height: 2, rgba: [1, 2, 3]}}),
            missing: await I("from_path", {{path: "/nonexistent/none.png"}}),
          }};
          out.close = await E2E.invoke("plugin:resources|close", {{rid: made.value}});
          out.after_close = await I("size", {{rid: made.value}});
          out.close_again = await E2E.invoke("plugin:resources|close", {{rid: made.value}});
          await E2E.report("images", out);"""))
        shell, wid = self.start_with_window()
        out = self.wait_report("images")
        made, size, rgba = out["bytes"]
        self.assertTrue(made["ok"], made)
        self.assertEqual(size, {"ok": True, "value": {"width": 2, "height": 2}})
        self.assertEqual(rgba, {"ok": True, "value": PIXELS})
        self.assertEqual(out["file"], [size, rgba])
        self.assertEqual(out["blank"], {"ok": True, "value": [0] * 8})
        self.assertEqual(out["given"], {"ok": True, "value": [1, 2, 3, 4]})
        expected_errors = {
            "garbage": "not an image",
            "svg": "format svg is not accepted",
            "huge_header": "too large",
            "huge_new": "too large",
            "short_rgba": "expected 16 bytes",
            "missing": "cannot open /nonexistent/none.png",
        }
        for key, text in expected_errors.items():
            with self.subTest(refused=key):
                self.assertFalse(out["refused"][key]["ok"], out["refused"][key])
                self.assertIn(text, out["refused"][key]["error"])
        self.assertEqual(out["close"], {"ok": True, "value": None})
        self.assertIn("is not open", out["after_close"]["error"])
        self.assertIn("is not open", out["close_again"]["error"])
        self.assertEqual(self.close_and_wait(shell, wid), 0)


MENU_PAGE = """
  const M = (c, a) => E2E.invoke("plugin:menu|" + c, a);
  await E2E.listen(%(event)s, e => E2E.report("activated-" + e.payload.id, e.payload));
  const made = await M("new", {kind: "MenuItem", id: "first", text: "First item"});
  if (!made.ok) return await E2E.report("popped", {popped: made});
  const first = made.value;
  const mark = (await M("new", {kind: "Check", id: "mark", text: "Mark"})).value;
  const menu = (await M("new", {kind: "Menu", items: [first.rid, mark.rid]})).value;
  const popped = await M("popup", {rid: menu.rid, at: {x: 40, y: 40}});
  await E2E.report("popped", {popped, first});
  await E2E.gate("window-menu");
  const before = await E2E.invoke("plugin:webview|webview_size", {});
  const keyed = (await M("new", {kind: "MenuItem", id: "keyed", text: "Keyed",
                                 accelerator: "CmdOrCtrl+Shift+K"})).value;
  const file = (await M("new", {kind: "Submenu", text: "File", items: [keyed.rid]})).value;
  const bar = (await M("new", {kind: "Menu", items: [file.rid]})).value;
  const set = await M("set_as_window_menu", {rid: bar.rid});
  let after = before;
  for (let i = 0; i < 100 && after.value.height >= before.value.height; i++) {
    await new Promise(r => setTimeout(r, 50));
    after = await E2E.invoke("plugin:webview|webview_size", {});
  }
  const state = {
    checked: await M("is_checked", {rid: mark.rid}),
    roles: [await M("set_as_macos_window_menu", {rid: file.rid}),
            await M("set_as_macos_help_menu", {rid: file.rid})],
    bad_key: await M("set_accelerator", {rid: keyed.rid, accelerator: "Ctrl+Nope"}),
  };
  await E2E.report("window-menu", {set, before, after, state});
"""


class MenuTest(ShellTestCase):
    def click_until(self, wid, x, y, key):
        """Clicks at (x, y) in the window until the page reports `key` (the popup maps
        asynchronously; a click that lands on the page first does no harm)."""
        wx, wy, _, _ = x11.geometry(self.env, wid)

        def clicked():
            subprocess.run(["xdotool", "mousemove", str(wx + x), str(wy + y), "click", "1"],
                           env=self.env, check=True)
            return self.site.reports(key)
        return wait_for(clicked, 30, f"the page's report {key!r}", interval=0.5)[0].value

    def test_popup_activation_and_window_menu(self):
        self.site.add(DEFAULT_PANEL, script_page(MENU_PAGE % {"event": js(MENU_EVENT)}))
        shell, wid = self.start_with_window()
        popped = self.wait_report("popped")
        self.assertEqual(popped["popped"], {"ok": True, "value": None})
        # The first item sits just inside the popup's top left corner at (40, 40).
        activated = self.click_until(wid, 40 + 30, 40 + 12, "activated-first")
        self.assertEqual(activated, {"id": "first", "rid": popped["first"]["rid"]})
        self.assertEqual(self.site.reports("activated-mark"), [])

        self.site.open_gate("window-menu")
        report = self.wait_report("window-menu")
        self.assertEqual(report["set"], {"ok": True, "value": None})
        self.assertLess(report["after"]["value"]["height"], report["before"]["value"]["height"],
                        "the menu bar takes room above the web view")
        self.assertEqual(report["state"]["checked"], {"ok": True, "value": False})
        self.assertEqual(report["state"]["roles"], [{"ok": True, "value": None}] * 2)
        self.assertIn("Nope", report["state"]["bad_key"]["error"])
        # The item's accelerator works through the window's menu bar.
        subprocess.run(["xdotool", "windowactivate", "--sync", str(wid)], env=self.env,
                       check=False)

        def pressed():
            subprocess.run(["xdotool", "key", "ctrl+shift+k"], env=self.env, check=True)
            return self.site.reports("activated-keyed")
        wait_for(pressed, 30, "the accelerator's activation", interval=0.5)
        self.assertEqual(self.close_and_wait(shell, wid), 0)


TRAY_PAGE = """
  const T = (c, a) => E2E.invoke("plugin:tray|" + c, a);
  await E2E.listen(%(event)s, e => E2E.report("click-" + e.payload.button, e.payload));
  await E2E.listen(%(menu_event)s, e => E2E.report("activated-" + e.payload.id, e.payload));
  const icon = await E2E.invoke("plugin:image|from_bytes", {bytes: %(png)s});
  const made = await T("new", {id: "writing", icon: icon.value, tooltip: "Tip", title: "Writer"});
  const twice = await T("new", {id: "writing"});
  await E2E.report("tray", {made, twice});
  const rid = made.value.rid;
  await E2E.gate("menu");
  const item = (await E2E.invoke("plugin:menu|new", {kind: "MenuItem", id: "show", text: "Show"})).value;
  const menu = (await E2E.invoke("plugin:menu|new", {kind: "Menu", items: [item.rid]})).value;
  await E2E.report("menu", await T("set_menu", {rid, menu: menu.rid}));
  await E2E.gate("change");
  const changed = [await T("set_title", {rid, title: "Changed"}),
                   await T("set_visible", {rid, visible: false}),
                   await T("set_show_menu_on_left_click", {rid, onLeft: false})];
  await E2E.report("changed", {changed, found: await T("get_by_id", {id: "writing"}),
                               unknown: await T("get_by_id", {id: "other"})});
  await E2E.gate("remove");
  await E2E.report("removed", [await T("remove_by_id", {id: "writing"}),
                               await T("remove_by_id", {id: "writing"}),
                               await T("set_title", {rid, title: "gone"})]);
"""


class TrayTest(ShellTestCase):
    private_bus = True

    def start_watcher(self):
        path = watcher_path()
        if not os.path.exists(path):
            raise AssertionError(f"tray host stand-in not built: {path}")
        watcher = procs.Child("sni-watcher", [path], self.env, self.session.path("logs"))
        self.addCleanup(watcher.end)
        wait_for(lambda: b'"ready"' in watcher.stdout() or watcher.poll() is not None, 30,
                 "the stand-in tray host")
        self.assertIsNone(watcher.poll(), watcher.stderr().decode(errors="replace"))
        return watcher

    def events(self, watcher):
        return [json.loads(line) for line in watcher.stdout().decode().splitlines() if line]

    def item_call(self, service, method, *args):
        out = subprocess.run(["gdbus", "call", "--session", "--dest", service, "--object-path",
                              "/StatusNotifierItem", "--method", method, *args],
                             env=self.env, check=True, capture_output=True, timeout=30)
        return out.stdout.decode()

    def prop(self, service, name):
        return self.item_call(service, "org.freedesktop.DBus.Properties.Get",
                              "org.kde.StatusNotifierItem", name)

    def test_icon_registers_changes_reports_clicks_and_goes(self):
        watcher = self.start_watcher()
        self.site.add(DEFAULT_PANEL, script_page(TRAY_PAGE % {
            "event": js(TRAY_EVENT), "menu_event": js(MENU_EVENT),
            "png": js(list(png(2, 2, PIXELS)))}))
        shell, wid = self.start_with_window()
        report = self.wait_report("tray")
        self.assertTrue(report["made"]["ok"], report)
        self.assertEqual(report["made"]["value"]["id"], "writing")
        self.assertIn('a tray icon with the id "writing" exists', report["twice"]["error"])
        registered = wait_for(lambda: [e for e in self.events(watcher) if "registered" in e], 30,
                              "the icon's registration")[0]
        service = registered["sender"]
        self.assertEqual(registered["registered"], service)
        self.assertIn("'Writer'", self.prop(service, "Title"))
        self.assertIn("'writing'", self.prop(service, "Id"))
        self.assertIn("'Active'", self.prop(service, "Status"))
        self.assertIn("'Tip'", self.prop(service, "ToolTip"))
        # ARGB in network order: the first pixel is opaque red.
        pixmap = self.prop(service, "IconPixmap")
        self.assertRegex(pixmap, r"\(2, 2, \[byte 0xff, 0xff, 0x00, 0x00, 0x80, 0x00, 0xff")

        self.item_call(service, "org.kde.StatusNotifierItem.Activate", "12", "34")
        click = self.wait_report("click-Left")
        self.assertEqual(click, {"id": "writing", "rid": report["made"]["value"]["rid"],
                                 "button": "Left", "position": {"x": 12, "y": 34}})

        # With a menu, the host's ContextMenu request pops it up at the pointer.
        self.site.open_gate("menu")
        self.assertEqual(self.wait_report("menu"), {"ok": True, "value": None})
        subprocess.run(["xdotool", "mousemove", "300", "300"], env=self.env, check=True)
        self.item_call(service, "org.kde.StatusNotifierItem.ContextMenu", "300", "300")
        self.assertEqual(self.wait_report("click-Right")["position"], {"x": 300, "y": 300})

        def clicked():
            subprocess.run(["xdotool", "mousemove", "330", "312", "click", "1"], env=self.env,
                           check=True)
            return self.site.reports("activated-show")
        wait_for(clicked, 30, "the tray menu's activation", interval=0.5)

        self.site.open_gate("change")
        changed = self.wait_report("changed")
        self.assertEqual(changed["changed"], [{"ok": True, "value": None}] * 3)
        self.assertEqual(changed["found"], {"ok": True, "value": report["made"]["value"]["rid"]})
        self.assertEqual(changed["unknown"], {"ok": True, "value": None})
        self.assertIn("'Changed'", self.prop(service, "Title"))
        self.assertIn("'Passive'", self.prop(service, "Status"))

        self.site.open_gate("remove")
        removed = self.wait_report("removed")
        self.assertEqual(removed[:2], [{"ok": True, "value": True}, {"ok": True, "value": False}])
        self.assertIn("is not open", removed[2]["error"])
        wait_for(lambda: {"gone": service} in self.events(watcher), 30,
                 "the icon leaving the tray")
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_without_a_tray_host_creating_an_icon_is_refused(self):
        self.site.add(DEFAULT_PANEL, script_page("""
          await E2E.report("tray", await E2E.invoke("plugin:tray|new", {id: "x"}));"""))
        shell, wid = self.start_with_window()
        result = self.wait_report("tray")
        self.assertFalse(result["ok"], result)
        self.assertIn("no tray host is running", result["error"])
        self.assertIn("org.kde.StatusNotifierWatcher", result["error"])
        self.assertEqual(self.close_and_wait(shell, wid), 0)


class NoBusTest(ShellTestCase):
    def test_without_a_session_bus_creating_an_icon_is_refused(self):
        self.site.add(DEFAULT_PANEL, script_page("""
          await E2E.report("tray", await E2E.invoke("plugin:tray|new", {id: "x"}));"""))
        shell, wid = self.start_with_window()
        result = self.wait_report("tray")
        self.assertFalse(result["ok"], result)
        self.assertIn("no tray host is running", result["error"])
        self.assertEqual(self.close_and_wait(shell, wid), 0)

    def test_refused_origins_stay_refused(self):
        page = f"http://{APP_HOST}/app/writing?standalone=1"
        calls = [["plugin:image|new", {"width": 1, "height": 1}],
                 ["plugin:image|from_bytes", {"bytes": list(png(2, 2, PIXELS))}],
                 ["plugin:menu|new", {"kind": "Menu"}],
                 ["plugin:menu|popup", {"rid": 1}],
                 ["plugin:tray|new", {"id": "x"}],
                 ["plugin:resources|close", {"rid": 1}]]
        self.site.add(DEFAULT_PANEL, script_page(f"location.href = {js(page)};"))
        self.site.add(page, script_page(f"""
          await E2E.report("refused", await E2E.invokeAll({js(calls)}));"""))
        shell, wid = self.start_with_window()
        for result in self.wait_report("refused"):
            with self.subTest(command=result["command"]):
                self.assertEqual(result["error"],
                                 f"Command {result['command']} not allowed by ACL")
        self.assertEqual(self.close_and_wait(shell, wid), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
