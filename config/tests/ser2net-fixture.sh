#!/usr/bin/env bash
# ser2net-fixture.sh ZV3SIM SER2NET DIR PORT_FILE [ZV3SIM OPTION...]
# A transmitter behind a serial device server in raw mode, for the Win32
# tests: the simulator on a pseudo-terminal of its own, and ser2net's raw
# TCP accepter on a free port of 127.0.0.1 in front of it, with a config of
# its own in DIR. PORT_FILE gets the port once ser2net listens; SIGTERM
# ends both.
set -u
sim=$1 ser2net=$2 dir=$3 portfile=$4
shift 4
link=$dir/ser2net-transmitter.pty
config=$dir/ser2net-transmitter.yaml
simpid= netpid=

stop() {
  [ -n "$netpid" ] && kill "$netpid" 2>/dev/null
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null
  wait
  rm -f "$portfile"
  exit "${1:-0}"
}
trap stop TERM INT

# Waits up to ten seconds for `$@` to hold while process $pid lives.
await() {
  local pid=$1
  shift
  for _ in $(seq 200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

rm -f "$portfile"
mkdir -p "$dir"
"$sim" --link "$link" --no-stdin-control "$@" &
simpid=$!
await "$simpid" test -e "$link" || { echo "ser2net-fixture: no simulator" >&2; stop 1; }

# A free port, taken again by ser2net; another program may take it in
# between, and then the next one is tried.
for _ in $(seq 20); do
  port=$(/usr/bin/python3 -c \
    'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$config" <<YAML
connection: &transmitter
  accepter: tcp,127.0.0.1,$port
  connector: serialdev,$link,19200e81,local
  options:
    kickolduser: true
YAML
  "$ser2net" -n -u -P "$dir/ser2net-transmitter.pid" -c "$config" &
  netpid=$!
  if await "$netpid" listening "$port"; then
    echo "$port" >"$portfile.new" && mv "$portfile.new" "$portfile"
    wait "$netpid"
    echo "ser2net-fixture: ser2net ended" >&2
    netpid=
    stop 1
  fi
  kill "$netpid" 2>/dev/null
  wait "$netpid" 2>/dev/null
  netpid=
done
echo "ser2net-fixture: ser2net did not listen" >&2
stop 1
