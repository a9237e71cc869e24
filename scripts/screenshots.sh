#!/usr/bin/env bash
# Screenshots of ZV3 config at work against the simulated transmitter, on an
# Xvfb of its own: connected, with a measurement, with a sensor fault (white
# on red), the "MODBUS RTU" dialog, the trend window with the rise to the
# new temperature and the fault as a red band, and the sensor matching
# dialog with a calibrated sensor's certificate typed in.
#   scripts/screenshots.sh [OUTPUT_DIR]     (default: docs/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs}")
mkdir -p "$out"

scripts/build.sh >/dev/null
. scripts/demo-session.sh
unset ZV3_DISPLAY
demo_start "$PWD/build/screenshots"
trap demo_stop EXIT

wine "$ZV3_TOOL" >"$demo_state/tool.log" 2>&1 </dev/null &
tool=$!
demo_drive wait
demo_drive port "$ZV3_DEMO_PORT"
sleep 0.5
demo_shot "ZV3 config" "$out/connected.png"

demo_sim temperature 85.3 >/dev/null
demo_drive read
sleep 3.5  # the filter settles
demo_shot "ZV3 config" "$out/measurement.png"

demo_sim broken on >/dev/null
sleep 1.5
demo_shot "ZV3 config" "$out/sensor-fault.png"
demo_sim broken off >/dev/null

demo_drive settings
demo_drive rect dialog >/dev/null
sleep 0.5
demo_shot "MODBUS RTU" "$out/settings-dialog.png"
demo_drive close-dialog

demo_drive trend 0  # the last minute
sleep 3
demo_shot "Průběh měření" "$out/trend.png"

# The simulated sensor follows the curve of its certificate, which is typed
# in as a Czech user types it.
demo_sim sensor-cvd 100.05 3.91e-3 -5.8e-7 -4.2e-12 >/dev/null
demo_drive match 100,05 3.91e-3 -5.8e-7 -4.2e-12 -100 300
sleep 0.5
demo_shot "Přizpůsobení čidla" "$out/sensor-match.png"
demo_drive close-match
demo_drive quit
wait "$tool"
ls "$out"/*.png
