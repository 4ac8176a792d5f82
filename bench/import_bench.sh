#!/usr/bin/env bash
# Times merovant-import on a generated CSV survey of 100 variables and
# 100,000 cases, once with the defaults and once cutting continuous
# variables into bands. Not part of the test suite.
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
for options in "" "--bands 5"; do
  rm -rf "$work/out"
  echo "== merovant-import ${options:-(defaults)}"
  { time "$bin" $options "$work/survey.csv" "$work/out" 2> "$work/log"; } 2>&1
  tail -1 "$work/log"
done
