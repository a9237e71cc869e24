#!/usr/bin/env bash
# Builds the native tree and runs the JSON reader's benchmark: objects of
# 10,000 to 80,000 members (about a profile's 1 MiB), the time of each and per
# member, parsed and applied as a profile.
#   bench/json.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target json_bench >/dev/null
build/native/bin/json_bench "${1:-5}"
