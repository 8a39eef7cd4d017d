"""Runs a Windows build of the shell under wine and checks how it ends: exactly one line on
standard error (a Windows text line, ending in CR LF), nothing on standard output, and a status
that is not success. Arguments on the command line must change nothing.

  run_exe.py --wine-run wine_run.sh --prefix <wine prefix> --exe <program.exe>
             --expect <line> [--status N]
"""
import argparse
import subprocess
import sys


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--expect", required=True)
    parser.add_argument("--status", type=int, default=3)
    args = parser.parse_args()

    failures = []
    for extra in ([], ["--help", "/S", "https://example.com/"]):
        run = subprocess.run(["/bin/sh", args.wine_run, args.prefix, args.exe, *extra],
                             capture_output=True, timeout=120)
        what = f"with arguments {extra}" if extra else "without arguments"
        stderr = run.stderr.decode("utf-8", "replace")
        line = args.expect + "\r\n"
        if stderr != line:
            failures.append(f"{what}: standard error is {stderr!r}, not {line!r}")
        if run.stdout:
            failures.append(f"{what}: standard output is {run.stdout!r}, not empty")
        if run.returncode == 0:
            failures.append(f"{what}: the status is 0 (success)")
        elif run.returncode != args.status:
            failures.append(f"{what}: the status is {run.returncode}, not {args.status}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
