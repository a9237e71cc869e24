#!/usr/bin/env bash
# Builds the native tree and runs the benchmarks; prints their figures.
#   bench/run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target readback_bench zv3sim >/dev/null
build/native/bin/readback_bench "${1:-20}" 2>/dev/null
