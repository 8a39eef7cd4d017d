#!/usr/bin/python3
"""Checks that an executable carries none of the test-certificate code path.

    check_binary.py BINARY --cert PEM --source-root DIR [--expect-present]

Looks in the file's bytes for: PEM armour, any base64 line of the test certificate, a piece of
its DER form, and the markers of the code path: the names that the test-certificate sources
(webshell/gtk/*test_cert*) declare or use and that no other source of the shell uses (library
functions the code path imports show up in the dynamic symbol table even of a stripped
binary). With --expect-present it checks the opposite, to prove that the check can see a
test build's certificate code at all.

Exit status: 0 ok, 1 check failed, 77 BINARY does not exist (skipped, with a
"skipped: no release build ..." line).
"""
import argparse
import base64
import glob
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from skip_reasons import skip  # noqa: E402

IDENTIFIER = re.compile(r"\b(?:webkit|g|gtk|soup)_[a-z0-9_]+\b")
STRING = re.compile(r'"((?:[^"\\\n]|\\.){6,})"')


def cert_fragments(pem_path):
    with open(pem_path, encoding="ascii") as f:
        pem = f.read()
    lines = [l.strip() for l in pem.splitlines() if l.strip() and not l.startswith("-----")]
    der = base64.b64decode("".join(lines))
    middle = len(der) // 2
    fragments = {f"base64 line {i}": l.encode() for i, l in enumerate(lines) if len(l) >= 40}
    fragments["DER bytes"] = der[middle:middle + 48]
    fragments["PEM armour"] = b"-----BEGIN CERTIFICATE-----"
    fragments["private key armour"] = b"PRIVATE KEY-----"
    return fragments


def code_path_markers(source_root):
    own = sorted(glob.glob(os.path.join(source_root, "webshell", "gtk", "*test_cert*")))
    if not own:
        return {}, own
    others = []
    for pattern in ("webshell/**/*.cpp", "webshell/**/*.h", "desktop/src/**/*.cpp",
                    "desktop/src/**/*.h"):
        others += [p for p in glob.glob(os.path.join(source_root, pattern), recursive=True)
                   if p not in own]
    other_text = ""
    for path in others:
        with open(path, encoding="utf-8", errors="replace") as f:
            other_text += f.read()
    markers = {"kTestCertificatePem": b"kTestCertificatePem",
               "trust_test_certificate": b"trust_test_certificate",
               "WEBSHELL_TEST_CERT": b"WEBSHELL_TEST_CERT"}
    for path in own:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in set(IDENTIFIER.findall(text)):
            if not re.search(rf"\b{re.escape(name)}\b", other_text):
                # A C function the code path imports: a whole entry of the symbol string
                # tables, so NUL on both sides (no match inside a longer name).
                markers[name] = b"\0" + name.encode() + b"\0"
        for literal in set(STRING.findall(text)):
            if "\\" not in literal and literal not in other_text:
                markers[f'"{literal}"'] = literal.encode()
    return markers, own


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--source-root", required=True)
    parser.add_argument("--expect-present", action="store_true")
    args = parser.parse_args()
    if not os.path.exists(args.binary):
        return skip(f"no release build at {args.binary} (make it with cmake --preset release "
                    f"&& cmake --build --preset release --target orlix-writing)")
    with open(args.binary, "rb") as f:
        data = f.read()
    fragments = cert_fragments(args.cert)
    markers, sources = code_path_markers(args.source_root)
    print(f"{args.binary}: {len(data)} bytes; {len(fragments)} certificate fragments; "
          f"{len(markers)} code-path markers from {[os.path.basename(s) for s in sources]}")
    found = {name for name, needle in {**fragments, **markers}.items() if needle in data}
    if args.expect_present:
        cert_found = found & set(fragments)
        code_found = found & set(markers)
        print(f"found certificate fragments: {sorted(cert_found)}")
        print(f"found code-path markers: {sorted(code_found)}")
        if not cert_found or (markers and not code_found):
            print("FAILED: the check does not see the test build's certificate code path")
            return 1
        return 0
    if found:
        print(f"FAILED: the binary carries the test-certificate code path: {sorted(found)}")
        return 1
    print("ok: no trace of the test certificate or its code path")
    return 0


if __name__ == "__main__":
    sys.exit(main())
