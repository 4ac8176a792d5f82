#!/usr/bin/env bash
# Runs one end-to-end case the way a user would and compares every output
# byte for byte.
#
#   run_case.sh PROGRAM CASE_DIR
#
# CASE_DIR holds:
#   args            optional: command-line arguments, one per line
#   stdin           the typed answers (and any key presses after them)
#   data_from       optional: a directory of the repository whose files are
#                   copied onto drive d: first (the example survey)
#   data/           files of drive d: (copied into a fresh directory, over
#                   those of data_from)
#   make_data.sh    optional: run with bash in that directory afterwards, for
#                   data too large to keep in the repository
#   out/            optional: files already on drive e: before the run
#   expected/console    the exact console bytes
#   expected/exit_code  the exit code
#   expected/stderr     optional: the exact bytes on standard error
#   expected/out/       every file on drive e: after the run, nothing more
# The run happens in a fresh directory with "data" and "out" beside each
# other, so host paths in error reports are the same on every machine.
set -euo pipefail
program=$(realpath "$1")
case_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/out"
repo=$(realpath "$(dirname "$0")/../..")
# shellcheck source=../compare_outputs.sh
. "$repo/tests/compare_outputs.sh"
if [ -f "$case_dir/data_from" ]; then
  cp -a "$repo/$(cat "$case_dir/data_from")/." "$work/data/"
fi
[ -d "$case_dir/data" ] && cp -a "$case_dir/data/." "$work/data/"
if [ -f "$case_dir/make_data.sh" ]; then
  (cd "$work/data" && bash "$case_dir/make_data.sh")
fi
[ -d "$case_dir/out" ] && cp -a "$case_dir/out/." "$work/out/"
args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"
else
  args=(--data-dir data --out-dir out)
fi
cd "$work"
set +e
SOURCE_DATE_EPOCH=1766477109 LC_ALL=C.UTF-8 "$program" "${args[@]}" \
  < "$case_dir/stdin" > "$work/console" 2> "$work/stderr"
code=$?
set -e
status=0
expected_code=$(cat "$case_dir/expected/exit_code")
if [ "$code" != "$expected_code" ]; then
  echo "exit code $code, expected $expected_code" >&2
  status=1
fi
compare_file console "$case_dir/expected/console" "$work/console" || status=1
if [ -f "$case_dir/expected/stderr" ]; then
  compare_file stderr "$case_dir/expected/stderr" "$work/stderr" || status=1
fi
# The links a case places on e: (to /dev/full) are not files of the run.
compare_tree "drive e" "$case_dir/expected/out" "$work/out" || status=1
if [ -n "${KEEP_E2E_OUTPUT:-}" ]; then
  rm -rf "$KEEP_E2E_OUTPUT"; mkdir -p "$KEEP_E2E_OUTPUT"
  cp -a "$work/." "$KEEP_E2E_OUTPUT/"
fi
exit $status
