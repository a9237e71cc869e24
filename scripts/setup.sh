#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and nothing
# that is already there. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config googletest
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 fonts-wine
  xvfb xauth x11-utils imagemagick librsvg2-bin locales procps
  socat libmodbus-dev
  clang libclang-rt-dev
  help2man zip unzip dpkg-dev file binutils nsis lintian man-db bash-completion
  libmosquitto-dev libssl-dev mosquitto-clients openssl
  libxml2-dev libxml2-utils libpng-dev
  libcjson1 libwrap0 libdlt2 libcap2 libssl3 libsystemd0
  libgensio4 libyaml-0-2 python3-pymodbus python3-serial python3-serial-asyncio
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
# Debian's prometheus package, the MQTT broker the tests start (with
# mosquitto_passwd) from its mosquitto package, and the serial device
# server they put in front of the simulator from ser2net's. They are
# unpacked into build/tools rather than installed, so that no Prometheus
# server, broker or device server is set up as a service of the machine;
# the libraries the broker and ser2net need are among the packages above.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tools="$root/build/tools"
# unpack_tool PACKAGE PATH...: the files at PATH in PACKAGE, into build/tools.
unpack_tool() {
  local package=$1 work path have=1
  shift
  for path in "$@"; do
    [ -x "$tools/$(basename "$path")" ] || have=0
  done
  [ "$have" -eq 1 ] && return 0
  work=$(mktemp -d)
  if ! (cd "$work" && apt-get download -qq "$package" 2>/dev/null); then
    as_root apt-get update -qq
    (cd "$work" && apt-get download -qq "$package" 2>/dev/null)
  fi
  dpkg-deb -x "$work/${package}"_*.deb "$work/unpacked"
  mkdir -p "$tools"
  for path in "$@"; do
    cp "$work/unpacked/$path" "$tools/"
  done
  rm -rf "$work"
}
fetch_tools() {
  unpack_tool prometheus usr/bin/promtool
  unpack_tool mosquitto usr/sbin/mosquitto usr/bin/mosquitto_passwd
  unpack_tool ser2net usr/sbin/ser2net
}

if [ ${#missing[@]} -eq 0 ]; then
  fetch_tools
  exit 0
fi

if [ "$need_i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -qq
as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fetch_tools
