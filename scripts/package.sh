#!/usr/bin/env bash
# Makes the release packages, into dist/ or DIR:
#   zv3config-VERSION-win32.zip   zv3config.exe and zv3.exe (stripped),
#                                 README.txt, LICENSE, SHA256SUMS
#   zv3config-VERSION-setup.exe   the same as a Windows setup program
#   zv3-tools_VERSION-1_ARCH.deb  zv3 and zv3sim with their man pages and
#                                 zv3's bash completion
#
#   scripts/package.sh [DIR]
#
# Installs what is missing, builds the native and the Win32 trees, and runs
# CPack in each.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-dist}")
# One time for everything the packages stamp: strip writes it into each
# executable's header, so the zip and the setup program, stripped apart,
# carry the same bytes. The last commit's time, unless the caller set one.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

scripts/setup.sh
for tree in native win32; do
  cmake --preset "$tree" >/dev/null
  cmake --build --preset "$tree"
done
mkdir -p "$out"
# package TREE SUFFIX...: CPack in the tree, and its packages into the output.
package() {
  local tree=build/$1 suffix
  shift
  rm -rf "$tree/packages"
  if ! (cd "$tree" && cpack -B "$PWD/packages" >cpack.log 2>&1); then
    cat "$tree/cpack.log" >&2
    return 1
  fi
  for suffix in "$@"; do
    cp "$tree"/packages/*."$suffix" "$out"/
  done
}
package native deb
package win32 zip exe
ls "$out"
