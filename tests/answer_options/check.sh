#!/usr/bin/env bash
# The four answers given as options, on the example survey and on a small
# survey of unequal case files.
#
#   check.sh MEROVANT EXAMPLE_SURVEY_DIR
#
# - Every way of splitting the answers between options and standard input
#   leaves the same bytes as the piped run: console, stderr, exit code and
#   every file of the output directory.
# - A bad option value is a usage error before anything is shown or written.
# - A list named by --list is read before the first question: a missing list
#   or one with fewer records than --variables gives the run's error report
#   at once, without a question.
# - --sample-size auto takes the longest case file of the variables used and
#   names the shortest on stderr when they differ.
set -uo pipefail
program=$(realpath "$1")
survey=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../compare_outputs.sh
. "$here/../compare_outputs.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# run NAME DATA_DIR STDIN_TEXT ARGS... : a run in $work/NAME (out/ empty).
run() {
  local name=$1 data=$2 input=$3
  shift 3
  mkdir -p "$work/$name/out"
  printf '%b' "$input" > "$work/$name/stdin"
  (cd "$work/$name" && SOURCE_DATE_EPOCH=1766477109 LC_ALL=C.UTF-8 \
    "$program" --data-dir "$data" --out-dir out "$@" \
    < stdin > console 2> stderr; echo $? > exit_code)
}

# same_run NAME REFERENCE: every output of NAME equals that of REFERENCE.
same_run() {
  local status=0
  for f in console stderr exit_code; do
    compare_file "$1: $f" "$work/$2/$f" "$work/$1/$f" || status=1
  done
  compare_tree "$1: out" "$work/$2/out" "$work/$1/out" || status=1
  [ $status -eq 0 ] && echo "ok   $1" || fail "$1"
}

# --- every split of the answers, against the piped run
run piped "$survey" 'd:VARS.TXT\n10\n600\n1\n'
[ "$(cat "$work/piped/exit_code")" = 0 ] && [ -s "$work/piped/out/velk3.txt" ] ||
  fail "piped: the reference run did not complete"
while IFS='|' read -r name input args; do
  # shellcheck disable=SC2086
  run "$name" "$survey" "$input" $args
  same_run "$name" piped
done <<'TABLE'
all_four||--list d:VARS.TXT --variables 10 --sample-size 600 --first 1
equals_form||--list=d:VARS.TXT --variables=10 --sample-size=600 --first=1
list_only|10\n600\n1\n|--list d:VARS.TXT
count_and_first|d:VARS.TXT\n600\n|--variables 10 --first 1
sample_only|d:VARS.TXT\n10\n1\n|--sample-size 600
first_only|d:VARS.TXT\n10\n600\n|--first 1
all_and_auto||--list d:VARS.TXT --variables all --sample-size auto --first 1
auto_with_piped_list|d:VARS.TXT\n10\n1\n|--sample-size auto
all_with_piped_list|d:VARS.TXT\n600\n1\n|--variables all
TABLE
# A key waiting after the given answers still ends the run at the first pair.
run key_piped "$survey" 'd:VARS.TXT\n10\n600\n1\nx'
run key_options "$survey" 'x' --list d:VARS.TXT --variables 10 --sample-size 600 --first 1
same_run key_options key_piped

# --- bad values: usage error, nothing on stdout, nothing written, no answer read
while IFS='|' read -r name option args; do
  # shellcheck disable=SC2086
  run "$name" "$survey" 'd:VARS.TXT\n10\n600\n1\n' $args
  code=$(cat "$work/$name/exit_code")
  first_line=$(head -n 1 "$work/$name/stderr")
  if [ "$code" != 2 ]; then
    fail "$name: exit code $code, expected 2"
  elif [ -s "$work/$name/console" ] || [ -n "$(ls -A "$work/$name/out")" ]; then
    fail "$name: the run began although $option was bad"
  elif [[ "$first_line" != "merovant: $option "* ]]; then
    fail "$name: stderr does not begin by naming $option: $first_line"
  else
    echo "ok   $name"
  fi
done <<'TABLE'
bad_count_fraction|--variables|--variables 2.5
bad_count_range|--variables|--variables 32768
bad_count_empty|--variables|--variables=
bad_sample_overflow|--sample-size|--sample-size 3000000000
bad_sample_word|--sample-size|--sample-size all
bad_first_zero|--first|--first 0
bad_first_trailing|--first|--first 1x
bad_list_comma|--list|--list d:A,B
bad_list_empty|--list|--list=
TABLE

# --- the list is read before the first question
banner_size=$(head -n 4 "$work/piped/console" | wc -c)
banner=$(head -c "$banner_size" "$work/piped/console" | od -An -c)

