#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool against a simulated
# transmitter: the simulator serves a pseudo-terminal linked as COM5 in the
# tool's own Wine prefix (build/run/wineprefix), COM5 is registered as a
# serial port there, and ZV3 config starts on your display. Choose COM5 in
# the port box to connect.
#
# Without a display the tool runs on an Xvfb, connects to COM5 by itself,
# and a screenshot is written; its path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh >/dev/null
. scripts/demo-session.sh
state=$PWD/build/run
if [ -n "${DISPLAY:-}" ]; then
  export ZV3_DISPLAY=$DISPLAY
fi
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
