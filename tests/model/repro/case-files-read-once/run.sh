#!/usr/bin/env bash
# Shows whether the case files are opened again for every pass.
#   run.sh [PROGRAM]
# 1. strace count: every pass (six here, plus the correlation check if
#    reached) opens both case files again, so each KARTE file must be opened
#    once per pass.
# 2. FIFO: d:KARTEJ is a named pipe that hands out the real lines on its
#    first opening and no lines on every later one. A program that opens the
#    file for each pass counts no case in pass 2 ("!!!KEINE STRUKTUR!!!" on
#    the console, "   -1" ending the summary line); a program that keeps the
#    lines of pass 1 in memory carries on as if the file were unchanged.
set -u
prog=${1:-$(dirname "$0")/../../../../build-model/workbench/merovant}
prog=$(realpath "$prog")
here=$(realpath "$(dirname "$0")")
work=$(mktemp -d)
trap 'kill $writer 2>/dev/null; rm -rf "$work"' EXIT
cp -a "$here/data" "$work/d"; mkdir "$work/o"
cd "$work"
if command -v strace >/dev/null; then
  LC_ALL=C strace -f -e trace=openat "$prog" --data-dir d --out-dir o \
    < "$here/answers.txt" 2>&1 >console.txt | grep -o 'KARTE[A-Z]*' | sort | uniq -c
  echo "passes run: $(grep -c 'Index =' console.txt)"
fi
rm -rf o d/KARTEJ; mkdir o
mkfifo d/KARTEJ
( cat "$here/data/KARTEJ" > d/KARTEJ; while :; do : > d/KARTEJ; done ) &
writer=$!
LC_ALL=C timeout 20 "$prog" --data-dir d --out-dir o < "$here/answers.txt" > console.txt
echo "exit $?"
grep -a 'Index =\|KEINE\|CHI2' console.txt | head -12
echo "summary: $(cat -A o/summe.txt 2>/dev/null)"
