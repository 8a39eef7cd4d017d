"""Says after a ctest run why tests were skipped.

  skip_reasons.py --clear <folder>   before the tests (CTEST_CUSTOM_PRE_TEST)
  skip_reasons.py <folder>           after them (CTEST_CUSTOM_POST_TEST)

ctest shows a skipped test only as "***Skipped" (its output only with -V). A test that skips
also writes its reason to the file ORLIX_SKIP_REASON_FILE names, <folder>/<test name> (see
tests/CMakeLists.txt); this prints those files of the run. It never fails the run.
"""
import os
import shutil
import sys


def main():
    args = sys.argv[1:]
    if args and args[0] == "--clear":
        shutil.rmtree(args[1], ignore_errors=True)
        return 0
    folder = args[0]
    try:
        names = sorted(os.listdir(folder))
    except OSError:
        return 0
    if names:
        print("\nWhy tests were skipped:")
    for name in names:
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            print(f"  {name}: {f.read().strip()}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as e:  # a summary must not turn a test run into a failure
        print(f"skip_reasons.py: {e}", file=sys.stderr)
        sys.exit(0)
