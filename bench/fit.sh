#!/usr/bin/env bash
# Builds the native tree and runs the table fit's benchmark: for each range
# of a Pt100, a Pt1000 and a calibrated sensor, the degree chosen, the error
# at the transmitter's singles and the time to fit, against the goals of
# 0.01 °C over -200..850 °C, 0.001 °C over 200 K or less and 50 ms; then the
# catalogue's six tables against their own curves, measured the same way.
#   bench/fit.sh [--no-setup]
# --no-setup: build without installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != --no-setup ]; then
  scripts/setup.sh
fi
cmake --preset native >/dev/null
cmake --build --preset native --target fit_bench >/dev/null
build/native/bin/fit_bench
