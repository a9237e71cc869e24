#!/usr/bin/env bash
# run-device-test.sh WINE_STATE SIMULATOR DRIVER CASE
# scripts/run.sh --device against a pseudo-terminal that stands in for a USB
# adapter, with the simulated transmitter behind it. CASE "listed": the tool
# lists the COM name given and connects through it. CASE "refused": a device
# the user may not open (as nobody, a device of the group dialout): a
# message that says how to mend it, and no Wine session. Playing nobody
# takes root, so without it that case ends as skipped, never as passed.
set -u
test_state=$1 sim=$2 driver=$3 case=$4
skip=77
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "$test_state/run-device.XXXXXX")
chmod 755 "$work"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -f "$work/run/env" ] && "$root/cmake/wine-session.sh" stop "$work/run" "$work/run/wineprefix"
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The display of the tests' own Wine session.
display=$(set -a; . "$test_state/env"; echo "$DISPLAY")
adapter=$work/ttyUSB0
setsid "$sim" --link "$adapter" --no-stdin-control >"$work/sim.log" 2>&1 </dev/null &
sim_pid=$!
for _ in $(seq 100); do
  [ -e "$adapter" ] && break
  sleep 0.1
done

listed() {
  DISPLAY=$display ZV3_RUN_STATE=$work/run "$root/scripts/run.sh" --device "$adapter" --com com7 \
    >"$work/run.log" 2>&1 </dev/null &
  local run=$!
  for _ in $(seq 1200); do
    [ -f "$work/run/env" ] && grep -q "Starting ZV3 config" "$work/run.log" && break
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  drive() {
    (set -a; . "$work/run/env"; set +a; wine "$driver" "$@" 2>/dev/null </dev/null)
  }
  if [ -f "$work/run/env" ]; then
    drive wait || fail "the tool's window did not show"
    drive port COM7 || fail "COM7 is not in the port list"
    [ "$(drive text '#4' | tr -d '\r')" = ZV3 ] || fail "the tool did not connect through COM7"
    drive quit || fail "the tool did not close"
  else
    fail "run.sh did not start its session"
  fi
  wait "$run" || fail "run.sh ended with $?"
  grep -q "is COM7 in the tool's Wine prefix" "$work/run.log" || fail "run.sh did not name COM7"
  [ "$failures" -eq 0 ] || cat "$work/run.log" >&2
  [ "$failures" -eq 0 ] || exit 1
  echo "run.sh --device: COM7 listed and connected"
}

# A device that only root and the group dialout may open.
refused() {
  local as_nobody=(setpriv --reuid=nobody --regid="$(id -gn nobody 2>/dev/null || echo nogroup)"
    --clear-groups)
  if [ "$(id -u)" -ne 0 ]; then
    echo "run-device-test: the refused device needs root to play another user; skipped"
    exit "$skip"
  fi
  if ! "${as_nobody[@]}" test -r "$root/scripts/run.sh" -a -e "$adapter"; then
    echo "run-device-test: nobody cannot reach the scripts or the device (a closed folder); skipped"
    exit "$skip"
  fi
  local closed refused status
  closed=$(readlink -f "$adapter")
  chgrp dialout "$closed" && chmod 660 "$closed"
  refused=$work/refused
  mkdir "$refused" && chown nobody "$refused"
  "${as_nobody[@]}" env HOME="$refused" DISPLAY="$display" ZV3_RUN_STATE="$refused/run" \
    "$root/scripts/run.sh" --device "$adapter" >"$work/refused.log" 2>&1 </dev/null
  status=$?
  [ "$status" -ne 0 ] || fail "run.sh went on with a device nobody may open"
  for text in "you (nobody) may not open $adapter" "crw-rw----" "sudo usermod -aG dialout nobody" \
    "log out and in again"; do
    grep -qF -- "$text" "$work/refused.log" || fail "the refusal does not say \"$text\""
  done
  [ ! -e "$refused/run" ] || fail "run.sh made a Wine session for a device nobody may open"
  [ "$failures" -eq 0 ] || cat "$work/refused.log" >&2
  [ "$failures" -eq 0 ] || exit 1
  echo "run.sh --device: a closed device refused before Wine"
}

case $case in
  listed) listed ;;
  refused) refused ;;
  *)
    echo "run-device-test: no case \"$case\" (listed or refused)" >&2
    exit 2
    ;;
esac
