#!/usr/bin/env bash
# installer-test.sh VERSION PACKAGES STATE DRIVE
# Runs the setup program in PACKAGES/dist (package-test.sh's, beside the
# zip it unpacked into PACKAGES/zip) as a technician would, silently, under
# Wine in a session and prefix of its own under STATE, and checks what it
# leaves: the files in Program Files, the Start-menu shortcuts, the
# uninstall key, the installed tools running (DRIVE, zv3drive.exe, sees the
# window), an upgrade over it, and the silent uninstaller, which removes
# what was installed and keeps the user's zv3config.ini.
set -u
version=$1 packages=$2 state=$3 drive=$4
dist=$packages/dist
root=$(cd "$(dirname "$0")/../.." && pwd)
setup=$dist/zv3config-$version-setup.exe
prefix=$state/wineprefix
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() { "$root/cmake/wine-run.sh" "$state" "$@"; }

# A prefix of the test's own, made anew: nothing of an earlier run, and
# nothing of the other Wine tests' prefix, can pass for the installer's work.
"$root/cmake/wine-session.sh" stop "$state" "$prefix" >/dev/null 2>&1
rm -rf "$prefix"
mkdir -p "$state"
"$root/cmake/wine-session.sh" start "$state" "$prefix" >"$state/session.log" 2>&1 || {
  cat "$state/session.log" >&2
  echo "FAIL: no Wine session" >&2
  exit 1
}
trap '"$root/cmake/wine-session.sh" stop "$state" "$prefix" >/dev/null 2>&1' EXIT

# The 32-bit prefix's Program Files is that of a 32-bit program on 64-bit
# Windows too; its HKLM has no Wow6432Node.
folder=$prefix/drive_c/Program\ Files/ZV3\ config
winfolder='C:\Program Files\ZV3 config'
menu=$prefix/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/ZV3\ config
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZV3 config'
installed=(zv3config.exe zv3.exe README.txt LICENSE)

# value NAME: the uninstall key's value NAME, empty when there is none.
value() {
  run reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
# wait_for CONDITION...: until the command succeeds, up to two minutes
# (the uninstaller runs from a copy of itself and returns at once).
wait_for() {
  for _ in $(seq 240); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}

install() {
  run "Z:${setup//\//\\}" /S >"$state/setup.log" 2>&1 || {
    cat "$state/setup.log" >&2
    fail "setup.exe /S exits $?"
  }
}

install
for name in "${installed[@]}"; do
  [ -f "$folder/$name" ] || fail "setup.exe /S installed no $name"
  cmp -s "$folder/$name" "$packages/zip/$name" || fail "the installed $name is not the zip's"
done
[ -f "$folder/Uninstall.exe" ] || fail "setup.exe /S installed no Uninstall.exe"
for link in "ZV3 config.lnk" "ZV3 config README.lnk"; do
  [ -f "$menu/$link" ] || fail "no Start-menu shortcut $link: $(ls "$menu" 2>&1)"
done
grep -qa 'zv3config.exe' "$menu/ZV3 config.lnk" 2>/dev/null || fail "the shortcut does not lead to zv3config.exe"
[ "$(value DisplayName)" = "ZV3 config" ] || fail "DisplayName: $(value DisplayName)"
[ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion: $(value DisplayVersion)"
[ "$(value InstallLocation)" = "$winfolder" ] || fail "InstallLocation: $(value InstallLocation)"
# The publisher is the maintainer's name, without the address.
publisher=$(sed -n 's/^set(ZV3_MAINTAINER "\([^<]*[^ <]\) *<.*$/\1/p' "$root/CMakeLists.txt")
[ -n "$publisher" ] && [ "$(value Publisher)" = "$publisher" ] || fail "Publisher: $(value Publisher)"
[[ "$(value UninstallString)" == *"$winfolder\\Uninstall.exe"* ]] ||
  fail "UninstallString: $(value UninstallString)"
if run reg query 'HKCU\Environment' /v PATH 2>/dev/null | grep -qi 'ZV3 config' ||
  run reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH 2>/dev/null |
  grep -qi 'ZV3 config'; then
  fail "the folder was put on PATH"
fi

# The installed programs run from where they are.
[ "$(run "$winfolder\\zv3.exe" --version | tr -d '\r')" = "zv3 $version" ] ||
  fail "the installed zv3.exe --version: $(run "$winfolder\\zv3.exe" --version)"
run "$winfolder\\zv3config.exe" >"$state/tool.log" 2>&1 &
tool=$!
if run "$drive" wait >"$state/drive.log" 2>&1; then
  run "$drive" quit >>"$state/drive.log" 2>&1 || fail "the installed tool's window does not close"
else
  fail "the installed zv3config.exe shows no window: $(cat "$state/drive.log" "$state/tool.log")"
fi
wait_for sh -c "! kill -0 $tool 2>/dev/null" || { fail "the tool did not end"; kill "$tool"; }

# The firmware file a technician put beside the tool outlives an upgrade
# (which uninstalls the old version first) and the uninstall.
ini=$state/zv3config.ini
printf '[firmware]\r\nunlock_word_1 = 0x1234\r\n' >"$ini"
cp "$ini" "$folder/zv3config.ini"
install
[ -f "$folder/zv3config.exe" ] || fail "an upgrade left no zv3config.exe"
cmp -s "$folder/zv3config.ini" "$ini" || fail "an upgrade lost zv3config.ini"

run "$winfolder\\Uninstall.exe" /S >"$state/uninstall.log" 2>&1 || fail "Uninstall.exe /S exits $?"
gone() { [ ! -e "$folder/zv3config.exe" ] && [ ! -e "$folder/Uninstall.exe" ] && [ ! -e "$menu" ]; }
wait_for gone || fail "the uninstaller left $(ls "$folder" "$menu" 2>&1 | tr '\n' ' ')"
[ "$(ls "$folder")" = zv3config.ini ] || fail "after the uninstall the folder holds $(ls "$folder" | tr '\n' ' ')"
cmp -s "$folder/zv3config.ini" "$ini" || fail "the uninstall lost zv3config.ini"
run reg query "$key" >/dev/null 2>&1 && fail "the uninstall key stays"

if [ "$failures" -ne 0 ]; then
  echo "$failures installer checks failed" >&2
  exit 1
fi
echo "installer: $(basename "$setup") installs, runs, upgrades and uninstalls"
