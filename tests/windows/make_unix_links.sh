#!/bin/sh
# Lays out, afresh, the links that the Windows update writer's tests plant from the Unix side
# (wine makes no links of its own, and shows a Unix link as the entry it points to):
#
#   make_unix_links.sh <folder>
#
#   <folder>/folder-link/tmp/orlix-update -> ../elsewhere      (the download folder a link)
#   <folder>/file-link/tmp/orlix-update/setup.exe -> ../../victim  (a link under the name)
set -eu
root=$1
rm -rf "$root"
mkdir -p "$root/folder-link/tmp" "$root/folder-link/elsewhere" "$root/file-link/tmp/orlix-update"
chmod 700 "$root/folder-link/elsewhere" "$root/file-link/tmp/orlix-update"
ln -s ../elsewhere "$root/folder-link/tmp/orlix-update"
printf keep > "$root/file-link/victim"
ln -s ../../victim "$root/file-link/tmp/orlix-update/setup.exe"
