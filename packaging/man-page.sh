#!/usr/bin/env bash
# man-page.sh PROGRAM SUMMARY INCLUDE OUTPUT
# The man page of PROGRAM made by help2man from its own --help and
# --version, so that it never drifts from them, with INCLUDE (help2man's
# include file: what the help does not carry). A program whose help lists
# "Commands:" gets a SYNOPSIS of one line a command, from each command's
# Usage lines, a COMMANDS section with each command's help as help2man
# reads it, and an EXIT STATUS from the help's "Exit status:" paragraph,
# which every command's help repeats and the page gives once.
# OUTPUT is written gzipped, as Debian installs man pages.
set -euo pipefail
program=$(realpath "$1") summary=$2 include=$3 output=$4
name=$(basename "$program")
# The help's texts are UTF-8 (the window tool's Czech words among them).
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The help without its "Exit status:" paragraph.
without_exit_status() {
  awk '/^Exit status:/ { skip = 1 } skip { if ($0 == "") skip = 0; next } { print }'
}
# The help without its Usage lines: the first, and those indented after it.
without_usage() {
  awk 'NR == 1 && /^Usage:/ { usage = 1; next } usage && /^ / { next } { usage = 0; print }'
}
# The Usage lines joined into one, without "Usage: ".
usage_of() {
  awk 'NR == 1 { sub(/^Usage: */, ""); line = $0; next }
       /^ / { sub(/^ */, " "); line = line $0; next }
       { exit }
       END { print line }'
}
# The usage's spaces where no line may break marked by \001: within
# brackets, and between an option and its value, so that a long usage is
# broken between its items only.
unbroken_items() {
  awk '{ out = ""; word = ""; depth = 0
         for (i = 1; i <= length($0); i++) {
           c = substr($0, i, 1); next_c = substr($0, i + 1, 1)
           if (c == "[") depth++
           if (c == "]") depth--
           if (c != " ") { word = word c; out = out c; continue }
           held = depth > 0 || (word ~ /^-/ && next_c != "[" && next_c != "-")
           out = out (held ? "\001" : " "); word = "" }
         print out }'
}
# Those spaces as roff's unbreakable ones, and no word of the usage
# hyphenated.
roff_items() {
  sed -e 's/ / \\%/g' -e 's/\x01/\\ /g' -e 's/^/\\%/'
}
# roff text: its escape character, hyphens, and line-leading controls made plain.
roff_text() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"
}
# help_page HELP: help2man's page of a program whose --help prints HELP.
help_page() {
  local fake=$work/fake/$name
  mkdir -p "$work/fake"
  printf '#!/bin/bash\ncase "$1" in\n  --version) exec %q --version ;;\n  *) cat %q ;;\nesac\n' \
    "$program" "$1" >"$fake"
  chmod +x "$fake"
  help2man --no-info --locale C.UTF-8 --section 1 --name "$summary" "${@:2}" "$fake"
}

"$program" --help >"$work/help"
commands=$(sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' "$work/help")
cp "$include" "$work/page.h2m"
if [ -n "$commands" ]; then
  {
    # Left-aligned, as a synopsis is, and a long line's rest indented below
    # its command.
    echo "[SYNOPSIS]"
    printf '.ad l\n.in +4n\n'
    for command in $commands; do
      "$program" "$command" --help >"$work/$command.help"
      usage=$(usage_of <"$work/$command.help")
      printf '.ti -4n\n.B %s\n' "$name $command"
      unbroken_items <<<"${usage#"$name $command"}" | roff_text | sed 's/^ *//' | roff_items
    done
    printf '.in -4n\n.ad b\n'
    echo "[COMMANDS]"
    for command in $commands; do
      echo ".SS \"$name $command\""
      without_usage <"$work/$command.help" | without_exit_status >"$work/$command.body"
      # The command's own DESCRIPTION; its option groups as headed paragraphs.
      help_page "$work/$command.body" |
        sed -n '/^\.SH DESCRIPTION$/,$p' | sed -e '1d' -e '/^\.SH /d' \
        -e 's/^\.SS "\(.*\)"$/.PP\n.I "\1"/'
    done
    echo "[EXIT STATUS]"
    # "Exit status: 0 done; 1 ...; 2 ..." as a list, an item a status.
    sed -n '/^Exit status:/,/^$/p' "$work/help" | tr '\n' ' ' |
      sed -e 's/^Exit status: *//' -e 's/ *$//' -e 's/\.$//' -e 's/; \([0-9]\+\) /\n\1 /g' -e '$a\' |
      while read -r code meaning; do
        printf '.TP\n.B %s\n%s\n' "$code" "$(roff_text <<<"$meaning")"
      done
  } >>"$work/page.h2m"
fi

without_exit_status <"$work/help" >"$work/body"
help_page "$work/body" --include "$work/page.h2m" >"$work/$name.1"
gzip -9n <"$work/$name.1" >"$output"
