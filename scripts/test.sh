#!/usr/bin/env bash
# Builds everything and runs every test: native ones, and the Win32 programs
# under Wine. One CTest run, as many tests at once as the machine has cores;
# options given are passed on to it (a -j of their own among them). Its
# summary line comes last.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh
exec ctest --preset all -j"$(nproc)" "$@"
