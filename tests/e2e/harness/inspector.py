"""Running script in a page that the harness does not serve (the packaged page), through the
engine's own remote inspector.

WebKitGTK starts an inspector server on its own when WEBKIT_INSPECTOR_HTTP_SERVER=host:port is
in the environment of the process; the shell has no part in it. The server lists the web views
at http://host:port/ and speaks the inspector protocol over a WebSocket per view. Only the
scenarios that need it set the variable (Session.start_shell(env=inspector.env(port))).

    port = inspector.free_port()
    shell = self.start_shell(path, env=inspector.env(port))
    page = inspector.Page.attach(port, "webshell://localhost/index.html")
    page.evaluate("location.href")              # -> "webshell://localhost/index.html"
    page.run("return await E2E.invoke('tts_stop', {})")   # async body, E2E library loaded
"""
import base64
import http.client
import json
import os
import re
import socket
import struct
import time

from .waits import TimeoutExpired, scaled, wait_for


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def env(port):
    return {"WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{port}"}


def targets(port):
    """[(url, websocket path)] of the inspectable web views."""
    try:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
        conn.request("GET", "/")
        text = conn.getresponse().read().decode("utf-8", errors="replace")
        conn.close()
    except OSError:
        return []
    urls = re.findall(r'class="targeturl">([^<]*)<', text)
    paths = re.findall(r"ws=' \+ window\.location\.host \+ '([^']+)'", text)
    return list(zip(urls, paths))


class _WebSocket:
    def __init__(self, port, path):
        self._sock = socket.create_connection(("127.0.0.1", port), timeout=scaled(10))
        key = base64.b64encode(os.urandom(16)).decode()
        self._sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                            "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                           .encode())
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self._sock.recv(4096)
            if not chunk:
                raise AssertionError("inspector closed the connection during the handshake")
            data += chunk
        head, self._buf = data.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise AssertionError(f"inspector refused the WebSocket: {head[:200]!r}")

    def send(self, text):
        data = text.encode("utf-8")
        mask = os.urandom(4)
        n = len(data)
        if n < 126:
            head = bytes([0x81, 0x80 | n])
        elif n < 65536:
            head = bytes([0x81, 0x80 | 126]) + struct.pack(">H", n)
        else:
            head = bytes([0x81, 0x80 | 127]) + struct.pack(">Q", n)
        self._sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _need(self, n, deadline):
        while len(self._buf) < n:
            self._sock.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                chunk = self._sock.recv(65536)
            except socket.timeout:
                raise TimeoutExpired("no message from the inspector") from None
            if not chunk:
                raise AssertionError("inspector closed the connection")
            self._buf += chunk

    def receive(self, timeout):
        """The next text message (control frames skipped), within `timeout` seconds. Callers
        pass what is left of a deadline they have already scaled, so it is not scaled again."""
        deadline = time.monotonic() + timeout
        while True:
            self._need(2, deadline)
            opcode, n, offset = self._buf[0] & 0x0F, self._buf[1] & 0x7F, 2
            if n == 126:
                self._need(4, deadline)
                n, offset = struct.unpack(">H", self._buf[2:4])[0], 4
            elif n == 127:
                self._need(10, deadline)
                n, offset = struct.unpack(">Q", self._buf[2:10])[0], 10
            self._need(offset + n, deadline)
            payload, self._buf = self._buf[offset:offset + n], self._buf[offset + n:]
            if opcode == 0x8:
                raise AssertionError("inspector closed the connection")
            if opcode in (0x1, 0x0):
                return payload.decode("utf-8")

    def close(self):
        self._sock.close()


class Page:
    """One inspected web view."""

    def __init__(self, ws, target_id):
        self._ws = ws
        self._target = target_id
        self._next = 0

    @classmethod
    def attach(cls, port, url_prefix="", timeout=60):
        """Connects to the first web view whose URL starts with url_prefix."""
        found = wait_for(lambda: [t for t in targets(port) if t[0].startswith(url_prefix)],
                         timeout, lambda: f"an inspectable page at {url_prefix!r} "
                                          f"(targets: {targets(port)})")
        ws = _WebSocket(port, found[0][1])
        deadline = time.monotonic() + scaled(timeout)
        while True:
            message = json.loads(ws.receive(max(1, deadline - time.monotonic())))
            if message.get("method") == "Target.targetCreated":
                info = message["params"]["targetInfo"]
                if info.get("type") == "page":
                    return cls(ws, info["targetId"])

    def _call(self, method, params, timeout):
        self._next += 1
        inner_id = self._next
        inner = json.dumps({"id": inner_id, "method": method, "params": params})
        self._ws.send(json.dumps({"id": inner_id, "method": "Target.sendMessageToTarget",
                                  "params": {"targetId": self._target, "message": inner}}))
        deadline = time.monotonic() + scaled(timeout)
        while True:
            message = json.loads(self._ws.receive(max(1, deadline - time.monotonic())))
            if message.get("method") != "Target.dispatchMessageFromTarget":
                continue
            reply = json.loads(message["params"]["message"])
            if reply.get("id") == inner_id:
                if "error" in reply:
                    raise AssertionError(f"inspector error: {reply['error']}")
                return reply["result"]

    def evaluate(self, expression, timeout=30):
        """The JSON value of a script expression, evaluated in the page's own world."""
        wrapped = f"JSON.stringify((function () {{ return ({expression}); }})())"
        result = self._call("Runtime.evaluate", {"expression": wrapped, "returnByValue": True},
                            timeout)
        if result.get("wasThrown"):
            raise AssertionError(f"page script threw: {result['result']}")
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def run(self, body, timeout=60, library=None):
        """Runs `body` as an async function in the page (with the E2E library loaded) and
        returns what it returns."""
        from .pages import HARNESS_JS
        self.evaluate(f"(0, eval)({json.dumps(library or HARNESS_JS)}), true")
        self._next += 1
        slot = f"__e2e_run_{self._next}"
        self.evaluate(f"(window.{slot} = null, (async function () {{ {body} }})().then("
                      f"function (v) {{ window.{slot} = {{value: v === undefined ? null : v}}; }},"
                      f"function (e) {{ window.{slot} = {{thrown: String(e)}}; }}), true)")
        done = wait_for(lambda: self.evaluate(f"window.{slot}"), timeout,
                        "the page's script to finish")
        if "thrown" in done:
            raise AssertionError(f"page script threw: {done['thrown']}")
        return done["value"]

    def close(self):
        self._ws.close()
