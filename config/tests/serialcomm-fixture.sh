#!/usr/bin/env bash
# serialcomm-fixture.sh STATE_DIR PORT...
# Replaces the serial ports registered in the test prefix (the volatile key
# HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, which lasts while the session's wine
# server runs) with the given "name=data" pairs, in this enumeration order.
set -u
state=$1
shift
set -a
. "$state/env"
set +a
key='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
log="$state/serialcomm.log"
wine reg delete "$key" /va /f >"$log" 2>&1 </dev/null
for pair in "$@"; do
  name=${pair%%=*}
  data=${pair#*=}
  if [ -z "$data" ]; then
    wine reg add "$key" /v "$name" /t REG_SZ /f >>"$log" 2>&1 </dev/null || exit 1
  else
    wine reg add "$key" /v "$name" /t REG_SZ /d "$data" /f >>"$log" 2>&1 </dev/null || exit 1
  fi
done
