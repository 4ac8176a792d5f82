#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses it from there as a user
# would: exactly the programs are in bin/, each answers --help and has its
# man page, the guide and the results format are there, and the installed
# merovant, found on PATH, turns the installed example survey into the
# example's known files.
#
#   install_test.sh CMAKE SOURCE_DIR BUILD_DIR PROGRAM...
# (an empty PROGRAM, from a program this build skipped, is ignored)
set -euo pipefail
cmake=$1 source=$(realpath "$2") build=$(realpath "$3")
shift 3
programs=()
for p in "$@"; do [ -n "$p" ] && programs+=("$p"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
. "$source/tests/compare_outputs.sh"
if ! "$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  exit 1
fi
status=0
expected=$(printf '%s\n' "${programs[@]}" | sort)
actual=$(ls "$prefix/bin" 2>/dev/null | sort)
if [ "$expected" != "$actual" ]; then
  echo "programs in bin/ differ (expected < > actual):" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  status=1
fi
for p in "${programs[@]}"; do
  if ! "$prefix/bin/$p" --help > "$work/help" 2>&1 || ! grep -q "^Usage: $p" "$work/help"; then
    echo "installed $p --help failed:" >&2
    cat "$work/help" >&2
    status=1
  fi
  if [ ! -f "$prefix/share/man/man1/$p.1" ]; then
    echo "no man page share/man/man1/$p.1 for $p" >&2
    status=1
  fi
done
for doc in guide.md results-format.md; do
  cmp -s "$source/docs/$doc" "$prefix/share/doc/merovant/$doc" || { echo "$doc not installed" >&2; status=1; }
done
# The example from a directory of its own, nothing of the source tree in reach.
survey=$prefix/share/merovant/survey
golden=$source/tests/e2e/merovant/example_survey/expected
mkdir "$work/run" "$work/run/results"
cd "$work/run"
set +e
PATH="$prefix/bin:$PATH" SOURCE_DATE_EPOCH=1766477109 LC_ALL=C.UTF-8 \
  merovant --data-dir "$survey" --out-dir results < "$survey/answers.txt" > console 2> stderr
code=$?
set -e
if [ "$code" != "$(cat "$golden/exit_code")" ]; then
  echo "installed example: exit code $code" >&2
  cat stderr >&2
  status=1
fi
compare_file "installed example: console" "$golden/console" console || status=1
compare_tree "installed example: results" "$golden/out" results || status=1
exit $status