# --- a --first that leaves no pair: refused as soon as M is known (before
# the first question when the options give M), exit 2, nothing written
while IFS='|' read -r name input questions message args; do
  # shellcheck disable=SC2086
  run "$name" "$survey" "$input" $args
  code=$(cat "$work/$name/exit_code")
  asked=$(grep -o '? ' "$work/$name/console" | wc -l)
  if [ "$code" != 2 ]; then
    fail "$name: exit code $code, expected 2"
  elif [ "$(head -c "$banner_size" "$work/$name/console" | od -An -c)" != "$banner" ] ||
       [ "$asked" != "$questions" ]; then
    fail "$name: $asked questions shown before the refusal, expected $questions"
  elif [ -n "$(ls -A "$work/$name/out")" ]; then
    fail "$name: files written although --first was refused"
  elif [ "$(cat "$work/$name/stderr")" != "merovant: $message" ]; then
    fail "$name: stderr $(cat "$work/$name/stderr")"
  else
    echo "ok   $name"
  fi
done <<'TABLE'
first_beyond_m||0|--first 10: the answers leave no pair of the 10 variables from variable 10 on; the first variable can be 1 to 9 (1 examines all 45 pairs)|--variables 10 --first 10
first_beyond_all||0|--first 12: the answers leave no pair of the 10 variables from variable 12 on; the first variable can be 1 to 9 (1 examines all 45 pairs)|--list d:VARS.TXT --variables all --first 12
first_of_one||0|--first 1: the answers leave no pair: 1 variable forms none|--list d:VARS.TXT --variables 1 --sample-size 600 --first 1
first_count_typed|d:VARS.TXT\n2\n|2|--first 2: the answers leave no pair of the 2 variables from variable 2 on; the first variable can only be 1 (1 examines the one pair)|--first 2
TABLE
while IFS='|' read -r name report args; do
  # shellcheck disable=SC2086
  run "$name" "$survey" 'd:VARS.TXT\n10\n600\n1\n' $args
  console="$work/$name/console"
  code=$(cat "$work/$name/exit_code")
  if [ "$code" != 255 ]; then
    fail "$name: exit code $code, expected 255"
  elif [ "$(head -c "$banner_size" "$console" | od -An -c)" != "$banner" ]; then
    fail "$name: the console does not begin with the banner"
  elif grep -q '? ' "$console"; then
    fail "$name: a question was asked before the report"
  elif [ "$(tail -c +$((banner_size + 1)) "$console")" != "$(printf '\r\n%s\r' "$report")" ]; then
    fail "$name: console after the banner: $(tail -c +$((banner_size + 1)) "$console" | od -c)"
  elif [ "$(cat "$work/$name/stderr")" != "$report" ] || [ -n "$(ls -A "$work/$name/out")" ]; then
    fail "$name: stderr or drive e: not as for the run's report"
  else
    echo "ok   $name"
  fi
done <<TABLE
missing_list|Error 53 occurred while opening d:NOPE.TXT ($survey/NOPE.TXT): file not found|--list d:NOPE.TXT
missing_list_with_count|Error 53 occurred while opening d:NOPE.TXT ($survey/NOPE.TXT): file not found|--list d:NOPE.TXT --variables 3
list_too_short|Error 62 occurred while reading d:VARS.TXT ($survey/VARS.TXT): input past end of file|--list d:VARS.TXT --variables 11
TABLE

# --- auto on case files of unequal length
small="$work/small"
mkdir -p "$small"
printf 'A,1,1,,5,a\r\nC,1,1,,5,c\r\nB,1,1,,5,b\r\n\r\n' > "$small/VARS.TXT"
printf '1\r\n2\r\n1\r\n2\r\n1\r\n' > "$small/KARTEA"                  # 5 lines
printf '1\r\n2\r\n1\r\n2\r\n1\r\n2\r\n1' > "$small/KARTEB"            # 7, the last unended
printf '1\n2\r1\r\n2\n1\r\n2\r\n\x1a3\r\n' > "$small/KARTEC"          # 6 before the Ctrl-Z
while IFS='|' read -r name count m n note; do
  # The first variable typed: one variable leaves no pair, which --first
  # would refuse.
  run "auto_$name" "$small" '1\n' --list d:VARS.TXT --variables "$count" --sample-size auto
  run "typed_$name" "$small" "d:VARS.TXT\n$m\n$n\n1\n"
  if ! grep -q "^Stichprobengröße N? $n"$'\r'"\$" "$work/auto_$name/console"; then
    fail "auto_$name: N is not shown as $n"
    continue
  fi
  # Apart from the note, the same run as with N typed.
  if [ -n "$note" ]; then
    if [ "$(head -n 1 "$work/auto_$name/stderr")" != "merovant: $note" ]; then
      fail "auto_$name: note $(head -n 1 "$work/auto_$name/stderr")"
      continue
    fi
    sed -i 1d "$work/auto_$name/stderr"
  fi
  same_run "auto_$name" "typed_$name"
done <<'TABLE'
all_records|all|3|7|sample size 7 from the longest case files; they differ in length, the shortest is d:KARTEA with 5 lines
first_two|2|2|6|sample size 6 from the longest case files; they differ in length, the shortest is d:KARTEA with 5 lines
first_one|1|1|5|
TABLE
# Case files of equal length give no note: the example survey's all hold 600
# lines, and all_and_auto above has the piped run's stderr.

[ $failures -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
