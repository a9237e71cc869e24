#!/usr/bin/env bash
# Builds everything and runs every test: native ones, and the Win32 programs
# under Wine. One CTest run; its summary line comes last.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh
exec ctest --preset all "$@"
