#!/usr/bin/env bash
# Benchmarks of the tool itself, under Wine against the simulated
# transmitter:
# 1. connect and read-back time (choosing the port: identity, firmware,
#    serial number, communication settings, input configuration, sensor
#    table, filter, measurement) at 1200, 19200 and 115200 bit/s with the
#    simulator paced both ways (a request is taken once its last byte would
#    have arrived, replies go out at the line rate), against the wire-time
#    bound of those requests and replies and t3.5 before each frame, the
#    first being the silence the tool listens for once it has opened the
#    port (goal: at most 1.05); the requests are counted from the tool's
#    own steps (bench/connect_bound);
# 2. the tool's CPU time over 30 s idle, over 30 s of "Číst" polling, and
#    over 30 s of polling with the trend window ("Průběh měření") open on a
#    span of a minute (goal: at most 0.2 %, as polling without it); and the
#    mean period of the polling's readings in the simulator's log (goal:
#    the tool's one second).
# Figures only.
#   bench/tool.sh [--no-setup] [ROUNDS [SECONDS]]
# --no-setup: build without installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=(scripts/build.sh)
if [ "${1:-}" = --no-setup ]; then
  build+=(--no-setup)
  shift
fi
rounds=${1:-10}
seconds=${2:-30}

"${build[@]}" native win32 >/dev/null
. scripts/demo-session.sh
unset ZV3_DISPLAY
state=$PWD/build/bench-tool

cpu_ticks() {  # user and system time of a process, in clock ticks
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# The mean time between the readings (function 4 at register 32) received
# in the simulator's log lines on the standard input, in ms.
reading_period_ms() {
  LC_ALL=C awk -F'"t":' '/"dir":"rx"/ && /"function":4,"first":32,/ {
    split($2, field, ","); t = field[1]
    if (n++ == 0) first = t
    last = t
  } END { if (n > 1) printf "%.0f", 1000 * (last - first) / (n - 1); else printf "?" }'
}

connect_bound=$PWD/build/native/bin/connect_bound
read -r requests bytes silences _ < <("$connect_bound" 1200)

echo "Connect and read-back, $rounds rounds each (a quarter of them at 1200 bit/s), simulator paced both ways;"
echo "bound: $requests requests and their replies, $bytes bytes, $silences x t3.5:"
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
  read -r _ _ _ bound < <("$connect_bound" "$2")
  LC_ALL=C awk -v rate="$2" -v total="$total" -v n="$n" -v bound="$bound" 'BEGIN {
    mean = total / n
    printf "  %6d bit/s: %6.1f ms, wire-time bound %6.1f ms, ratio %.2f\n", rate, mean, bound, mean / bound
  }'
  if [ "$2" = 19200 ]; then
    pid=$(demo_tool_pid)
    hz=$(getconf CLK_TCK)
    before=$(cpu_ticks "$pid"); sleep "$seconds"; idle=$(($(cpu_ticks "$pid") - before))
    demo_drive read
    from=$(wc -l <"$demo_state/sim.log")
    before=$(cpu_ticks "$pid"); sleep "$seconds"; polling=$(($(cpu_ticks "$pid") - before))
    period=$(tail -n +"$((from + 1))" "$demo_state/sim.log" | reading_period_ms)
    demo_drive trend 0
    before=$(cpu_ticks "$pid"); sleep "$seconds"; trend=$(($(cpu_ticks "$pid") - before))
    cpu_line=$(LC_ALL=C awk -v hz="$hz" -v s="$seconds" -v idle="$idle" -v polling="$polling" \
      -v trend="$trend" -v period="$period" 'BEGIN {
      printf "CPU time of the tool: %.2f s over %d s idle (%.2f %%), %.2f s over %d s of polling (%.2f %%),",
        idle / hz, s, 100 * idle / hz / s, polling / hz, s, 100 * polling / hz / s
      printf " %.2f s over %d s of polling with the trend window open (%.2f %%)",
        trend / hz, s, 100 * trend / hz / s
      printf "; reading period while polling %s ms", period
    }')
  fi
  demo_drive quit
  wait "$tool"
  demo_stop
done
echo "$cpu_line"
