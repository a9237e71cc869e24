# Sourced by run.sh and screenshots.sh: the tool's own Wine session with a
# simulated transmitter behind a COM port.
#
#   demo_start STATE_DIR [SIMULATOR OPTION...]
#                           session, simulator on COM5, COM5 registered
#   demo_stop               simulator, then the session
#   demo_sim COMMAND...     a control command to the simulator
#   demo_tool_pid           the process id of the tool in this session
#
# The prefix lives in STATE_DIR/wineprefix, never the user's own. With
# ZV3_DISPLAY set the tool shows on that display, otherwise on an Xvfb.

ZV3_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZV3_TOOL=$ZV3_ROOT/build/win32/bin/zv3config.exe
ZV3_DRIVE=$ZV3_ROOT/build/win32/bin/zv3drive.exe
ZV3_SIM=$ZV3_ROOT/build/native/bin/zv3sim
ZV3_DEMO_PORT=COM5

demo_start() {
  demo_state=$1
  shift
  mkdir -p "$demo_state"
  "$ZV3_ROOT/cmake/wine-session.sh" start "$demo_state" "$demo_state/wineprefix" >/dev/null
  set -a
  . "$demo_state/env"
  set +a
  local link="$WINEPREFIX/dosdevices/${ZV3_DEMO_PORT,,}"
  rm -f "$link" "$demo_state/sim.ctl"
  setsid "$ZV3_SIM" --link "$link" --control "$demo_state/sim.ctl" --log "$demo_state/sim.log" \
    --no-stdin-control "$@" >"$demo_state/sim.out" 2>&1 </dev/null &
  demo_sim_pid=$!
  for _ in $(seq 100); do
    [ -e "$link" ] && break
    sleep 0.1
  done
  # The volatile port list lasts while the session's wine server runs.
  wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\ZV3Sim' /t REG_SZ \
    /d "$ZV3_DEMO_PORT" /f >"$demo_state/reg.log" 2>&1 </dev/null
}

demo_sim() {
  echo "$*" | socat - "UNIX-CONNECT:$demo_state/sim.ctl"
}

demo_drive() {
  wine "$ZV3_DRIVE" "$@" 2>/dev/null </dev/null
}

# The tool of this session's prefix, not another one on the machine, which
# the command line alone does not tell apart; fails when there is none.
demo_tool_pid() {
  local p pid=""
  for p in $(pgrep -f 'zv3config\.exe'); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && pid=$p
  done
  [ -n "$pid" ] && echo "$pid"
}

demo_stop() {
  [ -n "${demo_sim_pid:-}" ] && kill "$demo_sim_pid" 2>/dev/null
  "$ZV3_ROOT/cmake/wine-session.sh" stop "$demo_state" "$demo_state/wineprefix"
}

# A PNG of the top-level window captioned CAPTION, frame included.
demo_shot() {
  local caption=$1 path=$2 id
  id=$(xwininfo -display "$DISPLAY" -name "$caption" 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$id" ] || return 1
  import -display "$DISPLAY" -window "$id" "$path"
}
