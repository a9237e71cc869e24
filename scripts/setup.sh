#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and nothing
# that is already there. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config googletest
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 fonts-wine
  xvfb xauth x11-utils imagemagick locales procps
  socat libmodbus-dev
  clang libclang-rt-dev
  help2man zip unzip dpkg-dev file binutils
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
need_i386=0
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
    [[ "$p" == *:i386 ]] && need_i386=1
  fi
done

# promtool, which checks the metrics files the tests make, comes from
# Debian's prometheus package. It is unpacked into build/tools rather than
# installed, so that no Prometheus server is set up on the machine.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tools="$root/build/tools"
fetch_promtool() {
  [ -x "$tools/promtool" ] && return 0
  local work
  work=$(mktemp -d)
  if ! (cd "$work" && apt-get download -qq prometheus 2>/dev/null); then
    as_root apt-get update -qq
    (cd "$work" && apt-get download -qq prometheus 2>/dev/null)
  fi
  dpkg-deb -x "$work"/prometheus_*.deb "$work/unpacked"
  mkdir -p "$tools"
  cp "$work/unpacked/usr/bin/promtool" "$tools/promtool"
  rm -rf "$work"
}

if [ ${#missing[@]} -eq 0 ]; then
  fetch_promtool
  exit 0
fi

if [ "$need_i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -qq
as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fetch_promtool
