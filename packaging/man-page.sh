#!/usr/bin/env bash
# man-page.sh PROGRAM SUMMARY OUTPUT
# The man page of PROGRAM made by help2man from its own --help and
# --version, so that it never drifts from them. A program whose help lists
# "Commands:" gets each command's own --help in a section of its own.
# OUTPUT is written gzipped, as Debian installs man pages.
set -euo pipefail
program=$1 summary=$2 output=$3
name=$(basename "$program")
# The help's texts are UTF-8 (the window tool's Czech words among them).
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The command names: the first word of each line of the "Commands:" list.
commands=$("$program" --help | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')

# Preformatted, with roff's escape character and line-leading controls made plain.
roff_text() {
  sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
}

include=()
if [ -n "$commands" ]; then
  include=(--include "$work/commands.h2m")
  echo "[COMMANDS]" >"$work/commands.h2m"
  for command in $commands; do
    echo ".SS \"$name $command\""
    echo ".nf"
    "$program" "$command" --help | roff_text
    echo ".fi"
  done >>"$work/commands.h2m"
fi

help2man --no-info --no-discard-stderr --locale C.UTF-8 --section 1 --name "$summary" \
  "${include[@]}" --output "$work/$name.1" "$program"
gzip -9n <"$work/$name.1" >"$output"
