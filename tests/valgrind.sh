#!/usr/bin/env bash
# Runs the programs under valgrind's memcheck: merovant on the example survey
# and quillon through all of its golden cases. Any invalid read or write, use
# of an uninitialised value, or definite or possible leak fails the script.
#
#   tests/valgrind.sh [BUILD_DIR]      (default: build; built when missing)
#
# With --e2e after BUILD_DIR the merovant end-to-end cases run under valgrind
# as well. MEROVANT_JOBS=N builds and runs with N jobs (default: one per
# processor).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
jobs=${MEROVANT_JOBS:-$(nproc 2>/dev/null || echo 2)}
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
if ! command -v valgrind > /dev/null 2>&1; then
  echo "tests/valgrind.sh: valgrind not found" >&2
  exit 1
fi
if [ ! -x "$build/workbench/merovant" ] || [ ! -x "$build/labels/quillon" ]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$build" -j "$jobs" --target merovant quillon
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
logs="$work/logs"
mkdir -p "$logs"

# A wrapper with the program's own interface, for the golden runners: the
# exit code 99 marks a memcheck finding, which no case expects.
wrap() {  # program name
  local w="$work/$2"
  cat > "$w" <<EOF
#!/usr/bin/env bash
exec valgrind --quiet --error-exitcode=99 --leak-check=full --track-origins=yes \
  --log-file="$logs/$2.%p.log" "$1" "\$@"
EOF
  chmod +x "$w"
  echo "$w"
}

status=0
report_logs() {
  local found=0 f
  for f in "$logs"/*.log; do
    [ -s "$f" ] || continue
    found=1
    echo "--- $f" >&2
    head -60 "$f" >&2
  done
  return $found
}

echo "== merovant, example survey"
out="$work/example-out"
mkdir -p "$out"
if valgrind --quiet --error-exitcode=99 --leak-check=full --track-origins=yes \
     --log-file="$logs/merovant-example.log" \
     "$build/workbench/merovant" --data-dir "$repo/examples/survey" --out-dir "$out" \
     < "$repo/examples/survey/answers.txt" > "$work/example-console"; then
  if [ -s "$out/velk3.txt" ] && cmp -s "$out/velk3.txt" "$repo/tests/e2e/merovant/example_survey/expected/out/velk3.txt"; then
    echo "ok   example survey"
  else
    echo "FAIL example survey: result file differs from the golden run" >&2
    status=1
  fi
else
  echo "FAIL example survey: exit code $?" >&2
  status=1
fi

echo "== quillon, golden cases"
if ! bash "$repo/tests/quillon/run_golden.sh" "$(wrap "$build/labels/quillon" quillon)"; then
  status=1
fi

if [ "${2:-}" = "--e2e" ]; then
  echo "== merovant, end-to-end cases"
  m=$(wrap "$build/workbench/merovant" merovant)
  # The cases run $jobs at a time; each leaves its verdict in a file, read
  # in case order once all have ended.
  verdicts="$work/verdicts"
  mkdir -p "$verdicts"
  running=0
  for c in "$repo"/tests/e2e/merovant/*/; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    name=$(basename "$c")
    (if bash "$repo/tests/e2e/run_case.sh" "$m" "$c" > /dev/null 2>&1; then
       echo ok > "$verdicts/$name"
     else
       echo FAIL > "$verdicts/$name"
     fi) &
    running=$((running + 1))
  done
  wait
  for c in "$repo"/tests/e2e/merovant/*/; do
    name=$(basename "$c")
    if [ "$(cat "$verdicts/$name" 2>/dev/null)" = ok ]; then
      echo "ok   $name"
    else
      echo "FAIL $name" >&2
      status=1
    fi
  done
fi

if ! report_logs; then
  echo "memcheck reported the findings above" >&2
  status=1
fi
if [ $status -eq 0 ]; then echo "valgrind: clean"; fi
exit $status
