#!/usr/bin/env bash
# Builds the native tree and runs the plot benchmark: zv3 plot of a day's
# log of 8 units at 1 s, generated in CSV and in JSON lines; prints the time
# per million readings and the SVG's size.
#   bench/plot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target plot_bench zv3 >/dev/null
folder=build/native/plot-bench
mkdir -p "$folder"
build/native/bin/plot_bench "$folder"
