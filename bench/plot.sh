#!/usr/bin/env bash
# Builds the native tree and runs the plot benchmark: zv3 plot of a day's
# log of 8 units at 1 s, generated in CSV and in JSON lines; prints the time
# per million readings and the SVG's size; then a month of such days, a
# file a day: the readings a second and the peak memory against their goals.
#   bench/plot.sh [--no-setup]
# --no-setup: build without installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != --no-setup ]; then
  scripts/setup.sh
fi
cmake --preset native >/dev/null
cmake --build --preset native --target plot_bench zv3 >/dev/null
folder=build/native/plot-bench
mkdir -p "$folder"
build/native/bin/plot_bench "$folder"
