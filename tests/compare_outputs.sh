# Byte-for-byte comparison of a golden run's outputs, shared by the golden
# runners (sourced). Each function prints what differs on stderr and
# returns 1 then.

show_diff() {  # EXPECTED ACTUAL
  diff <(od -An -c "$1") <(od -An -c "$2") | head -40 >&2 || true
}

# compare_file LABEL EXPECTED ACTUAL
compare_file() {
  if ! cmp -s "$2" "$3"; then
    echo "$1 differs (expected < > actual):" >&2
    show_diff "$2" "$3"
    return 1
  fi
}

# compare_tree LABEL EXPECTED_DIR ACTUAL_DIR [--links]
# The same set of files, each byte-identical. A missing EXPECTED_DIR means
# no file at all. With --links a symbolic link left in ACTUAL_DIR counts as
# a file too (a program that must not create one).
compare_tree() {
  local label=$1 expected_dir=$2 actual_dir=$3 types=(-type f)
  [ "${4:-}" = --links ] && types=(\( -type f -o -type l \))
  local expected_list actual_list f status=0
  expected_list=$( [ -d "$expected_dir" ] && cd "$expected_dir" && find . -type f | sort )
  actual_list=$(cd "$actual_dir" && find . "${types[@]}" | sort)
  if [ "$expected_list" != "$actual_list" ]; then
    echo "$label: files differ (expected < > actual):" >&2
    diff <(echo "$expected_list") <(echo "$actual_list") >&2 || true
    status=1
  fi
  for f in $actual_list; do
    if [ -f "$expected_dir/$f" ]; then
      compare_file "$label: $f" "$expected_dir/$f" "$actual_dir/$f" || status=1
    fi
  done
  return "$status"
}
