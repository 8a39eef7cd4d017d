#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the shell needs.
# Run as root (or through sudo) on a fresh machine; safe to run again.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libicu-dev libpcre2-dev libbrotli-dev
  libsimdjson-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  # build-time tools
  librsvg2-bin libpng-dev
  # packaging checks
  lintian desktop-file-utils appstream dpkg-dev
  # tests: display, window manager, window inspection, screenshots, certificates, buses
  xvfb xauth openbox xdotool wmctrl x11-utils imagemagick openssl python3 dbus
  # the real speech programs, for the speech smoke test
  speech-dispatcher
  # the start-up benchmark's comparisons (bench/startup)
  chromium surf
  # spelling dictionaries the web view finds through enchant (Persian and English)
  myspell-fa hunspell-en-us
  # the Windows cross build, its resources and icon file, its installer, and their tests under wine
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 icoutils wine wine64 python3-pefile nsis
  # cross-building the Windows libraries from Debian's sources (tools/windows-deps/build.sh)
  dpkg-dev make icu-devtools
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# The Windows libraries are built from Debian's source packages, so apt needs deb-src lines:
# made from the bookworm deb entries in place (same mirrors, suites and keys), in files of
# their own.
need_update=0
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
  deb_src=/etc/apt/sources.list.d/orlix-deb-src
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && [ "$f" != "$deb_src.sources" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /Suites:[^\n]*bookworm/ && /(^|\n)Types:[^\n]*deb/ && !/Enabled: *no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
  done | "${sudo_cmd[@]}" tee "$deb_src.sources" >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*bookworm.*\)$/deb-src \1/p' /etc/apt/sources.list \
      | "${sudo_cmd[@]}" tee "$deb_src.list" >/dev/null
  fi
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "$need_update" = 1 ] || [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# The Windows build's libraries and web view SDK, into the user's cache (reused when present;
# the first build takes about two minutes on two cores). Built as the user who asked, not as
# root, when run through sudo.
as_user=()
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  as_user=(sudo -u "$SUDO_USER" -H)
fi
"${as_user[@]}" bash "$(dirname "$0")/windows-deps/build.sh" "$(nproc)"
