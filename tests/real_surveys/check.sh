#!/usr/bin/env bash
# Real survey files that nobody here made, as a new user meets them: SPSS
# files shipped by Debian's R foreign and PSPP packages imported with
# merovant-import, then scaled by merovant. Checks what the user is told:
# the import's warnings (variables of fewer than three categories, skipped
# ones with the option that would take them), the codebook's status, and
# the account of the pairs at the end of the run, where these surveys
# retain nothing; an option naming no variable; a portable file written by
# the current PSPP, refused with the conversion that works, which then
# imports. A missing file or tool fails the test.
#
#   check.sh MEROVANT MEROVANT_IMPORT EXPECTED_DIR
set -uo pipefail
merovant=$(realpath "$1")
import=$(realpath "$2")
expected=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../compare_outputs.sh
. "$here/../compare_outputs.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }

surveys=(
  "electric|/usr/lib/R/library/foreign/files/electric.sav"
  "hotel|/usr/share/pspp/examples/hotel.sav"
  "personnel|/usr/share/pspp/examples/personnel.sav"
)
for entry in "${surveys[@]}"; do
  IFS='|' read -r name file <<< "$entry"
  if [ ! -f "$file" ]; then
    fail "$name: $file is missing (Debian packages r-cran-foreign and pspp)"
    continue
  fi
  cd "$work" || exit 1
  "$import" "$file" "$name" 2> "$name.import"
  code=$?
  [ "$code" = 0 ] || { fail "$name: import exit $code: $(cat "$name.import")"; continue; }
  compare_file "$name: import stderr" "$expected/$name.import" "$work/$name.import" || fail "$name: import"
  mkdir "$name-out"
  SOURCE_DATE_EPOCH=1766477109 LC_ALL=C.UTF-8 "$merovant" --data-dir "$name" --out-dir "$name-out" \
    < "$name/answers.txt" > "$name.console" 2> "$name.account"
  code=$?
  [ "$code" = 0 ] || fail "$name: merovant exit $code"
  compare_file "$name: account" "$expected/$name.account" "$work/$name.account" || fail "$name: account"
  echo "ok   $name"
done

# The codebook names the variables of two categories in its status column.
cd "$work" || exit 1
if [ -f electric/CODEBOOK.csv ]; then
  few=$(grep -c ',"imported, fewer than three categories",' electric/CODEBOOK.csv)
  [ "$few" = 3 ] || fail "electric: $few variables with status 'imported, fewer than three categories', expected 3"
fi

# A misspelt name in an option: exit 2, nothing written, the nearest names.
"$import" --missing-values dayofwek=9 /usr/lib/R/library/foreign/files/electric.sav misspelt \
  2> misspelt.err
code=$?
if [ "$code" != 2 ] || [ -e misspelt ] ||
   ! grep -qF -- '--missing-values dayofwek: no variable has that name (nearest: DAYOFWK)' misspelt.err; then
  fail "misspelt option name: exit $code, $(cat misspelt.err)"
else
  echo "ok   misspelt option name"
fi

# A portable file of the current PSPP: refused, with the conversion.
printf "GET FILE='/usr/share/pspp/examples/hotel.sav'.\nEXPORT OUTFILE='%s/hotel.por'.\n" \
  "$work" > export.sps
if ! pspp export.sps > pspp.log 2>&1 || [ ! -s hotel.por ]; then
  fail "pspp could not write a portable file: $(cat pspp.log)"
else
  "$import" hotel.por hotel-por 2> por.err
  code=$?
  suggested=$(grep -o 'pspp-convert [^ ]* [^ ]*' por.err)
  if [ "$code" = 0 ]; then
    echo "ok   the portable file is read now"
  elif [ "$code" != 1 ] || [ "$suggested" != "pspp-convert hotel.por hotel.sav" ]; then
    fail "portable file: exit $code, $(cat por.err)"
  elif ! $suggested > /dev/null 2>&1 || ! "$import" hotel.sav hotel-converted 2> converted.err; then
    fail "the suggested conversion does not import: $(cat converted.err)"
  else
    echo "ok   portable file refused with the conversion that works"
  fi
fi

[ $failures -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
