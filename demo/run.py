#!/usr/bin/python3
"""Serves the offline demo panel on loopback and opens a test build of the shell on it.

    python3 demo/run.py [build/test/desktop/orlix-writing] [--screenshot orlix-demo.png]

The test build trusts the test certificate, and its default panel address is
https://app.orlix.io/app/writing?standalone=1. This script serves demo/index.html under that
address from an https server on 127.0.0.1 and points the shell at a loopback proxy that
tunnels every https connection there, so nothing leaves the machine. Without a DISPLAY it
starts Xvfb on a display number that Xvfb picks itself (never one in use), waits for the
page, saves a screenshot (default: orlix-demo.png in the current folder) and ends.
Everything it starts ends when the shell does (or after 30 minutes).
"""
import argparse
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness.web import Proxy, Site, TlsServer  # noqa: E402

PANEL = "https://app.orlix.io/app/writing"


def start_xvfb(log):
    """Starts Xvfb on a free display; answers (process, ":N"). Raises RuntimeError with Xvfb's
    own words when it does not come up."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp"], pass_fds=[write_fd], stdout=log, stderr=log)
    os.close(write_fd)
    number = b""
    deadline = time.monotonic() + 30
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([pipe], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            chunk = os.read(pipe.fileno(), 16)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        if xvfb.poll() is None:
            xvfb.terminate()
        xvfb.wait(timeout=10)
        log.seek(0)
        said = log.read().decode(errors="replace").strip()
        raise RuntimeError(f"Xvfb did not start (exit status {xvfb.returncode}); it said:\n{said}")
    return xvfb, ":" + number.decode().strip()


def main():
    parser = argparse.ArgumentParser(description="Opens a test build on the offline demo panel.")
    parser.add_argument("shell", nargs="?",
                        default=os.path.join(ROOT, "build", "test", "desktop", "orlix-writing"),
                        help="the shell executable (default: build/test/desktop/orlix-writing)")
    parser.add_argument("--screenshot", default="orlix-demo.png",
                        help="where the screenshot goes when there is no DISPLAY "
                             "(default: orlix-demo.png in the current folder)")
    args = parser.parse_args()
    shell = os.path.abspath(args.shell)
    screenshot = os.path.abspath(args.screenshot)
    if not os.path.exists(shell):
        sys.exit(f"no shell at {shell}: build it with cmake --preset test && "
                 "cmake --build --preset test --target orlix-writing")
    with open(os.path.join(HERE, "index.html"), encoding="utf-8") as f:
        page = f.read()
    site = Site()
    site.add(PANEL, page)
    certs = os.path.join(ROOT, "tests", "e2e", "certs")
    tls = TlsServer(site, os.path.join(certs, "test-cert.pem"), os.path.join(certs, "test-key.pem"))
    proxy = Proxy(site, tls.port)

    env = dict(os.environ, https_proxy=proxy.url, http_proxy=proxy.url,
               no_proxy="127.0.0.1,localhost")
    xvfb = None
    xvfb_log = None
    failed = False
    if not env.get("DISPLAY"):
        xvfb_log = tempfile.TemporaryFile()
        try:
            xvfb, env["DISPLAY"] = start_xvfb(xvfb_log)
        except RuntimeError as e:
            tls.stop()
            proxy.stop()
            sys.exit(str(e))
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        env["HOME"] = tempfile.mkdtemp(prefix="orlix-demo-")
    child = subprocess.Popen([shell], env=env)
    print(f"serving the demo panel at {PANEL} (proxy {proxy.url}); close the window to end")
    try:
        if xvfb is None:
            child.wait(timeout=1800)
        else:
            time.sleep(6)
            if child.poll() is not None:
                print(f"the shell ended with status {child.returncode}", file=sys.stderr)
                failed = True
            else:
                shot = subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root",
                                       screenshot], capture_output=True, text=True)
                if shot.returncode == 0:
                    print(f"screenshot: {screenshot}")
                else:
                    print(f"no screenshot: import said {shot.stderr.strip()}", file=sys.stderr)
                    failed = True
            if xvfb.poll() is not None:
                xvfb_log.seek(0)
                print("Xvfb ended early; it said:\n" + xvfb_log.read().decode(errors="replace"),
                      file=sys.stderr)
                failed = True
    except (KeyboardInterrupt, subprocess.TimeoutExpired):
        pass
    finally:
        if child.poll() is None:
            child.terminate()
            child.wait(timeout=10)
        if xvfb is not None:
            if xvfb.poll() is None:
                xvfb.terminate()
            xvfb.wait(timeout=10)
            xvfb_log.close()
            shutil.rmtree(env["HOME"], ignore_errors=True)
        tls.stop()
        proxy.stop()
    if failed:
        sys.exit(1)


if __name__ == "__main__":
    main()
