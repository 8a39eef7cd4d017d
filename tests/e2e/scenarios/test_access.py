"""Who may call native code: the service's https origins and the packaged page, from the main
window; every other caller is refused every command, and no command body runs for it.

Whether a body ran is seen from outside: the speech commands start `which` (a recorder first
on PATH), and orlix_update_begin creates $TMPDIR/orlix-update/<name>.
"""
import json
import os
import unittest

from harness import (APP_HOST, DEFAULT_PANEL, FALLBACK_PAGE, TITLE, ShellTestCase, inspector,
                     js, script_page, x11)

# A representative set: the six commands of the shell and commands of the built-in modules.
CALLS = [
    ["tts_available", {}],
    ["tts_speak", {"text": "hello", "lang": "en-US", "rate": 1}],
    ["tts_stop", {}],
    ["orlix_update_begin", {"filename": "orlix-setup.deb", "total": 4}],
    ["orlix_update_chunk", {"data": "AAAA"}],
    ["orlix_update_install", {}],
    ["plugin:window|title", {"label": "main"}],
    ["plugin:event|listen", {"event": "orlix://update-progress", "handler": 1}],
    ["plugin:app|version", {}],
    ["plugin:path|resolve_directory", {"directory": "AppData"}],
]
RAW_CALLS = ["tts_stop", "tts_available", "orlix_update_begin", "plugin:window|title"]


def refused(command):
    return f"Command {command} not allowed by ACL"


def reply_text(body):
    """The error text of a bare-transport reply (a JSON string on the wire)."""
    try:
        value = json.loads(body)
    except (TypeError, ValueError):
        return body
    return value if isinstance(value, str) else body


def calling_page(key, next_url=None, extra=""):
    """Runs every call through invoke and through the bare transport, reports, moves on."""
    move_on = f"location.href = {js(next_url)};" if next_url else ""
    return script_page(f"""
      const invoked = await E2E.invokeAll({js(CALLS)});
      const raw = [];
      for (const command of {js(RAW_CALLS)}) {{
        raw.push(Object.assign({{command}},
                 await E2E.raw(command, JSON.stringify({{filename: "orlix-setup.deb"}}))));
      }}
      {extra}
      await E2E.report({js(key)}, {{info: E2E.info(), invoked, raw, extra: window.__extra || null}});
      {move_on}""")


class AccessTestCase(ShellTestCase):
    def assert_no_command_ran(self, where):
        self.assertEqual(self.recorders.runs(), [], f"a command body ran ({where})")
        download = self.session.path("tmp", "orlix-update")
        self.assertFalse(os.path.exists(download) and os.listdir(download),
                         f"orlix_update_begin created a file ({where})")

    def assert_all_refused(self, report, where):
        for result in report["invoked"]:
            with self.subTest(caller=where, command=result["command"], via="invoke"):
                self.assertFalse(result.get("missing"), f"no __WEBSHELL__ in {where}")
                self.assertEqual(result, {"ok": False, "error": refused(result["command"]),
                                          "type": "string", "command": result["command"]})
        for result in report["raw"]:
            with self.subTest(caller=where, command=result["command"], via="fetch"):
                self.assertEqual(result.get("status"), 403, result)
                self.assertEqual(reply_text(result.get("body")), refused(result["command"]), result)


