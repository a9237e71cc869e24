# Sourced by run.sh: the tool's own Wine session with a real serial device
# (a USB-to-RS485 adapter, say) as one of its COM ports.
#
#   device_check DEVICE          says why the user may not open DEVICE, and
#                                how to mend it; false then
#   device_start STATE DEVICE COM   session, DEVICE linked as COM, COM
#                                registered as a serial port
#   device_stop                  the session
#
# The prefix lives in STATE/wineprefix, never the user's own.

ZV3_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

device_check() {
  local device=$1
  if [ ! -e "$device" ]; then
    echo "run.sh: there is no $device (is the adapter plugged in? ls /dev/ttyUSB* /dev/ttyACM*)" >&2
    return 1
  fi
  if [ ! -c "$device" ]; then
    echo "run.sh: $device is not a serial device" >&2
    return 1
  fi
  # The test open(2) makes, for the user who runs this.
  if [ -r "$device" ] && [ -w "$device" ]; then
    return 0
  fi
  local group user
  group=$(stat -L -c %G "$device")
  user=$(id -un)
  echo "run.sh: you ($user) may not open $device: it is $(stat -L -c '%A %U:%G' "$device")." >&2
  if id -nG "$user" | tr ' ' '\n' | grep -qx "$group"; then
    echo "You are in the group $group, but this login is not yet: log out and in again" >&2
    echo "(or start a shell in the group with: newgrp $group)." >&2
  elif [ "$group" != root ]; then
    echo "Join the group $group, which may open it, then log out and in again:" >&2
    echo "  sudo usermod -aG $group $user" >&2
  else
    echo "Only root may open it; ask for a udev rule that gives it to the group dialout." >&2
  fi
  return 1
}

device_start() {
  device_state=$1
  local device=$2 com=$3
  mkdir -p "$device_state"
  "$ZV3_ROOT/cmake/wine-session.sh" start "$device_state" "$device_state/wineprefix" >/dev/null
  set -a
  . "$device_state/env"
  set +a
  # The name as given: a /dev/serial/by-id/ link stays right when the
  # adapter comes back under another ttyUSB number.
  ln -sfn "$(realpath -s "$device")" "$WINEPREFIX/dosdevices/${com,,}"
  # The volatile port list lasts while the session's wine server runs.
  wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\ZV3Adapter' /t REG_SZ \
    /d "$com" /f >"$device_state/reg.log" 2>&1 </dev/null
}

device_stop() {
  "$ZV3_ROOT/cmake/wine-session.sh" stop "$device_state" "$device_state/wineprefix"
}
