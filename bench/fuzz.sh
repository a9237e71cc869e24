#!/usr/bin/env bash
# Builds the fuzz tree (build/fuzz, clang with libFuzzer) and runs each fuzz
# target for SECONDS (default 60) on a copy of its seed corpus, one job per
# core (JOBS, default the number of cores), the targets one after the
# other (TARGET: that one alone); prints each target's executions over all
# its jobs and the crashes it found. With --together the targets run side
# by side for SECONDS in all, sharing the JOBS among them. Not part of the
# test command.
#   bench/fuzz.sh [--together] [SECONDS [JOBS [TARGET]]]
# A crash input is kept under build/fuzz/runs/TARGET/; once fixed, add it to
# the target's regressions/ folder, where the test command replays it. A
# target's line may add libFuzzer options of its own after its folder (a
# memory bound: -rss_limit_mb, -malloc_limit_mb).
set -euo pipefail
cd "$(dirname "$0")/.."

together=0
if [ "${1:-}" = --together ]; then
  together=1
  shift
fi
seconds="${1:-60}"
jobs="${2:-$(nproc)}"
only="${3:-}"
# The target, the folder of its corpus, and options of its own.
targets=(
  "modbus_master_fuzz link/fuzz"
  "line_address_fuzz link/fuzz/line_address"
  "request_handler_fuzz sim/fuzz"
  "control_line_fuzz sim/fuzz/control_line"
  "log_reader_fuzz readings/fuzz"
  "plot_picture_fuzz plot/fuzz -rss_limit_mb=1024 -malloc_limit_mb=256"
  "profile_fuzz cli/fuzz"
  "points_fuzz cli/fuzz/points"
  "firmware_ini_fuzz firmware/fuzz"
)

chosen=()
for entry in "${targets[@]}"; do
  read -r target _ <<<"$entry"
  [ -n "$only" ] && [ "$target" != "$only" ] && continue
  chosen+=("$entry")
done
[ ${#chosen[@]} -gt 0 ] || { echo "fuzz.sh: no target $only" >&2; exit 2; }

scripts/setup.sh
cmake --preset fuzz >/dev/null
names=()
for entry in "${chosen[@]}"; do names+=("${entry%% *}"); done
cmake --build --preset fuzz --target "${names[@]}" >/dev/null

# Fork mode: the jobs share one corpus, every failing input is written and
# the run goes on. The parent's status lines count the executions of all
# jobs that have ended; the last one, at the end of the run, is the count.
fuzz() {  # TARGET FOLDER JOBS [OPTIONS...]
  local run="build/fuzz/runs/$1" target="$1" folder="$2" share="$3"
  shift 3
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/crashes"
  cp "$folder"/corpus/* "$run/corpus/"
  (cd "$run" && "$OLDPWD/build/fuzz/bin/$target" -max_total_time="$seconds" \
    -fork="$share" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -artifact_prefix=crashes/ "$@" corpus >fuzz.log 2>&1) || true
}

report() {  # TARGET JOBS; 1 when it found something
  local run="build/fuzz/runs/$1" last executions crashes ooms timeouts
  last=$(grep -E '^#[0-9]+: cov:' "$run/fuzz.log" | tail -n 1 || true)
  executions=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"${last:-#0:}")
  count() { find "$run/crashes" -type f \( "$@" \) | wc -l; }
  crashes=$(count -name 'crash-*' -o -name 'leak-*')
  ooms=$(count -name 'oom-*')
  timeouts=$(count -name 'timeout-*')
  LC_ALL=C awk -v t="$1" -v n="$executions" -v s="$seconds" -v j="$2" \
    -v c="$crashes" -v o="$ooms" -v x="$timeouts" 'BEGIN {
      printf "%s: %d executions in %d s with %d jobs (%.0f a second), %d crashes, %d out of memory, %d time-outs\n",
        t, n, s, j, n / s, c, o, x
    }'
  if [ $((crashes + ooms + timeouts)) -gt 0 ]; then
    find "$run/crashes" -type f ! -name 'slow-unit-*' -printf '  %p\n' | head -n 5
    return 1
  fi
}

share="$jobs"
if [ "$together" -eq 1 ]; then
  share=$((jobs / ${#chosen[@]}))
  [ "$share" -ge 1 ] || share=1
  for entry in "${chosen[@]}"; do
    read -r target folder options <<<"$entry"
    # shellcheck disable=SC2086 # the options are words
    fuzz "$target" "$folder" "$share" ${options:-} &
  done
  wait
fi

status=0
for entry in "${chosen[@]}"; do
  read -r target folder options <<<"$entry"
  # shellcheck disable=SC2086 # the options are words
  [ "$together" -eq 1 ] || fuzz "$target" "$folder" "$share" ${options:-}
  report "$target" "$share" || status=1
done
exit "$status"
