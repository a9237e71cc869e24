#!/usr/bin/env bash
# Installs what is missing, then configures and builds the three trees: the
# native one (build/native), the same code with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/asan), and the 32-bit Win32 one
# (build/win32).
#
#   scripts/build.sh [--no-setup] [TREE...]
#
# TREE names some of them (native, asan, win32; win32 takes tools of the
# native tree, which comes first); --no-setup leaves out the install, for a
# caller that has done it. Each tree's build begins with a line
# "build: the TREE tree".
set -euo pipefail
cd "$(dirname "$0")/.."

setup=1
if [ "${1:-}" = --no-setup ]; then
  setup=0
  shift
fi
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(native asan win32)

[ "$setup" -eq 0 ] || scripts/setup.sh
for tree in "${trees[@]}"; do
  echo "build: the $tree tree"
  cmake --preset "$tree" >/dev/null
  cmake --build --preset "$tree"
done
