#!/usr/bin/env bash
# Builds the native tree and runs the MQTT benchmark: the time from a
# reading of zv3 log to its arrival at mosquitto_sub, through a broker of
# its own on the loopback interface; prints its figures.
#   bench/mqtt.sh [READINGS]      (default 60, one a second)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target mqtt_bench zv3 zv3sim >/dev/null
build/native/bin/mqtt_bench "${1:-60}" 2>/dev/null
