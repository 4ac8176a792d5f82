#!/usr/bin/env bash
# Keeps the guide true to the program: every line the guide quotes as
# output (its ```text blocks, apart from the "(empty line)" and "..."
# markers) must be a whole line of the example survey's files or of its
# known run, the console, standard error and every file it leaves on drive e:.
#
#   check_guide.sh GUIDE SOURCE_DIR
set -euo pipefail
guide=$1
source=$(realpath "$2")
known=$(cat "$source"/examples/survey/* \
            "$source"/tests/e2e/merovant/example_survey/expected/console \
            "$source"/tests/e2e/merovant/example_survey/expected/stderr \
            "$source"/tests/e2e/merovant/example_survey/expected/out/* | tr -d '\r')
status=0
number=0
in_text=0
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  case "$line" in
    '```text') in_text=1; continue ;;
    '```'*) in_text=0; continue ;;
  esac
  [ "$in_text" = 1 ] || continue
  case "$line" in '(empty line)' | '...') continue ;; esac
  if ! grep -qxF -- "$line" <<< "$known"; then
    echo "$guide:$number: not a line of the example's output: [$line]" >&2
    status=1
  fi
done < "$guide"
exit $status
