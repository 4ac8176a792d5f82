#!/usr/bin/env bash
# A standard output that cannot be written is an error, never a success:
# the report goes to stderr and the exit code is not 0; the summary file
# keeps whole lines whenever the console fails.
#
#   failing_stdout.sh MEROVANT QUILLON REPOSITORY [PROGRAM ...]
#
# The further programs are tried with --help and --version only.
set -euo pipefail
merovant=$(realpath "$1")
quillon=$(realpath "$2")
repo=$(realpath "$3")
others=()
for program in "${@:4}"; do others+=("$(realpath "$program")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export SOURCE_DATE_EPOCH=1766477109 LC_ALL=C.UTF-8
status=0
report="Error 61 occurred while writing standard output (stdout): disk full"

fresh() {
  rm -rf data out && mkdir -p data out
  cp -a "$repo/examples/survey/." data/
}

# check WHAT CODE EXPECTED_CODE STDERR_FILE EXPECTED_STDERR
check() {
  if [ "$2" != "$3" ]; then echo "$1: exit $2, expected $3" >&2; status=1; fi
  if [ "$(cat "$4")" != "$5" ]; then
    echo "$1: stderr is not the report:" >&2
    cat "$4" >&2
    status=1
  fi
}

# A full disk behind stdout: the first question cannot be shown.
fresh
set +e
"$merovant" --data-dir data --out-dir out < "$repo/tests/e2e/merovant/example_survey/stdin" \
  > /dev/full 2> stderr
code=$?
set -e
check "merovant > /dev/full" "$code" 255 stderr "$report"
if [ -n "$(ls -A out)" ]; then echo "merovant > /dev/full wrote $(ls -A out)" >&2; status=1; fi

set +e
printf '1\nvars.txt\n2\n' | "$quillon" > /dev/full 2> stderr
code=$?
set -e
check "quillon > /dev/full" "$code" 255 stderr "$report"

for program in "$merovant" "$quillon" "${others[@]}"; do
  for option in --help --version; do
    set +e
    "$program" "$option" > /dev/full 2> stderr
    code=$?
    set -e
    check "$(basename "$program") $option > /dev/full" "$code" 255 stderr \
      "$(basename "$program"): cannot write to standard output: No space left on device"
  done
done

# A reader that goes away in the middle of a long run: with SIGPIPE ignored
# the write fails (error 57), otherwise the signal ends the run. Either way
# the summary file ends with a whole line.
fresh
python3 - data <<'PY'
import sys, os
d = sys.argv[1]
records = [l for l in open(os.path.join(d, "VARS.TXT"), "rb").read().splitlines() if l.strip()]
open(os.path.join(d, "LONG.TXT"), "wb").write(b"".join(l + b"\r\n" for l in records * 8))
PY
for pipe_signal in ignored default; do
  rm -rf out && mkdir out
  set +e
  if [ "$pipe_signal" = ignored ]; then
    (trap '' PIPE; printf 'd:LONG.TXT\n80\n600\n1\n' | "$merovant" --data-dir data --out-dir out 2> stderr) \
      | head -c 70000 > /dev/null
    code=${PIPESTATUS[0]}
  else
    (printf 'd:LONG.TXT\n80\n600\n1\n' | exec "$merovant" --data-dir data --out-dir out 2> stderr) \
      | head -c 70000 > /dev/null
    code=${PIPESTATUS[0]}
  fi
  set -e
  if [ "$pipe_signal" = ignored ]; then
    # The report, then the note on the listing of the pair it ended in,
    # written as far as the pair had gone.
    listing=$(sed -n 's/^merovant: e:\([0-9]*-[0-9]*\.LST\) .*/\1/p' stderr)
    check "merovant | head, SIGPIPE ignored" "$code" 255 stderr \
      "Error 57 occurred while writing standard output (stdout): device I/O error
merovant: e:$listing (out/$listing) is incomplete: the run ended before its pair was done"
    if [ -z "$listing" ] || [ ! -s "out/$listing" ]; then
      echo "merovant | head, SIGPIPE ignored: no incomplete listing named, or it is not there" >&2
      status=1
    fi
  elif [ "$code" != $((128 + 13)) ]; then
    echo "merovant | head: exit $code, not ended by SIGPIPE" >&2
    status=1
  fi
  if [ -s out/summe.txt ] && [ "$(tail -c 2 out/summe.txt | od -An -c | tr -d ' ')" != '\r\n' ]; then
    echo "merovant | head, SIGPIPE $pipe_signal: summe.txt ends in a torn line:" >&2
    tail -c 60 out/summe.txt | od -c >&2
    status=1
  fi
  if [ -e out/velk3.txt ]; then echo "merovant | head: the run collated" >&2; status=1; fi
done
exit $status
