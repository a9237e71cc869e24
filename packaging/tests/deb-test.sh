#!/usr/bin/env bash
# deb-test.sh VERSION PACKAGES
# The .deb that package-test.sh made (PACKAGES/dist) as Debian takes it:
# lintian reports no error; dpkg installs it into a scratch root with the
# programs, man pages, completion, copyright and changelog in place; each
# man page renders without a warning, with its sections, and with an item
# of its own for every option and every control command of the help; and
# bash completes zv3's commands, options and values as its help names them.
set -u
version=$1 packages=$2
deb=$packages/dist/zv3-tools_${version}-1_$(dpkg --print-architecture).deb
work=$(mktemp -d "$packages/deb-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
grep '^[WE]: ' "$work/lintian.log" >&2

# Into a root of its own, with a dpkg database of its own; a user who may
# not give files to root unpacks it instead, as dpkg would.
root=$work/root
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : >"$root/var/lib/dpkg/status"
  dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
    fail "dpkg -i: $(cat "$work/dpkg.log")"
  [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status} ${Version}' zv3-tools)" = \
    "install ok installed $version-1" ] || fail "dpkg does not list zv3-tools $version-1 as installed"
else
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
fi
for path in usr/bin/zv3 usr/bin/zv3sim usr/share/man/man1/zv3.1.gz usr/share/man/man1/zv3sim.1.gz \
  usr/share/bash-completion/completions/zv3 usr/share/doc/zv3-tools/copyright \
  usr/share/doc/zv3-tools/changelog.Debian.gz; do
  [ -f "$root/$path" ] || fail "dpkg put no /$path"
done
copyright=$root/usr/share/doc/zv3-tools/copyright
grep -qx 'License: MIT' "$copyright" || fail "the copyright file names no MIT licence"
grep -q '^Copyright: 2026 the ZV3 config authors$' "$copyright" || fail "the copyright file names no holder"
zcat "$root/usr/share/doc/zv3-tools/changelog.Debian.gz" | head -1 | grep -q "^zv3-tools ($version-1) " ||
  fail "the changelog is not of $version-1"

# page NAME: the man page's source; text NAME: as man shows it.
page() { zcat "$root/usr/share/man/man1/$1.1.gz"; }
text() { MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$1.1.gz" 2>"$work/$1.warnings"; }
# The tags of the list items (the line after each .TP) from line $2 to $3.
tags() { page "$1" | sed -n "${2:-1},${3:-\$}p" | sed -n '/^\.TP$/{n;p}'; }
# The options of a help text: the first word of each line that begins
# with two spaces and a dash.
help_options() { sed -n 's/^  \(-[^ ]*\).*/\1/p'; }
# item TAGS OPTION: OPTION, in roff, begins a tag that names no other option.
item() {
  local roff=${2//-/\\-}
  grep -E "^\\\\fB${roff//\\/\\\\}\\\\fR( |$)" <<<"$1" | grep -qv '\\fB\\-.*\\fB\\-'
}
line_of() { page "$1" | grep -nxF -- "$2" | head -1 | cut -d: -f1; }

for name in zv3 zv3sim; do
  rendered=$(text "$name")
  [ -s "$work/$name.warnings" ] && fail "man --warnings on $name.1: $(cat "$work/$name.warnings")"
  sections=(NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES "SEE ALSO")
  [ "$name" = zv3 ] && sections+=(COMMANDS ENVIRONMENT)
  for section in "${sections[@]}"; do
    grep -qx "$section" <<<"$rendered" || fail "$name.1 has no $section"
  done
done

# zv3sim: every option and every control command an item of its own.
sim=$root/usr/bin/zv3sim
sim_tags=$(tags zv3sim)
for option in $("$sim" --help | help_options); do
  item "$sim_tags" "$option" || fail "zv3sim.1: $option is no item of its own"
done
"$sim" --help | sed -n '/^Control commands:$/,/^$/p' | sed -n 's/^  \([a-z].*[^ ]\)\(  .*\)\?$/\1/p' |
  sed 's/  .*//' >"$work/control-commands"
[ "$(wc -l <"$work/control-commands")" -ge 10 ] || fail "zv3sim --help lists $(wc -l <"$work/control-commands") control commands"
# A tag is roff: a hyphen in it is "\-".
while read -r command; do
  grep -qxF -- "${command//-/\\-}" <<<"$sim_tags" || fail "zv3sim.1: control command \"$command\" is no item of its own"
done <"$work/control-commands"

# zv3: a SYNOPSIS line and a section for each command of the help, each
# of its options an item there; an item for each exit status.
zv3=$root/usr/bin/zv3
commands=$("$zv3" --help | sed -n '/^Commands:$/,/^$/s/^  \([a-z]*\) .*/\1/p')
synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' <<<"$(text zv3)")
for command in $commands; do
  grep -q "^ *zv3 $command " <<<"$synopsis" || fail "zv3.1's SYNOPSIS has no line for $command"
  first=$(line_of zv3 ".SS \"zv3 $command\"")
  [ -n "$first" ] || { fail "zv3.1 has no section for zv3 $command"; continue; }
  last=$(page zv3 | sed -n "$((first + 1)),\$p" | grep -n '^\.S[SH] ' | head -1 | cut -d: -f1)
  command_tags=$(tags zv3 "$first" "$((first + last))")
  for option in $("$zv3" "$command" --help | help_options); do
    item "$command_tags" "$option" || fail "zv3.1: $option of $command is no item of its own"
  done
done
exit_first=$(line_of zv3 '.SH "EXIT STATUS"')
exit_tags=$(tags zv3 "$exit_first" "$(line_of zv3 '.SH ENVIRONMENT')")
codes=$(sed -n 's/^constexpr int kExit[A-Za-z]* = \([0-9]*\);$/\1/p' "$(dirname "$0")/../../cli/exit_codes.h")
[ "$(sed -n 's/^\.B //p' <<<"$exit_tags")" = "$codes" ] ||
  fail "zv3.1's EXIT STATUS lists $(sed -n 's/^\.B //p' <<<"$exit_tags" | tr '\n' ' '), not $codes"

# Completion as an interactive bash finds it: by the command's name, in
# the completions folder of the root.
completions() {
  HOME=$work BASH_COMPLETION_USER_DIR=$root/usr/share/bash-completion PATH=$root/usr/bin:$PATH \
    bash --norc -i -c '. /usr/share/bash-completion/bash_completion
      __load_completion zv3
      registered=$(complete -p zv3) || exit 1
      function=$(sed -n "s/.* -F \([^ ]*\) .*/\1/p" <<<"$registered")
      COMP_WORDS=($1); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      [ "${1: -1}" = " " ] && COMP_WORDS+=("") && COMP_CWORD=$((COMP_CWORD + 1))
      COMP_LINE=$1; COMP_POINT=${#1}
      "$function" zv3 "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}"' completion "$1" 2>/dev/null
}
# case LINE WORD...: completing LINE offers each WORD; "!WORD": not that one.
expect() {
  local line=$1 offered word
  shift
  offered=$(completions "$line")
  for word in "$@"; do
    if [ "${word:0:1}" = "!" ]; then
      grep -qxF -- "${word:1}" <<<"$offered" && fail "completing \"$line\" offers ${word:1}"
    else
      grep -qxF -- "$word" <<<"$offered" || fail "completing \"$line\" offers $(tr '\n' ' ' <<<"$offered"), no $word"
    fi
  done
}
expect "zv3 " $commands --help
expect "zv3 se" set '!info'
expect "zv3 set --" $("$zv3" set --help | help_options) --help
expect "zv3 set --sen" --sensor '!--port'
expect "zv3 set --sensor " pt100 pt1000 ni100-5000 ni1000-6180
expect "zv3 set --sensor ni1000-6" ni1000-6180 '!ni1000-5000' '!pt100'
expect "zv3 log --parity " none odd even mark
expect "zv3 scan --baud 1" 1200 19200 115200 '!9600'
expect "zv3 log --rotate " hour day
expect "zv3 info --j" --json
expect "zv3 plot --o" --output '!--json'
expect "zv3 info --port " tcp:// rfc2217:// modbus-tcp://
expect "zv3 scan --port mod" modbus-tcp:// '!tcp://'
expect "zv3 log --net" --net-timeout --net-close
# A port is a serial device, not any file of /dev.
if [ -e /dev/ttyS0 ] && [ -e /dev/tty0 ]; then
  expect "zv3 info --port /dev/tty" /dev/ttyS0 '!/dev/tty0'
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures .deb checks failed" >&2
  exit 1
fi
echo "deb: $(basename "$deb") passes lintian, installs, reads as man pages and completes"
