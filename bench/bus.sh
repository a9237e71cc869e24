#!/usr/bin/env bash
# Builds the native tree and runs the bus benchmark: zv3 log of 8 simulated
# transmitters on one paced line; prints its figures.
#   bench/bus.sh [ROUNDS]      (default 200)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target bus_bench zv3 zv3sim >/dev/null
build/native/bin/bus_bench "${1:-200}" 2>/dev/null
