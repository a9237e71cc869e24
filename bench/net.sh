#!/usr/bin/env bash
# Builds the native tree and runs the network benchmark: zv3 log of 8
# simulated transmitters at 19200 bit/s, as fast as the line allows, on the
# pseudo-terminal directly, behind ser2net (raw, tcp://) and behind the
# simulator's Modbus TCP gateway (modbus-tcp://): readings per second
# against the wire bound of bench/bus.sh (goal: a ratio of at least 0.85 on
# the loopback interface), and the time each request adds to the wire,
# median and maximum. Figures only.
#   bench/net.sh [--no-setup] [ROUNDS]      (default 200)
# --no-setup: build without installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --no-setup ]; then
  shift
else
  scripts/setup.sh
fi
cmake --preset native >/dev/null
cmake --build --preset native --target net_bench zv3 zv3sim >/dev/null
build/native/bin/net_bench "${1:-200}" 2>/dev/null
