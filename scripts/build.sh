#!/usr/bin/env bash
# Installs what is missing, then configures and builds the three trees: the
# native one (build/native), the same code with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/asan), and the 32-bit Win32 one
# (build/win32).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
for tree in native asan win32; do
  cmake --preset "$tree" >/dev/null
  cmake --build --preset "$tree"
done
