"""End-to-end harness: the real shell under Xvfb + openbox, pages served for any host name.

See tests/e2e/README.md. The pieces:
  case.ShellTestCase   unittest base class, one Session per test method
  session.Session      temp HOME/XDG dirs, display, https server + proxy, recorders, shells
  web.Site             pages by scheme/host/path, reports from pages
  pages                script_page(), the in-page E2E library
  x11                  window inspection and driving (xprop, xwininfo, xdotool, wmctrl)
  recorders            recorded runs of which/spd-say/xdg-open
  inspector            script in pages the harness does not serve (the packaged page)
"""
from . import config, inspector, pages, procs, x11
from .case import ShellTestCase
from .config import APP_HOST, ASSET_ORIGIN, DEFAULT_PANEL, FALLBACK_PAGE, SERVICE_DOMAIN, TITLE
from .pages import js, script_page
from .session import Session, ShellRun
from .waits import TimeoutExpired, scaled, wait_for
from .web import Response
