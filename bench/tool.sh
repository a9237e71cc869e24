#!/usr/bin/env bash
# Benchmarks of the tool itself, under Wine against the simulated
# transmitter:
# 1. connect and read-back time (choosing the port: identity, firmware,
#    serial number, communication settings, input configuration, sensor
#    table, filter, measurement) at 1200, 19200 and 115200 bit/s with the
#    simulator paced both ways (a request is taken once its last byte would
#    have arrived, replies go out at the line rate), against the wire-time
#    bound of those 18 frames and the silence before each (goal: at most 1.05);
# 2. the tool's CPU time over 30 s idle, over 30 s of "Číst" polling, and
#    over 30 s of polling with the trend window ("Průběh měření") open on a
#    span of a minute (goal: at most 0.2 %, as polling without it).
# Figures only.
#   bench/tool.sh [ROUNDS [SECONDS]]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
seconds=${2:-30}

scripts/build.sh >/dev/null
. scripts/demo-session.sh
unset ZV3_DISPLAY
state=$PWD/build/bench-tool

cpu_ticks() {  # user and system time of a process, in clock ticks
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# Request bytes and reply bytes of the 9 requests (8 each; 2n + 5 for n registers).
wire_ms() {
  LC_ALL=C awk -v rate="$1" 'BEGIN {
    bytes = 9 * 8 + (13 + 7 + 9 + 11 + 9 + 45 + 7 + 13 + 13)
    t35 = rate > 19200 ? 1.75 : 3.5 * 11 * 1000 / rate
    printf "%.1f", bytes * 11 * 1000 / rate + 18 * t35
  }'
}

echo "Connect and read-back, $rounds rounds each (a quarter of them at 1200 bit/s), simulator paced both ways:"
for row_rate in "0 1200" "4 19200" "7 115200"; do
  set -- $row_rate
  n=$rounds
  [ "$2" = 1200 ] && n=$(( (rounds + 3) / 4 ))
  demo_start "$state" --pace --baud "$2"
  wine "$ZV3_TOOL" >"$demo_state/tool.log" 2>&1 </dev/null &
  tool=$!
  demo_drive wait
  [ "$1" != 4 ] && demo_drive reach-at "$1"
  total=0
  for _ in $(seq "$n"); do
    demo_drive time-port "$ZV3_DEMO_PORT" >"$demo_state/ms.txt"
    ms=$(tr -d '\r\n' <"$demo_state/ms.txt")
    total=$((total + ms))
  done
  demo_drive text '#4' >"$demo_state/device.txt"
  [ "$(tr -d '\r\n' <"$demo_state/device.txt")" = "ZV3" ] || echo "  (the tool did not connect at $2 bit/s)"
  bound=$(wire_ms "$2")
  LC_ALL=C awk -v rate="$2" -v total="$total" -v n="$n" -v bound="$bound" 'BEGIN {
    mean = total / n
    printf "  %6d bit/s: %6.1f ms, wire-time bound %6.1f ms, ratio %.2f\n", rate, mean, bound, mean / bound
  }'
  if [ "$2" = 19200 ]; then
    pid=$(demo_tool_pid)
    hz=$(getconf CLK_TCK)
    before=$(cpu_ticks "$pid"); sleep "$seconds"; idle=$(($(cpu_ticks "$pid") - before))
    demo_drive read
    before=$(cpu_ticks "$pid"); sleep "$seconds"; polling=$(($(cpu_ticks "$pid") - before))
    demo_drive trend 0
    before=$(cpu_ticks "$pid"); sleep "$seconds"; trend=$(($(cpu_ticks "$pid") - before))
    cpu_line=$(LC_ALL=C awk -v hz="$hz" -v s="$seconds" -v idle="$idle" -v polling="$polling" \
      -v trend="$trend" 'BEGIN {
      printf "CPU time of the tool: %.2f s over %d s idle (%.2f %%), %.2f s over %d s of polling (%.2f %%),",
        idle / hz, s, 100 * idle / hz / s, polling / hz, s, 100 * polling / hz / s
      printf " %.2f s over %d s of polling with the trend window open (%.2f %%)",
        trend / hz, s, 100 * trend / hz / s
    }')
  fi
  demo_drive quit
  wait "$tool"
  demo_stop
done
echo "$cpu_line"