class RefusedOriginsTest(AccessTestCase):
    def test_origins_outside_the_grants_are_refused_everything(self):
        chain = [
            ("http-app-host", f"http://{APP_HOST}/app/writing?standalone=1"),
            ("bare-service-domain", "https://orlix.io/app/writing"),
            ("look-alike-dash", "https://evil-orlix.io/app/writing"),
            ("look-alike-suffix", "https://orlix.io.evil.test/app/writing"),
            ("look-alike-app-suffix", "https://app.orlix.io.evil.test/app/writing"),
            ("other-domain", "https://cross.example.test/app/writing"),
        ]
        # The panel (granted) sends the window to the first of them; each hands on to the next.
        self.site.add(DEFAULT_PANEL, script_page(f"location.href = {js(chain[0][1])};"))
        forged = """
          window.__extra = [];
          for (const command of ["tts_stop", "orlix_update_begin"]) {
            const r = await E2E.raw(command, "{}", {
              headers: {"Origin": "https://app.orlix.io", "X-Origin": "https://app.orlix.io",
                        "Referer": "https://app.orlix.io/app/writing?standalone=1"},
              referrer: "https://app.orlix.io/app/writing"});
            window.__extra.push(Object.assign({command}, r));
          }"""
        for i, (key, url) in enumerate(chain):
            following = chain[i + 1][1] if i + 1 < len(chain) else None
            self.site.add(url, calling_page(key, following, forged if "look-alike" in key else ""))
        self.start_with_window()
        for key, url in chain:
            report = self.wait_report(key, timeout=90)
            with self.subTest(caller=key):
                self.assertEqual(report["info"]["href"], url)
            self.assert_all_refused(report, key)
            for result in report["extra"] or []:
                with self.subTest(caller=key, forged_headers=result["command"]):
                    self.assertEqual(result.get("status"), 403, result)
                    self.assertEqual(reply_text(result.get("body")), refused(result["command"]),
                                     result)
        self.assert_no_command_ran("refused origins")

    def test_frames_inside_the_panel_are_refused(self):
        frame = calling_page
        self.site.add(DEFAULT_PANEL, script_page("", body="""
            <iframe src="https://cross.example.test/frame"></iframe>
            <iframe sandbox="allow-scripts" src="/sandboxed"></iframe>"""))
        self.site.add("https://cross.example.test/frame", frame("cross-origin-frame"))
        self.site.add(f"https://{APP_HOST}/sandboxed", frame("sandboxed-frame"))
        self.start_with_window()
        for key in ("cross-origin-frame", "sandboxed-frame"):
            report = self.wait_report(key, timeout=90)
            if report["invoked"][0].get("missing"):
                # No script interface in frames: only the bare transport can be tried there.
                report["invoked"] = []
            self.assert_all_refused(report, key)
        self.assert_no_command_ran("frames")

    def test_calls_without_an_origin_and_misspelt_names_are_refused(self):
        names = ["TTS_STOP", "tts_stop ", " tts_stop", "Tts_Available", "tts_stop\t",
                 "plugin:window|TITLE", "plugin:Window|title", "tts_sto", "tts_stopp",
                 "orlix_update_begin\u0000"]
        self.site.add(DEFAULT_PANEL, script_page(f"""
          const url = E2E.transport("tts_stop").url;
          // No Origin header: a no-cors fetch, and a frame sent straight to the call URL.
          const opaque = [];
          for (const command of ["tts_stop", "orlix_update_begin", "tts_available"]) {{
            const r = await fetch(E2E.transport(command).url, {{method: "POST", mode: "no-cors",
                                  body: JSON.stringify({{filename: "orlix-setup.deb"}})}})
                           .then(r => r.type, e => "error: " + e);
            opaque.push(r);
          }}
          const frame = document.createElement("iframe");
          const loaded = new Promise(resolve => {{ frame.onload = resolve; setTimeout(resolve, 15000); }});
          frame.src = url;
          document.body.appendChild(frame);
          await loaded;
          const misspelt = await E2E.invokeAll({js(names)}.map(n => [n, {{}}]));
          await E2E.report("done", {{opaque, misspelt}});"""))
        shell, wid = self.start_with_window()
        report = self.wait_report("done", timeout=90)
        for result in report["misspelt"]:
            with self.subTest(name=result["command"]):
                self.assertEqual(result.get("error"), refused(result["command"]), result)
        self.assert_no_command_ran("no-cors fetch, frame navigation, misspelt names")
        self.assertTrue(shell.running)


