#!/usr/bin/env bash
# Builds merovant and runs it on the bundled example survey; the results go
# into a fresh folder, out/example/. The configure output stays visible, so
# a note that a program is skipped for missing libraries is seen. The Debian
# packages the build needs are installed first when one is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh example
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target merovant
rm -rf out/example && mkdir -p out/example
./build/workbench/merovant --data-dir examples/survey --out-dir out/example \
  --list d:VARS.TXT --variables 10 --sample-size 600 --first 1
echo
echo "Results in out/example/: velk3.txt (retained pairs, sorted), summe.txt, *.LST"
ls out/example
echo "The guide to these files: docs/guide.md"
