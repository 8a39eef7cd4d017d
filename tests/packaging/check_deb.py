"""Builds the Debian package of a build tree with cpack and checks it: control fields and
dependencies, the installed files, and what lintian, desktop-file-validate and appstreamcli
say about it (no errors, no warnings).

  check_deb.py <build tree> <program> <identifier> <version>

Prints "skipped: no release build ..." and exits 77 when the tree has no package configuration.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from skip_reasons import skip  # noqa: E402

TOOLS = {  # program: Debian package
    "cpack": "cmake", "dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev", "lintian": "lintian",
    "desktop-file-validate": "desktop-file-utils", "appstreamcli": "appstream",
}
HICOLOR_SIDES = [16, 24, 32, 48, 64, 128, 256, 512]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(command, quiet=False):
    print("$", " ".join(command), flush=True)
    result = subprocess.run(command, capture_output=True, text=True)
    output = (result.stdout + result.stderr).strip()
    if output and (not quiet or result.returncode != 0):
        print(output, flush=True)
    return result


def main():
    tree, program, identifier, version = sys.argv[1:5]
    config = os.path.join(tree, "CPackConfig.cmake")
    if not os.path.isfile(config):
        return skip("no release build in %s (no CPackConfig.cmake there; make it with "
                    "cmake --preset release && cmake --build --preset release)" % tree)
    missing = ["%s (Debian %s)" % (t, p) for t, p in TOOLS.items() if not shutil.which(t)]
    if missing:
        print("missing tools: " + ", ".join(missing))
        return 1

    # What the package installs must be up to date in the tree.
    built = run(["cmake", "--build", tree, "--target", program, "orlix_icons",
                 "orlix_packaging_files"])
    if built.returncode != 0:
        return 1

    with tempfile.TemporaryDirectory(prefix="orlix-deb-") as scratch:
        made = run(["cpack", "-G", "DEB", "--config", config, "-B", scratch])
        debs = [f for f in os.listdir(scratch) if f.endswith(".deb")]
        if made.returncode != 0 or len(debs) != 1:
            print("cpack made no package")
            return 1
        deb = os.path.join(scratch, debs[0])
        check(debs[0] == "%s_%s_amd64.deb" % (program, version), "file name " + debs[0])

        print(run(["dpkg-deb", "-I", deb], quiet=True).stdout, flush=True)

        def field(name):
            return run(["dpkg-deb", "-f", deb, name], quiet=True).stdout.strip()

        check(field("Package") == program, "Package")
        check(field("Version") == version, "Version")
        for name in ("Maintainer", "Section", "Priority", "Description", "Homepage"):
            check(field(name), "no %s field" % name)
        depends = [d.strip().split(" ")[0] for d in field("Depends").split(",")]
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libglib2.0-0"):
            check(library in depends, "Depends lacks %s (dpkg-shlibdeps): %s" % (library, depends))

        listing = run(["dpkg-deb", "-c", deb], quiet=True).stdout.splitlines()
        entries = {}
        for line in listing:
            parts = line.split(None, 5)
            entries[parts[5].lstrip(".").split(" -> ")[0]] = (parts[0], parts[1])
        expected = ["/usr/bin/" + program,
                    "/usr/share/applications/%s.desktop" % identifier,
                    "/usr/share/metainfo/%s.metainfo.xml" % identifier,
                    "/usr/share/icons/hicolor/scalable/apps/%s.svg" % identifier,
                    "/usr/share/man/man1/%s.1.gz" % program,
                    "/usr/share/doc/%s/copyright" % program,
                    "/usr/share/doc/%s/changelog.gz" % program]
        expected += ["/usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, identifier)
                     for s in HICOLOR_SIDES]
        for path in expected:
            check(path in entries, "the package lacks " + path)
        check(entries.get("/usr/bin/" + program, ("",))[0] == "-rwxr-xr-x",
              "the program is not mode 755")
        for path, (mode, owner) in entries.items():
            check(owner == "root/root", "%s is owned by %s" % (path, owner))
            check(path.startswith("/usr/") or path == "/", "%s lies outside /usr" % path)

        lint = run(["lintian", "--fail-on", "error,warning", "--display-info", deb])
        complaints = [l for l in lint.stdout.splitlines() if l[:2] in ("E:", "W:")]
        check(lint.returncode == 0 and not complaints, "lintian: %s" % complaints)

        root = os.path.join(scratch, "root")
        run(["dpkg-deb", "-x", deb, root])
        entry = run(["desktop-file-validate",
                     os.path.join(root, "usr/share/applications/%s.desktop" % identifier)])
        check(entry.returncode == 0 and not entry.stdout.strip(),
              "desktop-file-validate complains")
        meta = run(["appstreamcli", "validate", "--no-net", "--pedantic",
                    os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % identifier)])
        check(meta.returncode == 0, "appstreamcli validate fails")

    print("%d problem(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
