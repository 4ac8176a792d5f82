#!/usr/bin/env bash
# Checks one man page: groff formats it without a single warning, and every
# option that the program's --help lists is described in the page.
#
#   check_man_page.sh PAGE [PROGRAM]
set -euo pipefail
page=$1
program=${2:-}
warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$page: groff warnings:" >&2
  echo "$warnings" >&2
  exit 1
fi
[ -n "$program" ] || exit 0
# The page as a reader sees it, with every kind of hyphen and minus turned
# into the ASCII one that the program prints.
text=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$page" |
       sed 's/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g')
status=0
for option in $("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  if ! grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<< "$text"; then
    echo "$page: option $option of $(basename "$program") --help is not described" >&2
    status=1
  fi
done
exit $status
