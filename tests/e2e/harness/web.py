"""Pages for any host name, served on 127.0.0.1 only.

`Site` holds the pages of one test, keyed by scheme, host and path, and collects what pages
report. `TlsServer` serves the https pages with the test certificate (whatever name the client
asked for); `Proxy` is the HTTP proxy that the shell is pointed at: it tunnels every
`CONNECT host:port` to the TLS server and answers plain-http requests for any host itself. Both
listen on a random loopback port, run on daemon threads, and stop by themselves after
`lifetime` seconds at the latest.

Pages report through `POST /__report` on their own origin, with a JSON body
{"key": ..., "value": ...}, and wait for the test at `GET /__gate/<name>` (open once the test
called Site.open_gate(name)); `/__harness.js` on every host gives them `report()`, `gate()`
and friends (see pages.py).
"""
import http.server
import json
import select
import socket
import socketserver
import ssl
import threading
import time
import urllib.parse

from .waits import TimeoutExpired, scaled

REPORT_PATH = "/__report"
GATE_PATH = "/__gate/"
HARNESS_JS_PATH = "/__harness.js"


class Request:
    """What a handler sees of one request."""

    def __init__(self, scheme, host, port, method, target, headers, body):
        self.scheme = scheme
        self.host = host
        self.port = port
        self.method = method
        parts = urllib.parse.urlsplit(target)
        self.path = parts.path or "/"
        self.query = parts.query
        self.target = target
        self.headers = headers
        self.body = body
        self.time = time.time()

    @property
    def origin(self):
        return self.headers.get("Origin")

    def __repr__(self):
        return f"<{self.method} {self.scheme}://{self.host}{self.target}>"


class Response:
    def __init__(self, body=b"", status=200, content_type="text/html; charset=utf-8",
                 headers=None):
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.status = status
        self.headers = {"Content-Type": content_type, "Cache-Control": "no-store"}
        self.headers.update(headers or {})
        # When set and larger than the body: announced as the length, and the connection is
        # closed after the body (a transfer cut short).
        self.announced_length = None
        # With announced_length: a threading.Event that the connection waits for (2 minutes at
        # most) before it is closed (a transfer that stalls half-way).
        self.hold = None


class Report:
    def __init__(self, key, value, request):
        self.key = key
        self.value = value
        self.request = request

    def __repr__(self):
        return f"<report {self.key!r}={self.value!r} from {self.request.scheme}://{self.request.host}>"


class Site:
    """Pages by (scheme, host, path) and the reports pages sent. Thread-safe."""

    def __init__(self, harness_js=""):
        self._lock = threading.Condition()
        self._routes = {}
        self._reports = []
        self.requests = []
        self._harness_js = harness_js
        self._gates = set()

    def add(self, url, body, **response):
        """Serves `body` (str/bytes) or the result of `body(request)` (a Response) at url.

        The query of url is ignored for matching; scheme and host are matched exactly."""
        parts = urllib.parse.urlsplit(url)
        key = (parts.scheme, parts.hostname, parts.path or "/")
        with self._lock:
            self._routes[key] = body if callable(body) else Response(body, **response)

    def handle(self, request):
        with self._lock:
            self.requests.append(request)
        if request.path == REPORT_PATH and request.method == "POST":
            return self._report(request)
        if request.path == REPORT_PATH and request.method == "OPTIONS":
            return Response(b"", 204, headers=_cors(request))
        if request.path.startswith(GATE_PATH):
            with self._lock:
                is_open = urllib.parse.unquote(request.path[len(GATE_PATH):]) in self._gates
            return Response(json.dumps({"open": is_open}), 200, "application/json",
                            headers=_cors(request))
        if request.path == HARNESS_JS_PATH:
            return Response(self._harness_js, content_type="text/javascript; charset=utf-8")
        with self._lock:
            route = self._routes.get((request.scheme, request.host, request.path))
        if route is None:
            return Response(f"no page for {request.scheme}://{request.host}{request.path}\n",
                            404, "text/plain; charset=utf-8")
        return route(request) if callable(route) else route

    def _report(self, request):
        try:
            message = json.loads(request.body.decode("utf-8"))
            key, value = message["key"], message.get("value")
        except (ValueError, KeyError, TypeError):
            return Response(b"bad report\n", 400, "text/plain", headers=_cors(request))
        with self._lock:
            self._reports.append(Report(key, value, request))
            self._lock.notify_all()
        return Response(b"{}", 200, "application/json", headers=_cors(request))

    def open_gate(self, name):
        """Lets pages that wait in E2E.gate(name) go on."""
        with self._lock:
            self._gates.add(name)

    def reports(self, key=None):
        with self._lock:
            return [r for r in self._reports if key is None or r.key == key]

    def wait_report(self, key, timeout=60, count=1, watch=None):
        """The first report with this key (or the first `count` of them, as a list).

        watch(), when given, is called while waiting and may raise to end the wait early
        (ShellRun.check_alive: the shell died)."""
        deadline = time.monotonic() + scaled(timeout)
        with self._lock:
            while True:
                if watch is not None:
                    watch()
                found = [r for r in self._reports if r.key == key]
                if len(found) >= count:
                    return found[0] if count == 1 else found[:count]
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = sorted({r.key for r in self._reports})
                    raise TimeoutExpired(
                        f"timed out after {scaled(timeout):.0f} s waiting for report {key!r}"
                        f" (reports so far: {seen}; requests: {self.requests[-8:]})")
                self._lock.wait(min(left, 0.5))

    def wait_request(self, predicate, timeout=60, what="a request"):
        deadline = time.monotonic() + scaled(timeout)
        while True:
            with self._lock:
                for r in self.requests:
                    if predicate(r):
                        return r
            if time.monotonic() >= deadline:
                raise TimeoutExpired(f"timed out waiting for {what} (requests: {self.requests[-8:]})")
            time.sleep(0.05)


