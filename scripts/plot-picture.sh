#!/usr/bin/env bash
# The picture of zv3 plot in docs/: a day's log of 4 units at 10 s, with a
# sensor fault, an offline unit and a spike, drawn by zv3 plot and rendered
# to PNG by rsvg-convert.
#   scripts/plot-picture.sh [--no-setup] [OUTPUT_DIR]     (default: docs/)
# --no-setup: build without installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
setup=1
if [ "${1:-}" = --no-setup ]; then
  setup=0
  shift
fi
out=$(realpath -m "${1:-docs}")
mkdir -p "$out"

if [ "$setup" = 1 ]; then
  scripts/setup.sh
fi
cmake --preset native >/dev/null
cmake --build --preset native --target plot_bench zv3 >/dev/null
work=build/plot-picture
mkdir -p "$work"
build/native/bin/plot_bench --sample "$work/bench.csv"
build/native/bin/zv3 plot "$work/bench.csv" -o "$work/bench.svg" \
  --title "Bench, 4 transmitters, 2024-05-01" >/dev/null
rsvg-convert "$work/bench.svg" -o "$out/plot.png"
ls "$out/plot.png"
