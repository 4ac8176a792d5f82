#!/usr/bin/env bash
# The README's two set-up commands on a machine that lacks packages: each
# installs what it needs, and only that, before it builds, says what and
# why, goes through sudo when not root, and installs nothing when all is
# there. The package query, apt-get, sudo, cmake and ctest are stand-ins
# that record what they were asked; the scripts are the real ones.
#
#   fresh_machine.sh REPO
set -euo pipefail
repo=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case_name]: $*" >&2; failures=$((failures + 1)); }

# The stand-ins: one log of every command in the order they ran.
mkdir -p "$work/bin"
for tool in cmake ctest; do
  printf '#!/usr/bin/env bash\n"%s/bin/record-as" %s "$@"\n' "$work" "$tool" > "$work/bin/$tool"
done
cat > "$work/bin/record-as" <<'SH'
#!/usr/bin/env bash
name=$1; shift
echo "$name $*" >> "$FAKE_LOG"
SH
cat > "$work/bin/fake-apt-get" <<'SH'
#!/usr/bin/env bash
echo "apt-get $* (uid ${FAKE_UID_NOW:-$MEROVANT_DEPS_UID})" >> "$FAKE_LOG"
if [ "$1" = install ]; then
  shift; [ "$1" = -y ] && shift
  printf '%s\n' "$@" >> "$FAKE_INSTALLED"
fi
SH
cat > "$work/bin/fake-sudo" <<'SH'
#!/usr/bin/env bash
FAKE_UID_NOW=0 exec "$@"
SH
cat > "$work/bin/fake-query" <<'SH'
#!/usr/bin/env bash
grep -qxF "$1" "$FAKE_INSTALLED"
SH
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH"

# A copy of the tree's scripts, with a stand-in for the built program.
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/build/workbench"
cp "$repo/scripts/deps.sh" "$repo/scripts/example.sh" "$repo/scripts/test.sh" "$tree/scripts/"
printf '#!/bin/sh\necho merovant "$@" >> "$FAKE_LOG"\n' > "$tree/build/workbench/merovant"
chmod +x "$tree/build/workbench/merovant"

example=$(bash "$repo/scripts/deps.sh" --list example)
tests=$(bash "$repo/scripts/deps.sh" --list tests)
all=$(bash "$repo/scripts/deps.sh" --list all)
[ -n "$example" ] && [ -n "$tests" ] || { echo "no package groups listed" >&2; exit 1; }

# Each case: name | command | user id ("none" for a user without sudo) |
# the installed packages before | what must be installed (a group or a
# list) | the command's exit code.
cases=(
  "example_fresh_root|example.sh|0|-|example|0"
  "example_fresh_user|example.sh|1000|-|example|0"
  "tests_fresh_user|test.sh|1000|-|tests|0"
  "tests_after_example|test.sh|0|example|tests-only|0"
  "example_all_there|example.sh|1000|all|-|0"
  "tests_two_missing|test.sh|1000|all-but pspp chromium|pspp chromium|0"
  "check_only|deps.sh --check tests|0|-|-|1"
  "user_without_sudo|example.sh|none|-|-|1"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r case_name command uid before expect code <<< "$entry"
  export FAKE_LOG="$work/$case_name.log" FAKE_INSTALLED="$work/$case_name.installed"
  : > "$FAKE_LOG"
  case "$before" in
    -) : > "$FAKE_INSTALLED" ;;
    example) printf '%s\n' "$example" > "$FAKE_INSTALLED" ;;
    all) printf '%s\n' "$all" > "$FAKE_INSTALLED" ;;
    all-but*) printf '%s\n' "$all" | grep -vxF -f <(printf '%s\n' ${before#all-but}) > "$FAKE_INSTALLED" ;;
  esac
  case "$expect" in
    -) wanted="" ;;
    example) wanted=$example ;;
    tests) wanted=$tests ;;
    tests-only) wanted=$(printf '%s\n' "$tests" | grep -vxF -f <(printf '%s\n' "$example")) ;;
    *) wanted=$(printf '%s\n' $expect) ;;
  esac
  export MEROVANT_DEPS_QUERY=fake-query MEROVANT_DEPS_APT=fake-apt-get
  if [ "$uid" = none ]; then
    export MEROVANT_DEPS_UID=1000 MEROVANT_DEPS_SUDO=no-such-sudo
  else
    export MEROVANT_DEPS_UID=$uid MEROVANT_DEPS_SUDO=fake-sudo
  fi
  set +e
  # shellcheck disable=SC2086
  bash "$tree/scripts/"$command > "$work/$case_name.out" 2> "$work/$case_name.err" < /dev/null
  got_code=$?
  set -e
  [ "$got_code" = "$code" ] || fail "exit code $got_code, expected $code"

  installs=$(grep '^apt-get install' "$FAKE_LOG" || true)
  if [ -z "$wanted" ]; then
    [ -z "$installs" ] || fail "installed although nothing was to be: $installs"
    if grep -q '^apt-get' "$FAKE_LOG"; then fail "apt-get ran: $(grep '^apt-get' "$FAKE_LOG")"; fi
  else
    got=$(sed -n 's/^apt-get install -y \(.*\) (uid .*)$/\1/p' "$FAKE_LOG" | tr ' ' '\n' | sort)
    [ "$got" = "$(printf '%s\n' "$wanted" | sort)" ] ||
      fail "installed: $(echo $got); expected: $(echo $wanted)"
    grep -q '(uid 0)$' <<< "$installs" || fail "installed without root: $installs"
    # The package lists are brought up to date first, the build comes after.
    first=$(grep -n '' "$FAKE_LOG" | grep -m1 -E ':(apt-get|cmake)' | cut -d: -f2-)
    case "$first" in "apt-get update"*) ;; *) fail "first step was: $first" ;; esac
    if grep -n '^cmake' "$FAKE_LOG" | head -1 | grep -q .; then
      last_install=$(grep -n '^apt-get install' "$FAKE_LOG" | tail -1 | cut -d: -f1)
      first_cmake=$(grep -n '^cmake' "$FAKE_LOG" | head -1 | cut -d: -f1)
      [ "$last_install" -lt "$first_cmake" ] || fail "the build started before the install"
    else
      fail "nothing was built after the install"
    fi
    # Says what it installs and why, one package a line.
    for p in $wanted; do
      grep -qF "  $p: " "$work/$case_name.err" || fail "no reason given for $p"
    done
    if [ "$uid" != 0 ]; then
      grep -q 'through sudo' "$work/$case_name.err" || fail "does not say it uses sudo"
    fi
  fi
  case "$case_name" in
    example_all_there)
      [ -s "$work/$case_name.err" ] && fail "spoke with nothing to install: $(cat "$work/$case_name.err")"
      grep -q '^merovant ' "$FAKE_LOG" || fail "the example did not run" ;;
    check_only)
      grep -q 'missing Debian packages: ' "$work/$case_name.err" || fail "missing packages not named" ;;
    user_without_sudo)
      grep -q 'no sudo' "$work/$case_name.err" || fail "the missing sudo is not named"
      if grep -q '^cmake' "$FAKE_LOG"; then fail "built without its packages"; fi ;;
  esac
done

# The README names exactly the example's packages where it says what the
# example needs.
readme_example=$(tr '\n' ' ' < "$repo/README.md" | grep -o 'The example needs[^.]*\.' |
                 grep -o '`[^`]*`' | tr -d '`' | sort)
if [ "$readme_example" != "$(printf '%s\n' "$example" | sort)" ]; then
  case_name=readme
  fail "README's example packages: $(echo $readme_example); deps.sh's: $(echo $example)"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "fresh machine: every case passed"
