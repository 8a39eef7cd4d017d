#!/usr/bin/env bash
# Installs a built orlix-writing .deb into a fresh Debian 12 (debootstrap, minbase) and starts
# it there under Xvfb, the way a user of a new machine would get it: checks that the window
# appears with the desktop entry's window class and that its icon is the packaged 32 x 32 icon,
# pixel for pixel, and keeps a screenshot.
#
#   sudo tools/try-deb-in-chroot.sh build/release/orlix-writing_1.0.0_amd64.deb [root-dir]
#
# Needs root (debootstrap, chroot, mounts), the debootstrap package and a Debian mirror. The
# root directory (default: a new one under /tmp) is kept for another run; the screenshot is
# written to <root-dir>/tmp/shot.png.
set -euo pipefail

deb=$(realpath "${1:?usage: $0 <package.deb> [root-dir]}")
root=$(realpath "${2:-$(mktemp -d /tmp/orlix-deb12.XXXXXX)}")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [ ! -x "$root/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$root" "$mirror"
fi

mounted=()
cleanup() {
  # The web engine's helper processes may still be ending: end whatever runs in the root first.
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && kill "${proc#/proc/}" 2>/dev/null
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    for _ in 1 2 3 4 5; do umount "${mounted[$i]}" 2>/dev/null && break; sleep 1; done
  done
}
trap cleanup EXIT
for m in proc dev dev/pts; do
  if ! mountpoint -q "$root/$m"; then
    case $m in
      proc) mount -t proc proc "$root/proc" ;;
      *) mount --bind "/$m" "$root/$m" ;;
    esac
    mounted+=("$root/$m")
  fi
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/pkg"
cp "$deb" "$root/pkg/"

chroot "$root" env DEBIAN_FRONTEND=noninteractive bash -c "
  apt-get update -qq &&
  apt-get install -y -qq /pkg/$(basename "$deb") xvfb x11-utils xdotool imagemagick >/dev/null"

cat >"$root/tmp/start-shell.sh" <<'EOF'
#!/bin/bash
set -u
Xvfb :7 -nolisten tcp -screen 0 1280x900x24 >/tmp/xvfb.log 2>&1 &
xvfb=$!
export DISPLAY=:7 HOME=/root DBUS_SESSION_BUS_ADDRESS=disabled:
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
orlix-writing >/tmp/shell.log 2>&1 &
shell=$!
status=1
window=$(timeout 60 xdotool search --sync --onlyvisible --class Orlix-writing | head -1)
if [ -n "$window" ]; then
  xprop -id "$window" WM_CLASS
  # _NET_WM_ICON: width, height, then one ARGB word per pixel; the packaged icon as RGBA bytes.
  xprop -id "$window" -notype 32c _NET_WM_ICON | tr -d ',' | cut -d= -f2 | tr ' ' '\n' |
    sed '/^$/d' | tail -n +3 |
    awk '{ printf "%d %d %d %d\n", int($1/65536)%256, int($1/256)%256, $1%256, int($1/16777216) }' \
    >/tmp/window-icon.txt
  convert /usr/share/icons/hicolor/32x32/apps/io.orlix.desktop.writing.png -depth 8 rgba:- |
    od -An -v -tu1 -w4 | awk '{ print $1, $2, $3, $4 }' >/tmp/packaged-icon.txt
  if [ "$(wc -l </tmp/window-icon.txt)" -eq 1024 ] && cmp -s /tmp/window-icon.txt /tmp/packaged-icon.txt; then
    echo "window icon: the packaged 32x32 icon, all 1024 pixels equal"
    status=0
  else
    echo "window icon differs from the packaged 32x32 icon"
  fi
  sleep 2
  import -window root /tmp/shot.png
else
  echo "no window appeared"; cat /tmp/shell.log
fi
kill "$shell" 2>/dev/null; wait "$shell" 2>/dev/null
kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
exit $status
EOF
chmod +x "$root/tmp/start-shell.sh"
chroot "$root" dpkg-query -W -f='installed ${Package} ${Version}\n' orlix-writing
chroot "$root" /tmp/start-shell.sh
echo "screenshot: $root/tmp/shot.png"
