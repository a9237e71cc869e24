#!/usr/bin/env bash
# run-unprivileged.sh PROGRAM [ARGS...]
#
# Runs a test program again as the unprivileged user nobody, in a scratch
# folder of its own. Root opens any terminal whatever its exclusive flag
# and its mode say, so only a normal user meets the refusals a technician
# meets. Skipped (77) when the tests run unprivileged anyway, and when
# nobody cannot reach the program.
set -u
skip=77
if [ "$(id -u)" -ne 0 ]; then
  echo "run-unprivileged: the tests run unprivileged already"
  exit $skip
fi
user=nobody
group=$(id -gn "$user")
as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups)
if ! "${as_user[@]}" test -x "$1"; then
  echo "run-unprivileged: $user cannot run $1 (a folder on its path is closed to others)"
  exit $skip
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chown "$user:$group" "$dir"
cd "$dir" && HOME=$dir "${as_user[@]}" "$@"
