#!/usr/bin/env bash
# Builds the fuzz tree (build/fuzz, clang with libFuzzer) and runs each fuzz
# target for SECONDS (default 60) on a copy of its seed corpus, one job per
# core (JOBS, default the number of cores), the targets one after the
# other (TARGET: that one alone); prints each target's executions over all
# its jobs and the crashes it found. Not part of the test command.
#   bench/fuzz.sh [SECONDS [JOBS [TARGET]]]
# A crash input is kept under build/fuzz/runs/TARGET/; once fixed, add it to
# the target's regressions/ folder, where the test command replays it. A
# target's line may add libFuzzer options of its own after its folder (a
# memory bound: -rss_limit_mb, -malloc_limit_mb).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
jobs="${2:-$(nproc)}"
only="${3:-}"
targets=(
  "modbus_master_fuzz link/fuzz"
  "request_handler_fuzz sim/fuzz"
  "log_reader_fuzz cli/fuzz"
  "plot_picture_fuzz cli/fuzz/picture -rss_limit_mb=1024 -malloc_limit_mb=256"
)

scripts/setup.sh
cmake --preset fuzz >/dev/null
names=()
for entry in "${targets[@]}"; do names+=("${entry%% *}"); done
cmake --build --preset fuzz --target "${names[@]}" >/dev/null

status=0
for entry in "${targets[@]}"; do
  read -r target folder options <<<"$entry"
  [ -n "$only" ] && [ "$target" != "$only" ] && continue
  run="build/fuzz/runs/$target"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/crashes"
  cp "$folder"/corpus/* "$run/corpus/"
  # Fork mode: the jobs share one corpus, every failing input is written and
  # the run goes on. The parent's status lines count the executions of all
  # jobs that have ended; the last one, at the end of the run, is the count.
  set +e
  (cd "$run" && "$OLDPWD/build/fuzz/bin/$target" -max_total_time="$seconds" \
    -fork="$jobs" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -artifact_prefix=crashes/ ${options:-} corpus >fuzz.log 2>&1)
  set -e
  last=$(grep -E '^#[0-9]+: cov:' "$run/fuzz.log" | tail -n 1)
  executions=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"${last:-#0:}")
  count() { find "$run/crashes" -type f \( "$@" \) | wc -l; }
  crashes=$(count -name 'crash-*' -o -name 'leak-*')
  ooms=$(count -name 'oom-*')
  timeouts=$(count -name 'timeout-*')
  LC_ALL=C awk -v t="$target" -v n="$executions" -v s="$seconds" -v j="$jobs" \
    -v c="$crashes" -v o="$ooms" -v x="$timeouts" 'BEGIN {
      printf "%s: %d executions in %d s with %d jobs (%.0f a second), %d crashes, %d out of memory, %d time-outs\n",
        t, n, s, j, n / s, c, o, x
    }'
  if [ $((crashes + ooms + timeouts)) -gt 0 ]; then
    status=1
    find "$run/crashes" -type f ! -name 'slow-unit-*' -printf '  %p\n' | head -n 5
  fi
done
exit "$status"
