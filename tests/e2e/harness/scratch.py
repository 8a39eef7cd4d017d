"""A test's scratch folders: a session bus that starts nothing by itself, and removal that first
unmounts whatever was mounted below the folder.

On a desktop machine the session bus can start services on demand; the document portal then
mounts a FUSE folder at $XDG_RUNTIME_DIR/doc, and once its process is gone that mount makes
removing the runtime folder fail ("Software caused connection abort"). Tests therefore run with
DBUS_SESSION_BUS_ADDRESS=disabled: or a private bus from bus_config() (no service folders, so
nothing is activated), and remove_tree() unmounts before it deletes. Removal problems are
returned, never raised: a test's result must not depend on its clean-up.
"""
import os
import shutil
import subprocess

# The stock session bus configuration without <standard_session_servicedirs/> and without the
# local include files: only programs the test starts itself are on the bus.
_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def bus_config(path, socket_dir):
    """Writes a private session bus configuration to `path`; its socket goes in socket_dir."""
    with open(path, "w", encoding="utf-8") as f:
        f.write(_BUS_CONFIG.format(dir=socket_dir.replace("&", "&amp;").replace("<", "&lt;")))
    return path


def _unescape(field):
    # /proc/self/mountinfo writes space, tab, newline and backslash as \ooo.
    out, i = [], 0
    while i < len(field):
        code = field[i + 1:i + 4]
        if field[i] == "\\" and len(code) == 3 and code.isdigit():
            out.append(chr(int(field[i + 1:i + 4], 8)))
            i += 4
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def mounts_below(path):
    """Mount points at or below `path`, deepest first."""
    root = os.path.realpath(path)
    found = []
    try:
        with open("/proc/self/mountinfo", encoding="utf-8", errors="surrogateescape") as f:
            for line in f:
                fields = line.split()
                if len(fields) < 5:
                    continue
                point = _unescape(fields[4])
                if point == root or point.startswith(root.rstrip("/") + "/"):
                    found.append(point)
    except OSError:
        return []
    return sorted(set(found), key=len, reverse=True)


def _unmount(point):
    """Detaches one mount (lazily: a FUSE mount whose process died cannot be unmounted
    otherwise); answers what went wrong, or ''."""
    tried = []
    for argv in (["fusermount3", "-u", "-z", point], ["fusermount", "-u", "-z", point],
                 ["umount", "-l", point]):
        if not shutil.which(argv[0]):
            continue
        try:
            done = subprocess.run(argv, capture_output=True, text=True, timeout=20)
        except (OSError, subprocess.TimeoutExpired) as e:
            tried.append(f"{argv[0]}: {e}")
            continue
        if point not in mounts_below(point):
            return ""
        tried.append(f"{argv[0]}: {(done.stderr or done.stdout).strip() or done.returncode}")
    return "; ".join(tried) or "no fusermount3, fusermount or umount found"


def unmount_below(path):
    """Detaches every mount at or below `path`; answers a list of problems."""
    problems = []
    for point in mounts_below(path):
        why = _unmount(point)
        if why:
            problems.append(f"cannot unmount {point}: {why}")
    return problems


def remove_tree(path):
    """Unmounts everything below `path`, then deletes it. Answers a list of problems (empty when
    the folder is gone)."""
    problems = unmount_below(path)

    def note(_function, failed_path, exc_info):
        problems.append(f"cannot remove {failed_path}: {exc_info[1]}")

    if os.path.lexists(path):
        shutil.rmtree(path, onerror=note)
    return problems
