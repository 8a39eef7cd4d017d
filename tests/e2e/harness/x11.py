"""Reading and driving windows on the test display with xprop, xwininfo, xdotool and wmctrl.

All functions take the environment that names the display (env["DISPLAY"]).
"""
import os
import re
import shutil
import subprocess

from .waits import scaled, wait_for


def _run(env, argv, check=True):
    done = subprocess.run(argv, env=env, capture_output=True, timeout=scaled(20))
    if check and done.returncode != 0:
        raise AssertionError(f"{argv[0]} failed ({done.returncode}): "
                             + done.stderr.decode(errors="replace").strip())
    return done


def _xprop(env, window, fmt, prop):
    """Raw text of `xprop -notype -f prop fmt ' = $0+'` for a window (or the root: None)."""
    where = ["-root"] if window is None else ["-id", str(window)]
    done = _run(env, ["xprop", *where, "-notype", "-f", prop, fmt, " = $0+\\n", prop],
                check=False)
    text = done.stdout.decode("utf-8", errors="replace").strip()
    if done.returncode != 0 or " = " not in text:
        return None
    return text.split(" = ", 1)[1]


def _numbers(text):
    return [int(n, 0) for n in re.findall(r"0x[0-9a-fA-F]+|\d+", text or "")]


def client_windows(env):
    """Top-level windows the window manager manages (_NET_CLIENT_LIST), in order."""
    return _numbers(_xprop(env, None, "32x", "_NET_CLIENT_LIST"))


def active_window(env):
    ids = _numbers(_xprop(env, None, "32x", "_NET_ACTIVE_WINDOW"))
    return ids[0] if ids and ids[0] else None


def window_pid(env, window):
    ids = _numbers(_xprop(env, window, "32c", "_NET_WM_PID"))
    return ids[0] if ids else None


def title_bytes(env, window):
    """The exact bytes of _NET_WM_NAME (UTF-8 by definition), or None when unset."""
    text = _xprop(env, window, "8x", "_NET_WM_NAME")
    if text is None:
        return None
    return bytes(_numbers(text))


def wm_class(env, window):
    done = _run(env, ["xprop", "-id", str(window), "-notype", "WM_CLASS"], check=False)
    return re.findall(r'"([^"]*)"', done.stdout.decode(errors="replace"))


def net_wm_state(env, window):
    """Set of atom names in _NET_WM_STATE, without the _NET_WM_STATE_ prefix."""
    text = _xprop(env, window, "32a", "_NET_WM_STATE") or ""
    return {a.strip().replace("_NET_WM_STATE_", "") for a in text.split(",") if a.strip()}


def is_maximized(env, window):
    state = net_wm_state(env, window)
    return {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= state


def geometry(env, window):
    """(x, y, width, height) of the client area, x/y relative to the root window."""
    out = _run(env, ["xwininfo", "-id", str(window)]).stdout.decode(errors="replace")

    def field(name):
        m = re.search(rf"{name}:\s+(-?\d+)", out)
        if not m:
            raise AssertionError(f"xwininfo gave no {name}: {out}")
        return int(m.group(1))

    return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
            field("Width"), field("Height"))


def size(env, window):
    return geometry(env, window)[2:]


def min_size_hint(env, window):
    """(width, height) of the program-specified minimum size in WM_NORMAL_HINTS, or None."""
    done = _run(env, ["xprop", "-id", str(window), "WM_NORMAL_HINTS"], check=False)
    m = re.search(r"program specified minimum size: (\d+) by (\d+)",
                  done.stdout.decode(errors="replace"))
    return (int(m.group(1)), int(m.group(2))) if m else None


def icons(env, window):
    """The images of _NET_WM_ICON as a list of (width, height, pixels as ARGB ints)."""
    data = _numbers(_xprop(env, window, "32c", "_NET_WM_ICON"))
    images = []
    i = 0
    while i + 2 <= len(data):
        w, h = data[i], data[i + 1]
        pixels = data[i + 2:i + 2 + w * h]
        if w <= 0 or h <= 0 or len(pixels) != w * h:
            break
        images.append((w, h, pixels))
        i += 2 + w * h
    return images


def unmaximize(env, window):
    _run(env, ["wmctrl", "-i", "-r", hex(window), "-b", "remove,maximized_vert,maximized_horz"])


def maximize(env, window):
    _run(env, ["wmctrl", "-i", "-r", hex(window), "-b", "add,maximized_vert,maximized_horz"])


def resize(env, window, width, height):
    _run(env, ["xdotool", "windowsize", str(window), str(width), str(height)])


def minimize(env, window):
    _run(env, ["xdotool", "windowminimize", str(window)])


def close(env, window):
    """Asks the window manager to close the window, as the title bar's close button does."""
    _run(env, ["wmctrl", "-i", "-c", hex(window)])


def wait_size(env, window, expected, timeout=30):
    return wait_for(lambda: size(env, window) == tuple(expected), timeout,
                    lambda: f"window {window:#x} to be {expected[0]}x{expected[1]} "
                            f"(it is {size(env, window)})")


def focus(env, window):
    _run(env, ["xdotool", "windowactivate", "--sync", str(window)], check=False)
    _run(env, ["xdotool", "windowfocus", "--sync", str(window)])


def key(env, window, *keys):
    """Types keys (xdotool names: "ctrl+r", "F5", "Escape") into the focused window."""
    focus(env, window)
    _run(env, ["xdotool", "key", "--clearmodifiers", *keys])


def key_here(env, *keys):
    """Types keys into whatever has the keyboard now (an open menu), without focusing a
    window first."""
    _run(env, ["xdotool", "key", *keys])


def type_text(env, window, text):
    focus(env, window)
    _run(env, ["xdotool", "type", "--delay", "30", text])


def click(env, window, x=None, y=None, button=1):
    """Clicks at (x, y) of the window's client area (default: its middle)."""
    left, top, width, height = geometry(env, window)
    x = width // 2 if x is None else x
    y = height // 2 if y is None else y
    focus(env, window)
    _run(env, ["xdotool", "mousemove", "--sync", str(left + x), str(top + y),
               "click", str(button)])


def scroll(env, window, up=True, modifiers=()):
    """One wheel step over the window's middle, with keys held (for example "ctrl")."""
    left, top, width, height = geometry(env, window)
    focus(env, window)
    argv = ["xdotool", "mousemove", "--sync", str(left + width // 2), str(top + height // 2)]
    argv += [a for m in modifiers for a in ("keydown", m)]
    argv += ["click", "4" if up else "5"]
    argv += [a for m in modifiers for a in ("keyup", m)]
    _run(env, argv)


def screenshot(env, window, path):
    """Saves the window's picture as png at path; with ORLIX_E2E_SHOTS=/some/dir set, a copy
    goes there too, to look at."""
    _run(env, ["import", "-window", str(window), path])
    where = os.environ.get("ORLIX_E2E_SHOTS")
    if where:
        os.makedirs(where, exist_ok=True)
        shutil.copy(path, where)
