#!/usr/bin/env bash
# wine-run.sh STATE_DIR PROGRAM [ARGS...]
# Runs a Win32 program in the build tree's Wine session and passes on its
# output and exit code.
set -u
state=$1
shift
if [ ! -f "$state/env" ]; then
  echo "wine-run: no Wine session (run the wine_session_start test first)" >&2
  exit 1
fi
set -a
. "$state/env"
set +a
# Through a file, not a pipe: Wine's helper processes would keep a pipe open.
log=$(mktemp "$state/run.XXXXXX")
wine "$@" >"$log" 2>&1 </dev/null
status=$?
cat "$log"
rm -f "$log"
exit $status
