#!/usr/bin/env bash
# The error report stands once in what the user reads: with stdout and
# stderr on one file (2>&1) it is not copied to stderr; with stdout on its
# own file, stderr still gets its copy.
#
#   once.sh MEROVANT QUILLON
set -uo pipefail
merovant=$(realpath "$1")
quillon=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

count() { grep -c "$1" "$2"; }

while IFS='|' read -r name program input report; do
  printf '%b' "$input" > stdin
  "$program" < stdin > "$name.both" 2>&1
  "$program" < stdin > "$name.out" 2> "$name.err"
  both=$(count "$report" "$name.both")
  out=$(count "$report" "$name.out")
  err=$(count "$report" "$name.err")
  if [ "$both" = 1 ] && [ "$out" = 1 ] && [ "$err" = 1 ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: report $both times with 2>&1, $out on stdout and $err on stderr apart" >&2
    failures=$((failures + 1))
  fi
done <<TABLE
merovant|$merovant|d:NOPE.TXT\n2\n10\n1\n|Error 53 occurred while opening d:NOPE.TXT
quillon|$quillon|1\nnope.txt\n|Error 53 occurred while opening nope.txt
TABLE
[ $failures -eq 0 ]
