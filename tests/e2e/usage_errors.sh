#!/usr/bin/env bash
# Every program answers a bad command line the same way: nothing on
# standard output, exit 2, and on standard error one line naming what is
# wrong, the synopsis (the lines its --help begins with) and a line saying
# where to look further. --help and --version take no value in any of them.
#
#   usage_errors.sh MEROVANT QUILLON MEROVANT_IMPORT MEROVANT_REPORT MEROVANT_STABILITY
set -uo pipefail
declare -A path
for program in "$@"; do path[$(basename "$program")]=$(realpath "$program"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# check PROGRAM FIRST_LINE ARGS...
check() {
  local name=$1 first=$2 code
  shift 2
  "${path[$name]}" "$@" > stdout 2> stderr < /dev/null
  code=$?
  "${path[$name]}" --help > help 2> /dev/null
  # The synopsis: the help's lines up to its first empty one.
  sed '/^$/,$d' help > synopsis
  {
    printf '%s\n' "$name: $first"
    cat synopsis
  } > expected_head
  local lines
  lines=$(wc -l < expected_head)
  if [ "$code" != 2 ]; then
    fail "$name $*: exit $code, expected 2"
  elif [ -s stdout ]; then
    fail "$name $*: wrote to standard output"
  elif ! head -n "$lines" stderr | cmp -s - expected_head; then
    fail "$name $*: stderr does not begin with the problem and the synopsis:"
    cat stderr >&2
  elif [ "$(tail -n +$((lines + 1)) stderr | wc -l)" != 1 ] ||
       ! tail -n 1 stderr | grep -q "^Try '$name --help' for "; then
    fail "$name $*: stderr does not end with one line saying where to look:"
    cat stderr >&2
  else
    echo "ok   $name $*"
  fi
}

for name in merovant quillon merovant-import merovant-report merovant-stability; do
  [ -n "${path[$name]:-}" ] || { fail "$name not given"; continue; }
  check "$name" "--help takes no value" --help=1
  check "$name" "--version takes no value" --version=
  check "$name" "unknown option --bogus" --bogus --help
done
while IFS='|' read -r name first args; do
  # shellcheck disable=SC2086
  check "$name" "$first" $args
done <<'TABLE'
merovant|--jobs-report takes no value|--jobs-report=yes
merovant|--first needs a value|--first
merovant|unexpected argument 'survey'|survey
merovant|unknown option -h|-h
quillon|unknown option -h|-h
quillon|unexpected argument 'x'|x --help
merovant-import|INPUT and OUTDIR are needed|only.sav
merovant-import|--decimal-comma takes no value|--decimal-comma=yes a.csv out
merovant-import|--bands needs a whole number from 2 to 999, not '1'|--bands 1 a.sav out
merovant-report|needs RESULTS and OUTDIR|only.jsonl
merovant-report|--excel takes no value|r.jsonl out --excel=1
merovant-report|--codebook needs a file|r.jsonl out --codebook
merovant|--resample takes a seed, a whole number from 0 to 18446744073709551615, not 'x'|--resample x
merovant-stability|--replicates B is needed|data out --list d:V --variables 2 --sample-size 9
merovant-stability|--collect takes one operand, OUTDIR|--collect
merovant-stability|--kind takes resample, order or both, not 'all'|d o --kind all
TABLE

[ $failures -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
