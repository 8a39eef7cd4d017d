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
  # spelling dictionaries the web view finds through enchant (Persian and English)
  myspell-fa hunspell-en-us
  # the Windows cross build, its resources and icon file, its installer, and their tests under wine
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 icoutils wine wine64 python3-pefile nsis
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
