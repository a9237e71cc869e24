#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool, with a line for
# each stage.
#
#   scripts/run.sh
#       against a simulated transmitter: the simulator serves a
#       pseudo-terminal linked as COM5 in the tool's own Wine prefix
#       (build/run/wineprefix), COM5 is registered as a serial port there,
#       and ZV3 config starts on your display. Choose COM5 in the port box
#       to connect. Without a display the tool runs on an Xvfb, connects to
#       COM5 by itself, and a screenshot is written; its path is printed.
#
#   scripts/run.sh --device /dev/ttyUSB0 [--com COMn]
#       against a real transmitter: the device is linked as COMn (COM1
#       unless told) in the same prefix and registered, so that it is in
#       the port list, and ZV3 config starts on your display. A device you
#       may not open is told, with how to mend it, before Wine starts.
#
# ZV3_RUN_STATE names another folder than build/run for the session.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/run.sh [--device DEVICE [--com COMn]]"
}

device="" com=COM1
while [ $# -gt 0 ]; do
  case "$1" in
    --device) [ $# -ge 2 ] || { usage >&2; exit 2; }; device=$2; shift 2 ;;
    --com) [ $# -ge 2 ] || { usage >&2; exit 2; }; com=${2^^}; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
done
if ! [[ "$com" =~ ^COM[1-9][0-9]{0,2}$ ]]; then
  echo "run.sh: --com takes a COM port name such as COM1 or COM12, not $com" >&2
  exit 2
fi
state=${ZV3_RUN_STATE:-$PWD/build/run}
if [ -n "${DISPLAY:-}" ]; then
  export ZV3_DISPLAY=$DISPLAY
fi

say() { echo "run.sh: $*"; }

# What the build prints goes to the log LOG; the terminal shows the tree
# being built and its step count, elsewhere a line for each tree.
build_progress() {
  local log=$1 line tree="" step counted=0
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    case $line in
      "build: "*)
        tree=${line#build: }
        [ -t 1 ] || say "building $tree"
        ;;
      "["[0-9]*/[0-9]*"]"*)
        if [ -t 1 ]; then
          step=${line%%]*}
          printf '\rrun.sh: building %s, step %-12s' "$tree" "${step#[}"
          counted=1
        fi
        ;;
    esac
  done
  [ "$counted" -eq 0 ] || printf '\n'
}

# Installs what is missing and builds the native and the Win32 trees, with
# a line for each stage; the build's own output is kept in STATE/build.log,
# which a failure names.
install_and_build() {
  say "checking the Debian packages the build needs (scripts/setup.sh)"
  scripts/setup.sh
  mkdir -p "$state"
  local log=$state/build.log
  : >"$log"
  say "building the simulator (native tree) and ZV3 config (Win32 tree); output in $log"
  if ! scripts/build.sh --no-setup native win32 2>&1 | build_progress "$log"; then
    say "the build failed; its output is in $log, ending with:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}

if [ -n "$device" ]; then
  . scripts/device-session.sh
  device_check "$device" || exit 1
  if [ -z "${ZV3_DISPLAY:-}" ]; then
    echo "run.sh: --device needs a display to show the tool on (DISPLAY is not set)" >&2
    exit 2
  fi
  install_and_build
  . scripts/demo-session.sh  # the tool's path
  say "starting a Wine session in $state/wineprefix (made on the first run, which takes a while)"
  device_start "$state" "$device" "$com"
  trap device_stop EXIT
  echo "$device is $com in the tool's Wine prefix ($state/wineprefix)."
  echo "Starting ZV3 config; choose $com in the port box."
  wine "$ZV3_TOOL" >"$state/tool.log" 2>&1 </dev/null
  exit 0
fi

install_and_build
. scripts/demo-session.sh
say "starting the simulator and a Wine session in $state/wineprefix (made on the first run, which takes a while)"
demo_start "$state"
trap demo_stop EXIT
echo "A simulated ZV3 transmitter answers on $ZV3_DEMO_PORT (address 1, 19200 bit/s, even parity)."

if [ -n "${ZV3_DISPLAY:-}" ]; then
  # The simulator serves as long as the tool runs.
  echo "Its control socket: $state/sim.ctl (commands: build/native/bin/zv3sim --help); for example"
  echo "  echo \"broken on\" | socat - UNIX-CONNECT:$state/sim.ctl    # a sensor fault"
  echo "  echo \"temperature 85\" | socat - UNIX-CONNECT:$state/sim.ctl"
  echo "Starting ZV3 config; choose $ZV3_DEMO_PORT in the port box."
  wine "$ZV3_TOOL" >"$state/tool.log" 2>&1 </dev/null
else
  wine "$ZV3_TOOL" >"$state/tool.log" 2>&1 </dev/null &
  tool=$!
  demo_drive wait
  demo_drive port "$ZV3_DEMO_PORT"
  demo_drive read
  sleep 2
  demo_shot "ZV3 config" "$state/zv3config.png"
  demo_drive quit
  wait "$tool"
  echo "No display: ZV3 config ran on an Xvfb, connected to $ZV3_DEMO_PORT."
  echo "Screenshot: $state/zv3config.png"
fi
