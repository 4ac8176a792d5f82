#!/usr/bin/env bash
# Times merovant-import on a generated CSV survey of 100 variables and
# 100,000 cases, once with the defaults and once cutting continuous
# variables into bands; then on 1,000,000 rows with two columns of unique
# identifiers, which are skipped (they should cost little next to the
# same file with them excluded). Not part of the test suite.
#   bash bench/import_bench.sh [PATH-TO-merovant-import]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/import/merovant-import}
if [ ! -x "$bin" ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build build --target merovant-import -j "$(nproc 2>/dev/null || echo 2)"
  bin=build/import/merovant-import
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/make_import_bench.py "$work/survey.csv"
echo "input: $(du -h "$work/survey.csv" | cut -f1) CSV, 100 variables, 100000 cases"
TIMEFORMAT='%R s'
timed() {
  rm -rf "$work/out"
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%e s, %M KB' "$bin" "$@" "$work/out" 2> "$work/log" || true
    tail -2 "$work/log"
  else
    { time "$bin" "$@" "$work/out" 2> "$work/log"; } 2>&1
    tail -1 "$work/log"
  fi
}
for options in "" "--bands 5"; do
  echo "== merovant-import ${options:-(defaults)}"
  timed $options "$work/survey.csv"
done

python3 - "$work/unique.csv" <<'PY'
import sys
with open(sys.argv[1], "w", newline="") as out:
    out.write("id,token,q1,q2\r\n")
    for k in range(1000000):
        out.write(f"{k},t{k * 7919 % 1000003:07d},{k % 5 + 1},{k % 3 + 1}\r\n")
PY
echo "input: $(du -h "$work/unique.csv" | cut -f1) CSV, 1000000 rows, two unique columns"
echo "== merovant-import (unique columns read and skipped)"
timed "$work/unique.csv"
echo "== merovant-import --exclude id,token"
timed --exclude id,token "$work/unique.csv"

