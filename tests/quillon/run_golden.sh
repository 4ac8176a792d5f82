#!/usr/bin/env bash
# Runs quillon the way a user would, with the answers piped in, and compares
# what it shows, its exit code and every file it leaves byte for byte.
#
#   run_golden.sh QUILLON [CASE_DIR ...]
#
# Without CASE_DIR every directory under cases/ beside this script is run.
# A case directory holds:
#   input/               files placed into a fresh, empty working directory
#   N.stdin              the answers of run N (N = 1, 2, ...), run in order
#                        in the same working directory
#   N.args               optional: the command-line arguments, one per line
#   N.console            the exact bytes on stdout
#   N.exit_code          the exit code
#   N.stderr             optional: the exact bytes on stderr
#   expected/            every file in the working directory after the last
#                        run, and nothing more (missing: no file at all)
# Names are typed relative to the working directory, so the host paths in
# error reports are the same on every machine.
set -uo pipefail

if [ $# -lt 1 ]; then
  echo "usage: run_golden.sh QUILLON [CASE_DIR ...]" >&2
  exit 2
fi
program=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then
  set -- "$here"/cases/*/
fi

# shellcheck source=../compare_outputs.sh
. "$here/../compare_outputs.sh"

run_case() {
  local case_dir name work status n code expected_code
  case_dir=$(realpath "$1")
  name=$(basename "$case_dir")
  work=$(mktemp -d)
  status=0
  mkdir -p "$work/files" "$work/capture"
  [ -d "$case_dir/input" ] && cp -a "$case_dir/input/." "$work/files/"
  n=1
  while [ -f "$case_dir/$n.stdin" ]; do
    local args=()
    if [ -f "$case_dir/$n.args" ]; then
      while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/$n.args"
    fi
    (cd "$work/files" && LC_ALL=C.UTF-8 "$program" "${args[@]}" \
        < "$case_dir/$n.stdin" > "$work/capture/$n.console" 2> "$work/capture/$n.stderr")
    code=$?
    expected_code=$(cat "$case_dir/$n.exit_code")
    if [ "$code" != "$expected_code" ]; then
      echo "$name run $n: exit code $code, expected $expected_code" >&2
      status=1
    fi
    compare_file "$name run $n: console" "$case_dir/$n.console" "$work/capture/$n.console" ||
      status=1
    if [ -f "$case_dir/$n.stderr" ]; then
      compare_file "$name run $n: stderr" "$case_dir/$n.stderr" "$work/capture/$n.stderr" ||
        status=1
    fi
    n=$((n + 1))
  done
  if [ "$n" -eq 1 ]; then
    echo "$name: no 1.stdin" >&2
    status=1
  fi
  # A case leaving a link behind would be a fault, so links count as files.
  compare_tree "$name" "$case_dir/expected" "$work/files" --links || status=1
  rm -rf "$work"
  if [ "$status" -eq 0 ]; then echo "ok   $name"; else echo "FAIL $name"; fi
  return "$status"
}

overall=0
for case_dir in "$@"; do
  run_case "$case_dir" || overall=1
done
exit "$overall"
