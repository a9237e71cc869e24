#!/usr/bin/env bash
# Builds the fuzz tree (build/fuzz, clang with libFuzzer) and runs each fuzz
# target for SECONDS (default 60) on a copy of its seed corpus; prints each
# target's executions and the crashes it found. Not part of the test command.
#   bench/fuzz.sh [SECONDS]
# A crash input is kept under build/fuzz/runs/TARGET/; once fixed, add it to
# the target's regressions/ folder, where the test command replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
targets=(
  "modbus_master_fuzz link/fuzz"
  "request_handler_fuzz sim/fuzz"
)

scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target modbus_master_fuzz request_handler_fuzz >/dev/null

status=0
for entry in "${targets[@]}"; do
  read -r target folder <<<"$entry"
  run="build/fuzz/runs/$target"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/crashes"
  cp "$folder"/corpus/* "$run/corpus/"
  # Fork mode: every failing input is written and the run goes on; the last
  # status line counts the executions.
  set +e
  build/fuzz/bin/"$target" -max_total_time="$seconds" \
    -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -artifact_prefix="$run/crashes/" "$run/corpus" >"$run/fuzz.log" 2>&1
  set -e
  last=$(grep -E '^#[0-9]+: cov:' "$run/fuzz.log" | tail -n 1)
  executions=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"${last:-#0:}")
  count() { find "$run/crashes" -type f \( "$@" \) | wc -l; }
  crashes=$(count -name 'crash-*' -o -name 'leak-*')
  ooms=$(count -name 'oom-*')
  timeouts=$(count -name 'timeout-*')
  echo "$target: $executions executions in $seconds s, $crashes crashes," \
    "$ooms out of memory, $timeouts time-outs"
  if [ $((crashes + ooms + timeouts)) -gt 0 ]; then
    status=1
    find "$run/crashes" -type f ! -name 'slow-unit-*' -printf '  %p\n' | head -n 5
  fi
done
exit "$status"
