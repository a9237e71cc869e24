#!/usr/bin/env bash
# Builds the native tree and times a failed request under each fault of the
# simulated transmitter, beside its time-out budget; prints the figures.
#   bench/faults.sh [ROUNDS]      (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target fault_bench zv3sim >/dev/null
build/native/bin/fault_bench "${1:-10}" 2>/dev/null
