#!/usr/bin/env bash
# package-test.sh VERSION WINE_STATE OBJDUMP NM RESOURCES_TEST OUT
# Makes the release packages with scripts/package.sh, as a user does, into
# OUT/dist, and checks what they hold: the zip's files exactly, stripped
# executables that import system DLLs only, are at most 1 MiB and carry the
# version resource (RESOURCES_TEST under Wine), checksums that match; the
# .deb's binaries, man pages, computed Depends and version. The packages
# and the zip unpacked (OUT/zip) stay for the installer's and the .deb's
# tests.
set -u
version=$1 state=$2 objdump=$3 nm=$4 resources_test=$5 work=$6
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: the command must succeed.
check() {
  local what=$1
  shift
  "$@" >"$work/check.log" 2>&1 || { fail "$what"; cat "$work/check.log" >&2; }
}

dist=$work/dist
if ! "$root/scripts/package.sh" "$dist" >"$work/package.log" 2>&1; then
  cat "$work/package.log" >&2
  fail "scripts/package.sh"
  exit 1
fi

arch=$(dpkg --print-architecture)
zip=$dist/zv3config-$version-win32.zip
setup=$dist/zv3config-$version-setup.exe
deb=$dist/zv3-tools_${version}-1_$arch.deb
expected_dist=$(printf '%s\n' "$(basename "$deb")" "$(basename "$zip")" "$(basename "$setup")" | sort)
[ "$(ls "$dist" | sort)" = "$expected_dist" ] || fail "dist/ holds $(ls "$dist" | tr '\n' ' ')"

# The zip: exactly these files, at its top.
expected_zip=$(printf '%s\n' LICENSE README.txt SHA256SUMS zv3.exe zv3config.exe)
[ "$(unzip -Z1 "$zip" | sort)" = "$expected_zip" ] || fail "the zip holds $(unzip -Z1 "$zip" | tr '\n' ' ')"
mkdir "$work/zip"
unzip -q "$zip" -d "$work/zip"
(cd "$work/zip" && check "SHA256SUMS matches" sha256sum --strict -c SHA256SUMS)
[ "$(cut -d' ' -f3 "$work/zip/SHA256SUMS" | sort)" = "$(printf '%s\n' LICENSE README.txt zv3.exe zv3config.exe)" ] ||
  fail "SHA256SUMS lists $(cut -d' ' -f3 "$work/zip/SHA256SUMS" | tr '\n' ' ')"

for exe in zv3config.exe zv3.exe; do
  path=$work/zip/$exe
  size=$(stat -c %s "$path")
  [ "$size" -le 1048576 ] || fail "$exe is $size bytes, over 1 MiB"
  if "$objdump" -h "$path" | grep -q ' \.debug_'; then fail "$exe has debug sections"; fi
  symbols=$("$nm" "$path" 2>&1)
  [[ "$symbols" == *"no symbols"* ]] || fail "$exe has a symbol table"
  check "$exe imports system DLLs only" "$root/cmake/check-imports.sh" "$objdump" "$path"
done
check "the packed executables carry the version resource and the manifest" \
  "$root/cmake/wine-run.sh" "$state" "$resources_test" \
  "Z:${work//\//\\}\\zip\\zv3config.exe" "Z:${work//\//\\}\\zip\\zv3.exe"

[ "$(tr -d '\r' <"$work/zip/LICENSE")" = "$(cat "$root/LICENSE")" ] || fail "the zip's LICENSE is not LICENSE"
[ "$(grep -c $'\r$' "$work/zip/LICENSE")" = "$(wc -l <"$work/zip/LICENSE")" ] || fail "LICENSE has lines without CR LF"
readme=$work/zip/README.txt
[ "$(head -c3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no UTF-8 mark"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "README.txt has lines without CR LF"
for text in "ZV3 config $version" "[firmware]" "[lines]" unlock_word_1 unlock_word_2 restart_command \
  zv3config.ini "Register map" "1028-1029" "Port:"; do
  grep -qF "$text" "$readme" || fail "README.txt does not say \"$text\""
done

# The .deb.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zv3-tools ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Maintainer)" = "$(sed -n 's/^set(ZV3_MAINTAINER "\(.*\)")$/\1/p' "$root/CMakeLists.txt")" ] ||
  fail "Maintainer: $(field Maintainer)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = electronics ] || fail "Section: $(field Section)"
# Computed by dpkg-shlibdeps: the C library with the version its symbols need.
[[ "$(field Depends)" =~ (^|, )libc6\ \(\>=\ [0-9.]+\) ]] || fail "Depends: $(field Depends)"
contents=$(dpkg-deb --contents "$deb" | awk '{print $1, $NF}')
for entry in "-rwxr-xr-x ./usr/bin/zv3" "-rwxr-xr-x ./usr/bin/zv3sim" \
  "-rw-r--r-- ./usr/share/man/man1/zv3.1.gz" "-rw-r--r-- ./usr/share/man/man1/zv3sim.1.gz"; do
  grep -qxF -- "$entry" <<<"$contents" || fail "the .deb has no $entry"
done
mkdir "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
for program in zv3 zv3sim; do
  file "$work/deb/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
  [ "$("$work/deb/usr/bin/$program" --version)" = "$program $version" ] ||
    fail "$program --version: $("$work/deb/usr/bin/$program" --version)"
  page=$(zcat "$work/deb/usr/share/man/man1/$program.1.gz")
  grep -q "^\.TH ${program^^} \"1\" .* \"$program $version\"" <<<"$page" || fail "$program.1 has no title with the version"
done
zv3_page=$(zcat "$work/deb/usr/share/man/man1/zv3.1.gz")
for section in info set log scan; do
  grep -qxF ".SS \"zv3 $section\"" <<<"$zv3_page" || fail "zv3.1 has no section for zv3 $section"
done
grep -q 'firmware' <<<"$zv3_page" || fail "zv3.1 does not tell --firmware"

if [ "$failures" -ne 0 ]; then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "packages: $(basename "$zip"), $(basename "$setup"), $(basename "$deb")"