class GrantedCallersTest(AccessTestCase):
    def test_app_host_may_call_the_commands(self):
        self.site.add(DEFAULT_PANEL, script_page("""
          const events = [];
          const listening = await E2E.listen("orlix://update-progress", e => events.push(e));
          const r = {};
          r.available = await E2E.invoke("tts_available", {});
          r.stop = await E2E.invoke("tts_stop", {});
          r.speak = await E2E.invoke("tts_speak", {text: "hello", lang: "en-US", rate: 1});
          r.begin = await E2E.invoke("orlix_update_begin", {filename: "orlix-setup.deb", total: 4});
          r.chunk = await E2E.invoke("orlix_update_chunk", {data: "AAAA"});
          r.install = await E2E.invoke("orlix_update_install", {});
          r.title = await E2E.invoke("plugin:window|title", {label: "main"});
          r.name = await E2E.invoke("plugin:app|name", {});
          r.version = await E2E.invoke("plugin:app|version", {});
          r.identifier = await E2E.invoke("plugin:app|identifier", {});
          for (let i = 0; i < 100 && events.length < 1; i++) await new Promise(s => setTimeout(s, 100));
          r.listen = {ok: listening.ok, error: listening.error};
          r.events = events.map(e => e && e.payload !== undefined ? e.payload : e);
          await E2E.report("granted", r);"""))
        shell, wid = self.start_with_window()
        r = self.wait_report("granted", timeout=90)
        download = self.session.path("tmp", "orlix-update", "orlix-setup.deb")
        expected = {
            "available": {"ok": True, "value": True},
            "stop": {"ok": True, "value": None},
            "speak": {"ok": True, "value": None},
            "begin": {"ok": True, "value": download},
            "chunk": {"ok": True, "value": 3},
            # 3 bytes of the announced 4: the file is complete as received, the size is not.
            "install": {"ok": False, "error": "size mismatch", "type": "string"},
            "title": {"ok": True, "value": TITLE},
            "name": {"ok": True, "value": "Orlix-writing"},
            "version": {"ok": True, "value": "1.0.0"},
            "identifier": {"ok": True, "value": "io.orlix.desktop.writing"},
            "listen": {"ok": True},
        }
        for key, value in expected.items():
            with self.subTest(call=key):
                got = dict(r[key])
                got.pop("error", None) if value.get("ok") and got.get("ok") else None
                self.assertEqual({k: got.get(k) for k in value}, value, r[key])
        with self.subTest(call="progress event"):
            self.assertEqual(r["events"], [{"received": 3, "total": 4, "percent": 75}])
        with self.subTest(call="recorded programs"):
            runs = self.recorders.runs()
            self.assertIn(("which", ["spd-say"]), runs)
            self.assertIn(("spd-say", ["-C"]), runs)
            self.assertIn(("spd-say", ["-r", "0", "-l", "en", "--", "hello"]), runs)
        with self.subTest(call="environment of started programs"):
            # The shell's own toolkit and engine settings stay out of what it starts.
            for entry in self.recorders.entries():
                for name in ("GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER"):
                    self.assertNotIn(name, entry["environment"], entry["prog"])
                self.assertIn("ORLIX_RECORD_LOG", entry["environment"], entry["prog"])
        with self.subTest(call="download file"):
            with open(download, "rb") as f:
                self.assertEqual(f.read(), b"\0\0\0")
        self.assertTrue(shell.running)

    def test_another_service_subdomain_may_call(self):
        other = "https://other.orlix.io/writing"
        self.site.add(DEFAULT_PANEL, script_page(f"location.href = {js(other)};"))
        self.site.add(other, script_page("""
          await E2E.report("other", await E2E.invokeAll([
            ["tts_stop", {}], ["plugin:window|title", {label: "main"}], ["tts_available", {}]]));"""))
        self.start_with_window()
        results = self.wait_report("other", timeout=90)
        self.assertEqual([(r["ok"], r.get("value")) for r in results],
                         [(True, None), (True, TITLE), (True, True)], results)
        self.assertIn(("which", ["spd-say"]), self.recorders.runs())

    def test_packaged_page_may_call(self):
        path = self.variant("empty")
        port = inspector.free_port()
        shell = self.start_shell(path, env=inspector.env(port))
        shell.window()
        page = inspector.Page.attach(port, FALLBACK_PAGE)
        try:
            results = page.run("""return await E2E.invokeAll([
                ["tts_stop", {}], ["plugin:window|title", {label: "main"}],
                ["orlix_update_begin", {filename: "orlix-setup.deb"}],
                ["plugin:app|packaging_kind", {}]]);""")
            origin = page.evaluate("self.origin")
        finally:
            page.close()
        self.assertEqual(origin, "webshell://localhost")
        download = self.session.path("tmp", "orlix-update", "orlix-setup.deb")
        self.assertEqual([(r["ok"], r.get("value", r.get("error"))) for r in results],
                         [(True, None), (True, TITLE), (True, download), (True, "nsis")])
        self.assertIn(("which", ["spd-say"]), self.recorders.runs())


class WindowCommandsTest(AccessTestCase):
    def test_reading_is_allowed_changing_the_window_is_refused(self):
        changes = [
            ["plugin:window|set_title", {"label": "main", "value": "changed"}],
            ["plugin:window|close", {"label": "main"}],
            ["plugin:window|destroy", {"label": "main"}],
            ["plugin:window|create", {"options": {"label": "second", "url": "/"}}],
            ["plugin:webview|create_webview_window", {"options": {"label": "second"}}],
            ["plugin:window|set_progress_bar", {"label": "main", "value": {"status": "normal"}}],
            ["plugin:window|set_size", {"label": "main", "value": {"Logical": {"width": 200, "height": 200}}}],
            ["plugin:window|hide", {"label": "main"}],
            ["plugin:window|unmaximize", {"label": "main"}],
            ["plugin:webview|clear_all_browsing_data", {}],
        ]
        self.site.add(DEFAULT_PANEL, script_page(f"""
          const reads = await E2E.invokeAll([["plugin:window|title", {{label: "main"}}],
                                             ["plugin:window|is_maximized", {{label: "main"}}],
                                             ["plugin:window|get_all_windows", {{}}]]);
          const listening = await E2E.listen("some-event", () => {{}});
          const changes = await E2E.invokeAll({js(changes)});
          await E2E.report("window", {{reads, listen: listening.ok, changes}});"""))
        shell, wid = self.start_with_window()
        report = self.wait_report("window", timeout=90)
        self.assertEqual([(r["ok"], r.get("value")) for r in report["reads"]],
                         [(True, TITLE), (True, True), (True, ["main"])], report["reads"])
        self.assertTrue(report["listen"], "plugin:event|listen refused")
        for result in report["changes"]:
            with self.subTest(command=result["command"]):
                self.assertEqual(result.get("error"), refused(result["command"]), result)
        self.assertTrue(shell.running)
        self.assertEqual(x11.client_windows(self.env), [wid])
        self.assertEqual(x11.title_bytes(self.env, wid), TITLE.encode("utf-8"))
        self.assertTrue(x11.is_maximized(self.env, wid))


if __name__ == "__main__":
    unittest.main(verbosity=2)
