"""Says after a ctest run why tests were skipped.

  skip_reasons.py --clear <folder>   before the tests (CTEST_CUSTOM_PRE_TEST)
  skip_reasons.py <folder>           after them (CTEST_CUSTOM_POST_TEST)

ctest shows a skipped test only as "***Skipped" (its output only with -V). A test that skips
also writes its reason to the file ORLIX_SKIP_REASON_FILE names, <folder>/<test name> (see
tests/CMakeLists.txt); this prints those files of the run. It never fails the run.

Test scripts skip through skip() here, which prints that line and writes that file.
"""
import os
import shutil
import sys

SKIPPED = 77  # the exit status ctest's SKIP_RETURN_CODE names for these tests


def skip(reason):
    """Prints the skip line ctest looks for and leaves it where the run's summary finds it;
    returns the skipped exit status."""
    line = "skipped: " + reason
    print(line, flush=True)
    where = os.environ.get("ORLIX_SKIP_REASON_FILE")
    if where:
        try:
            os.makedirs(os.path.dirname(where), exist_ok=True)
            with open(where, "w", encoding="utf-8") as f:
                f.write(line + "\n")
        except OSError as e:
            print(f"cannot write {where}: {e}")
    return SKIPPED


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
