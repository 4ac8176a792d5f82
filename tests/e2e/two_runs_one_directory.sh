#!/usr/bin/env bash
# Two merovant runs into one output directory: while the first waits at its
# first question, a second one is refused before it asks anything, naming
# the first run's process, with exit 255 and no file touched (neither the
# first run's results file when given the same name, nor a results file of
# its own); the first run then completes exactly as the example run does,
# and its results file is whole.
#
#   two_runs_one_directory.sh MEROVANT REPOSITORY
set -euo pipefail
program=$(realpath "$1")
repo=$(realpath "$2")
expected="$repo/tests/e2e/merovant/example_survey/expected"
work=$(mktemp -d)
first=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$repo/tests/compare_outputs.sh"
mkdir -p "$work/data" "$work/out"
cp -a "$repo/examples/survey/." "$work/data/"
mkfifo "$work/answers"
cd "$work"
export SOURCE_DATE_EPOCH=1766477109 LC_ALL=C.UTF-8
"$program" --data-dir data --out-dir out --results first.jsonl < answers > console.1 2> stderr.1 &
first=$!
exec 7> answers  # the first run now waits at its first question
for _ in $(seq 1 3000); do  # up to 30 s on a loaded machine
  grep -q "Variablenliste" console.1 2> /dev/null && break
  sleep 0.01
done
grep -q "Variablenliste" console.1 || { echo "the first run never asked" >&2; exit 1; }

status=0
first_results=$(cat first.jsonl)
for results in first.jsonl second.jsonl; do
  set +e
  "$program" --data-dir data --out-dir out --results "$results" \
    < "$repo/tests/e2e/merovant/example_survey/stdin" > console.2 2> stderr.2
  code=$?
  set -e
  if [ "$code" != 255 ]; then echo "second run ($results): exit $code, expected 255" >&2; status=1; fi
  if [ -s console.2 ]; then echo "second run ($results) wrote to the console" >&2; status=1; fi
  if ! grep -q "process $first" stderr.2; then
    echo "second run's message does not name process $first:" >&2
    cat stderr.2 >&2
    status=1
  fi
  if [ -n "$(ls -A out)" ]; then echo "second run touched the output directory: $(ls -A out)" >&2; status=1; fi
done
if [ "$(cat first.jsonl)" != "$first_results" ]; then
  echo "the second run changed the first run's results file" >&2; status=1
fi
if [ -e second.jsonl ]; then echo "the refused run left second.jsonl" >&2; status=1; fi

cat "$repo/tests/e2e/merovant/example_survey/stdin" >&7
exec 7>&-
set +e
wait "$first"
code=$?
set -e
first=""
if [ "$code" != 0 ]; then echo "first run: exit $code" >&2; status=1; fi
compare_file "first run's console" "$expected/console" console.1 || status=1
compare_tree "first run's drive e" "$expected/out" out || status=1
if tr -d '\000' < first.jsonl | cmp -s - first.jsonl && tail -n 1 first.jsonl | grep -q '"ended":"completed"'; then
  :
else
  echo "the first run's results file is not whole:" >&2; head -c 300 first.jsonl | od -c | head >&2; status=1
fi
exit $status
