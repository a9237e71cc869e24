#!/usr/bin/env bash
# host-fixture.sh start PIDFILE READY COMMAND...   |   host-fixture.sh stop PIDFILE READY
# Starts a native helper in the background and waits until READY exists;
# stops it again.
set -u
action=$1 pidfile=$2 ready=$3
shift 3

stop() {
  if [ -f "$pidfile" ]; then
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    rm -f "$pidfile"
  fi
}

case "$action" in
  start)
    stop
    rm -f "$ready"
    mkdir -p "$(dirname "$pidfile")"
    setsid "$@" >"$pidfile.log" 2>&1 </dev/null &
    echo $! >"$pidfile"
    for _ in $(seq 100); do
      [ -e "$ready" ] && { cat "$pidfile.log"; exit 0; }
      kill -0 "$(cat "$pidfile")" 2>/dev/null || break
      sleep 0.1
    done
    echo "host-fixture: $1 did not get ready" >&2
    cat "$pidfile.log" >&2
    stop
    exit 1
    ;;
  stop) stop ;;
  *) echo "usage: host-fixture.sh start|stop PIDFILE READY [COMMAND...]" >&2; exit 2 ;;
esac
