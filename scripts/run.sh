#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool.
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

if [ -n "$device" ]; then
  . scripts/device-session.sh
  device_check "$device" || exit 1
  if [ -z "${ZV3_DISPLAY:-}" ]; then
    echo "run.sh: --device needs a display to show the tool on (DISPLAY is not set)" >&2
    exit 2
  fi
  scripts/build.sh >/dev/null
  . scripts/demo-session.sh  # the tool's path
  device_start "$state" "$device" "$com"
  trap device_stop EXIT
  echo "$device is $com in the tool's Wine prefix ($state/wineprefix)."
  echo "Starting ZV3 config; choose $com in the port box."
  wine "$ZV3_TOOL" >"$state/tool.log" 2>&1 </dev/null
  exit 0
fi

scripts/build.sh >/dev/null
. scripts/demo-session.sh
demo_start "$state"
trap demo_stop EXIT
echo "A simulated ZV3 transmitter answers on $ZV3_DEMO_PORT (address 1, 19200 bit/s, even parity)."
echo "Its control socket: $state/sim.ctl (commands: build/native/bin/zv3sim --help)."

if [ -n "${ZV3_DISPLAY:-}" ]; then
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
