#!/usr/bin/env bash
# Times merovant-report --data on a .sav of 100 variables and 200,000
# cases (the survey of the import benchmark, its first 12 items made to
# answer one attitude, written as .sav by R haven):
# the file is imported, merovant scales its first 12 variables, and
# merovant-report writes scaled.sav beside the tables and syntax. Printed:
# the report without and with --data, seconds and peak memory; memory
# should not grow with the cases. Needs python3, Rscript with haven.
# Not part of the test suite.
#   bash bench/scaled_bench.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/report/merovant-report" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/make_import_bench.py "$work/survey.csv" 200000
# The first 12 items answer one latent attitude, as real batteries do, so
# that pairs are retained and the report has scales to write.
python3 - "$work/survey.csv" <<'PY'
import random, sys
path = sys.argv[1]
rng = random.Random(11)
lines = open(path, newline="").read().split("\r\n")
out = [lines[0]]
for line in lines[1:]:
    if not line:
        continue
    z = rng.gauss(0.0, 1.0)
    items = [str(1 + sum(1 for c in (-1.2, -0.4, 0.4, 1.2)
                         if (z if k % 2 == 0 else -z) + rng.gauss(0.0, 0.45) > c)) for k in range(12)]
    # The first 12 fields are five-point items: no quotes among them.
    out.append(",".join(items + [line.split(",", 12)[12]]))
open(path, "w", newline="").write("\r\n".join(out) + "\r\n")
PY
Rscript --vanilla -e "d <- read.csv('$work/survey.csv', stringsAsFactors = FALSE)" \
        -e "haven::write_sav(d, '$work/survey.sav')"
echo "input: $(du -h "$work/survey.sav" | cut -f1) .sav, 100 variables, 200000 cases"
"$build/import/merovant-import" "$work/survey.sav" "$work/imp" 2> /dev/null
mkdir "$work/out"
"$build/workbench/merovant" --data-dir "$work/imp" --out-dir "$work/out" --results "$work/run.jsonl" \
  --list d:VARS.TXT --variables 12 --sample-size auto --first 1 > /dev/null
timed() {
  rm -rf "$work/report"
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%e s, %M KB' "$build/report/merovant-report" "$work/run.jsonl" "$work/report" \
      --codebook "$work/imp/CODEBOOK.csv" "$@" 2>&1 | tail -1
  else
    TIMEFORMAT='%R s'
    { time "$build/report/merovant-report" "$work/run.jsonl" "$work/report" \
        --codebook "$work/imp/CODEBOOK.csv" "$@"; } 2>&1 | tail -1
  fi
}
echo "== merovant-report (tables and syntax only)"
timed
echo "== merovant-report --data survey.sav"
timed --data "$work/survey.sav"
echo "scaled.sav: $(du -h "$work/report/scaled.sav" | cut -f1), $(grep -c '"decision":"retained"' "$work/run.jsonl") retained pairs of 66"
