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

show_diff() {  # expected actual
  diff <(od -An -c "$1") <(od -An -c "$2") | head -40 >&2 || true
}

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
    if ! cmp -s "$case_dir/$n.console" "$work/capture/$n.console"; then
      echo "$name run $n: console differs (expected < > actual):" >&2
      show_diff "$case_dir/$n.console" "$work/capture/$n.console"
      status=1
    fi
    if [ -f "$case_dir/$n.stderr" ] && ! cmp -s "$case_dir/$n.stderr" "$work/capture/$n.stderr"; then
      echo "$name run $n: stderr differs (expected < > actual):" >&2
      show_diff "$case_dir/$n.stderr" "$work/capture/$n.stderr"
      status=1
    fi
    n=$((n + 1))
  done
  if [ "$n" -eq 1 ]; then
    echo "$name: no 1.stdin" >&2
    status=1
  fi
  # The same set of files, each byte-identical.
  local expected_list actual_list f
  expected_list=$( [ -d "$case_dir/expected" ] && cd "$case_dir/expected" && find . -type f | sort )
  actual_list=$(cd "$work/files" && find . \( -type f -o -type l \) | sort)
  if [ "$expected_list" != "$actual_list" ]; then
    echo "$name: files differ (expected < > actual):" >&2
    diff <(echo "$expected_list") <(echo "$actual_list") >&2 || true
    status=1
  fi
  for f in $actual_list; do
    if [ -f "$case_dir/expected/$f" ] && ! cmp -s "$case_dir/expected/$f" "$work/files/$f"; then
      echo "$name: $f differs (expected < > actual):" >&2
      show_diff "$case_dir/expected/$f" "$work/files/$f"
      status=1
    fi
  done
  rm -rf "$work"
  if [ "$status" -eq 0 ]; then echo "ok   $name"; else echo "FAIL $name"; fi
  return "$status"
}

overall=0
for case_dir in "$@"; do
  run_case "$case_dir" || overall=1
done
exit "$overall"