def _cors(request):
    origin = request.headers.get("Origin")
    return {"Access-Control-Allow-Origin": origin or "*",
            "Access-Control-Allow-Headers": "*", "Access-Control-Allow-Methods": "POST"}


def _split_host(value, default_port):
    value = (value or "").strip().lower()
    if value.startswith("["):
        host, _, rest = value[1:].partition("]")
        port = rest[1:] if rest.startswith(":") else ""
    else:
        host, _, port = value.partition(":")
    return host, int(port) if port.isdigit() else default_port


class _SiteHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 60
    server_version = "orlix-test"
    scheme = "https"

    def log_message(self, *args):
        pass

    def _serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = self._read_chunked()
        target = self.path
        if self.scheme == "http":
            parts = urllib.parse.urlsplit(self.path)
            host, port = _split_host(parts.netloc, 80)
            target = urllib.parse.urlunsplit(("", "", parts.path, parts.query, ""))
        else:
            host, port = _split_host(self.headers.get("Host"), 443)
        request = Request(self.scheme, host, port, self.command, target,
                          {k: v for k, v in self.headers.items()}, body)
        response = self.server.site.handle(request)
        self.send_response(response.status)
        for name, value in response.headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(response.announced_length or len(response.body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(response.body)
        if response.announced_length and response.announced_length > len(response.body):
            self.wfile.flush()
            if response.hold is not None:
                response.hold.wait(120)
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)

    def _read_chunked(self):
        data = b""
        while True:
            size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
            if size == 0:
                self.rfile.readline()
                return data
            data += self.rfile.read(size)
            self.rfile.readline()

    do_GET = do_POST = do_HEAD = do_PUT = do_OPTIONS = do_DELETE = _serve


class _TlsHandler(_SiteHandler):
    scheme = "https"

    def setup(self):
        self.request.settimeout(self.timeout)
        self.request.do_handshake()
        super().setup()

    def handle(self):
        try:
            super().handle()
        except (ssl.SSLError, OSError):
            pass


_open_lock = threading.Lock()


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def get_request(self):
        conn, address = super().get_request()
        with _open_lock:
            self.__dict__.setdefault("open_connections", set()).add(conn)
        return conn, address

    def shutdown_request(self, request):
        with _open_lock:
            self.__dict__.setdefault("open_connections", set()).discard(request)
        super().shutdown_request(request)

    def drop_connections(self):
        """Ends every connection still open (keep-alive ones, proxy tunnels)."""
        with _open_lock:
            conns = list(self.__dict__.get("open_connections", ()))
        for conn in conns:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def handle_error(self, request, client_address):
        pass


class _Service:
    """A server on a daemon thread that shuts itself down after `lifetime` seconds."""

    def __init__(self, server, lifetime):
        self._server = server
        self.port = server.server_address[1]
        self._thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2},
                                        daemon=True)
        self._thread.start()
        self._timer = threading.Timer(lifetime, self.stop)
        self._timer.daemon = True
        self._timer.start()
        self._stopped = False

    def stop(self):
        if self._stopped:
            return
        self._stopped = True
        self._timer.cancel()
        self._server.shutdown()
        self._server.server_close()
        self._server.drop_connections()


class TlsServer(_Service):
    def __init__(self, site, cert, key, lifetime=1800, port=0):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        context.set_alpn_protocols(["http/1.1"])
        server = _Server(("127.0.0.1", port), _TlsHandler, bind_and_activate=True)
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
        server.site = site
        super().__init__(server, lifetime)


class _ProxyHandler(_SiteHandler):
    scheme = "http"

    def do_CONNECT(self):
        tls_port = self.server.tls_port
        try:
            upstream = socket.create_connection(("127.0.0.1", tls_port), timeout=30)
        except OSError:
            self.send_error(502)
            return
        self.server.site.handle(Request("connect", *_split_host(self.path, 443), "CONNECT",
                                        "/", dict(self.headers.items()), b""))
        self.send_response(200, "Connection established")
        self.send_header("Content-Length", "0")
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        client = self.connection
        client.settimeout(None)
        upstream.settimeout(None)
        sockets = [client, upstream]
        try:
            idle_deadline = time.monotonic() + 600
            while time.monotonic() < idle_deadline:
                readable, _, broken = select.select(sockets, [], sockets, 1.0)
                if broken:
                    break
                done = False
                for s in readable:
                    data = s.recv(65536)
                    if not data:
                        done = True
                        break
                    (upstream if s is client else client).sendall(data)
                    idle_deadline = time.monotonic() + 600
                if done:
                    break
        except OSError:
            pass
        finally:
            upstream.close()


class Proxy(_Service):
    def __init__(self, site, tls_port, lifetime=1800, port=0):
        server = _Server(("127.0.0.1", port), _ProxyHandler)
        server.site = site
        server.tls_port = tls_port
        super().__init__(server, lifetime)

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"
