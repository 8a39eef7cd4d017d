#!/bin/sh
# Runs a Windows program under wine in a prefix of the build's own, quietly and without a
# display (console and GUI-subsystem programs both write to the inherited standard streams):
#
#   wine_run.sh <prefix> <program.exe> [arguments...]
#   wine_run.sh --create <prefix>      makes the prefix once (wineboot -i), keeps an existing one
set -eu
export WINEDEBUG=-all
# No Mono or Gecko installer prompts, and no crash debugger: with winedbg a program that
# crashes ends with status 0, which would pass its test.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY

if [ "$1" = "--create" ]; then
  export WINEPREFIX="$2"
  if [ -f "$WINEPREFIX/system.reg" ]; then exit 0; fi
  rm -rf "$WINEPREFIX.part"
  WINEPREFIX="$WINEPREFIX.part" wineboot -i
  # wineboot returns before the registry is on disk; the server writes it when it ends.
  WINEPREFIX="$WINEPREFIX.part" wineserver -w
  mv "$WINEPREFIX.part" "$WINEPREFIX"
  exit 0
fi

export WINEPREFIX="$1"
shift
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine_run.sh: no wine prefix at $WINEPREFIX (the windows.wine_prefix test makes it)" >&2
  exit 2
fi
exec wine "$@"
