"""Where the harness finds the programs and files it needs. Set by tests/e2e/CMakeLists.txt.

ORLIX_E2E_SHELL      the default shell executable
ORLIX_E2E_VARIANTS   JSON file {"name": {"path": ..., "address": ...}} of builds with other
                     panel addresses (absent: variant scenarios are skipped)
ORLIX_E2E_CERT/KEY   test certificate and key (default: tests/e2e/certs/)
ORLIX_E2E_RECORDER   tests/recorders/record.py
ORLIX_E2E_ARTIFACTS  directory for logs and screenshots of failed tests (default: a temp dir)
ORLIX_E2E_KEEP       "1": keep every test's temp dir, not only those of failed tests
ORLIX_E2E_TIMEOUT_SCALE  multiplies every timeout (slow or sanitizer builds)
ORLIX_E2E_SANITIZED      1 in the sanitizer build: the few cases that cannot run there skip
"""
import json
import os

E2E_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TESTS_DIR = os.path.dirname(E2E_DIR)

APP_HOST = os.environ.get("ORLIX_E2E_APP_HOST", "app.orlix.io")
SERVICE_DOMAIN = os.environ.get("ORLIX_E2E_SERVICE_DOMAIN", "orlix.io")
DEFAULT_PANEL = f"https://{APP_HOST}/app/writing?standalone=1"
TITLE = "دستیارِ نوشتن"
ASSET_ORIGIN = "webshell://localhost"
FALLBACK_PAGE = ASSET_ORIGIN + "/index.html"


def shell_path():
    return os.environ.get("ORLIX_E2E_SHELL", "")


def variants():
    path = os.environ.get("ORLIX_E2E_VARIANTS", "")
    if not path or not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def cert_paths():
    return (os.environ.get("ORLIX_E2E_CERT", os.path.join(E2E_DIR, "certs", "test-cert.pem")),
            os.environ.get("ORLIX_E2E_KEY", os.path.join(E2E_DIR, "certs", "test-key.pem")))


def recorder_path():
    return os.environ.get("ORLIX_E2E_RECORDER",
                          os.path.join(TESTS_DIR, "recorders", "record.py"))


def artifacts_dir():
    return os.environ.get("ORLIX_E2E_ARTIFACTS", "")


def keep_all():
    return os.environ.get("ORLIX_E2E_KEEP") == "1"
