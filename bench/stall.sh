#!/usr/bin/env bash
# How long `zv3 log` takes to end after SIGTERM while its write waits on an
# output that takes nothing: --output a full FIFO that nobody reads, and
# standard output a full pipe into a program that never reads (goal: well
# under a second, whatever the output does). The stop comes while the
# first line waits, before the log gives up on the output.
# Figures only.
#   bench/stall.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}

cmake --preset native >/dev/null
cmake --build --preset native --target zv3 zv3sim >/dev/null
bin=$PWD/build/native/bin
state=$(mktemp -d)
"$bin/zv3sim" --link "$state/line" --no-stdin-control >"$state/sim.out" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null; rm -rf "$state"' EXIT
for _ in $(seq 100); do [ -e "$state/line" ] && break; sleep 0.05; done

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Sends SIGTERM to $1 once its first reading was taken, and prints the ms
# until it has ended.
stop_ms() {
  sleep 0.5
  local start
  start=$(now_ms)
  kill -TERM "$1"
  wait "$1" || true
  echo $(( $(now_ms) - start ))
}

report() {  # label, then one figure a line on standard input
  sort -n | awk -v label="$1" '{ v[NR] = $1 } END {
    printf "  %-40s median %5d ms, max %5d ms (%d rounds)\n", label, v[int((NR + 1) / 2)], v[NR], NR
  }'
}

for _ in $(seq "$rounds"); do
  rm -f "$state/pipe"
  mkfifo "$state/pipe"
  exec 3<>"$state/pipe"  # a reader that never reads, full from the start
  head -c 65536 /dev/zero >&3
  "$bin/zv3" log --port "$state/line" --interval 0 --output "$state/pipe" 2>/dev/null &
  stop_ms $!
  exec 3>&-
done | report "--output, a FIFO nobody reads:"

for _ in $(seq "$rounds"); do
  mkfifo "$state/out"
  exec 4<>"$state/out"
  head -c 65536 /dev/zero >&4
  "$bin/zv3" log --port "$state/line" --interval 0 >"$state/out" 2>/dev/null &
  stop_ms $!
  exec 4>&-
  rm -f "$state/out"
done | report "standard output, a pipe nobody reads:"
