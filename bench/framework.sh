#!/usr/bin/env bash
# Builds the Win32 tree and runs the window framework's benchmark under Wine:
# the idle message loop's CPU time, and the cost of a dispatched message.
#   bench/framework.sh [IDLE_SECONDS [MESSAGES]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
state=$PWD/build/bench
cmake/wine-session.sh start "$state" "$state/wineprefix" >/dev/null
trap 'cmake/wine-session.sh stop "$state" "$state/wineprefix"' EXIT
cmake/wine-run.sh "$state" build/win32/bin/framework_bench.exe "${1:-5}" "${2:-200000}"
