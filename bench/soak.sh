#!/usr/bin/env bash
# Soak run: the real ZV3 config under Wine reads the simulated transmitter
# once a second for a set time while faults go on and off at random. It
# samples the tool's resident memory, its number of windows and its GDI and
# USER objects (where Wine counts them), and prints their first and last
# values and their slope. They must stay flat.
#
#   bench/soak.sh [SECONDS]      (default 600: ten minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${1:-600}
sample_every=10
fault_every=5

scripts/build.sh >/dev/null
. scripts/demo-session.sh
unset ZV3_DISPLAY
demo_start "$PWD/build/soak"
trap demo_stop EXIT
samples=$demo_state/samples.txt
: >"$samples"

wine "$ZV3_TOOL" >"$demo_state/tool.log" 2>&1 </dev/null &
tool=$!
demo_drive wait
demo_drive port "$ZV3_DEMO_PORT"
demo_drive read
pid=$(demo_tool_pid) || { echo "soak: the tool of this session is not running" >&2; exit 1; }

faults=("silence on" "crc on" "delay 300" "cut 6" "late 3" "broken on" "extra 4"
        "exception 4 32" "identity XYZ" "unplug 1500")
start=$(date +%s)
next_sample=$start
next_fault=$start
on=""
echo "Soak: ${duration} s against the simulator on $ZV3_DEMO_PORT; samples every ${sample_every} s."
while :; do
  now=$(date +%s)
  elapsed=$((now - start))
  [ "$elapsed" -ge "$duration" ] && break
  if [ "$now" -ge "$next_fault" ]; then
    if [ -n "$on" ]; then
      demo_sim clear >/dev/null
      # A pulled-out adapter comes back as a new device: the user chooses it again.
      [ "$on" = "unplug 1500" ] && { sleep 2; demo_drive port "$ZV3_DEMO_PORT"; }
      on=""
    elif [ $((RANDOM % 2)) -eq 0 ]; then
      on=${faults[$((RANDOM % ${#faults[@]}))]}
      demo_sim "$on" >/dev/null
    fi
    next_fault=$((now + fault_every))
  fi
  if [ "$now" -ge "$next_sample" ]; then
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    read -r _ windows _ gdi _ user < <(demo_drive resources > "$demo_state/resources.txt"; cat "$demo_state/resources.txt")
    echo "$elapsed $rss $windows $gdi $user" >>"$samples"
    next_sample=$((now + sample_every))
  fi
  sleep 1
done
demo_sim clear >/dev/null
requests=$(grep -c '"dir":"rx"' "$demo_state/sim.log" || true)
demo_drive quit
wait "$tool"

# First and last values, and the least-squares slope per hour.
LC_ALL=C awk -v requests="$requests" '
  { t[NR] = $1; for (i = 2; i <= 5; ++i) v[i, NR] = $i; n = NR }
  END {
    split("resident memory (KiB)|windows|GDI objects|USER objects", name, "|")
    printf "%d samples over %d s, %d requests answered or not\n", n, t[n] - t[1], requests
    for (i = 2; i <= 5; ++i) {
      st = sv = stt = stv = 0
      for (k = 1; k <= n; ++k) { st += t[k]; sv += v[i, k]; stt += t[k] * t[k]; stv += t[k] * v[i, k] }
      d = n * stt - st * st
      slope = d ? (n * stv - st * sv) / d * 3600 : 0
      printf "  %-22s first %8s  last %8s  slope %+10.2f per hour\n", name[i - 1], v[i, 1], v[i, n], slope
    }
  }' "$samples"
