#!/usr/bin/env bash
# check-imports.sh OBJDUMP PROGRAM...
# Every program must import system DLLs only: the toolchain's runtime is
# linked in statically, so the .exe runs on a bare Windows.
set -u
objdump=$1
shift
allowed='^(kernel32|user32|gdi32|comctl32|advapi32|msvcrt|shell32|comdlg32|ole32|ws2_32|version|winmm)\.dll$'
status=0
for program in "$@"; do
  dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if [ -z "$dlls" ]; then
    echo "$program: no import table found" >&2
    status=1
    continue
  fi
  for dll in $dlls; do
    if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
      echo "$program imports $dll, which is not a system DLL" >&2
      status=1
    fi
  done
  echo "$(basename "$program"): $(echo $dlls)"
done
exit $status
