#!/usr/bin/python3
"""Serves the offline demo panel on loopback and opens a test build of the shell on it.

    python3 demo/run.py build/test/desktop/orlix-writing

The test build trusts the test certificate, and its default panel address is
https://app.orlix.io/app/writing?standalone=1. This script serves demo/index.html under that
address from an https server on 127.0.0.1 and points the shell at a loopback proxy that
tunnels every https connection there, so nothing leaves the machine. Without a DISPLAY it
starts Xvfb, waits for the page, saves a screenshot to /tmp/orlix-demo.png and ends.
Everything it starts ends when the shell does (or after 30 minutes).
"""
import os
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


def main():
    shell = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                            os.path.join(ROOT, "build", "test", "desktop", "orlix-writing"))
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
    if not env.get("DISPLAY"):
        xvfb = subprocess.Popen(["Xvfb", ":97", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                stderr=subprocess.DEVNULL)
        env["DISPLAY"] = ":97"
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        env["HOME"] = tempfile.mkdtemp(prefix="orlix-demo-")
        time.sleep(1)
    child = subprocess.Popen([shell], env=env)
    print(f"serving the demo panel at {PANEL} (proxy {proxy.url}); close the window to end")
    try:
        if xvfb is None:
            child.wait(timeout=1800)
        else:
            time.sleep(6)
            subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root",
                            "/tmp/orlix-demo.png"], check=False)
            print("screenshot: /tmp/orlix-demo.png")
    except (KeyboardInterrupt, subprocess.TimeoutExpired):
        pass
    finally:
        if child.poll() is None:
            child.terminate()
            child.wait(timeout=10)
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait(timeout=10)
            shutil.rmtree(env["HOME"], ignore_errors=True)
        tls.stop()
        proxy.stop()


if __name__ == "__main__":
    main()
