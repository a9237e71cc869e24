#!/usr/bin/env bash
# Builds the tool and starts what there is of it.
#
# The configuration window is not built yet. Until it is, this runs the
# Win32 device link (serial port and Modbus RTU master, 32-bit, under Wine)
# against a scripted transmitter on a pseudo-terminal cable.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh
echo
echo "The ZV3 configuration window is not built yet; running the Win32 device link instead."
exec ctest --preset win32 --output-on-failure
