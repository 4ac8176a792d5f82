#!/usr/bin/env bash
# The Debian packages the build and every test need, in one place, by group:
#   example  what building merovant for the example survey needs
#   tests    what building everything and running every test needs
#   all      the tests' packages and CI's own tools (sanitizer runtimes for
#            the fuzz targets, memcheck); the default
#
#   scripts/deps.sh [GROUP]          install the group's missing packages
#                                    (apt-get as root, else through sudo);
#                                    says what it installs and why, and does
#                                    nothing when all are there
#   scripts/deps.sh --check [GROUP]  list the missing ones; exit 1 when any is
#   scripts/deps.sh --list [GROUP]   print the group's packages, one a line
#
# A test replaces the package query and the installer (a machine without
# the packages, installs recorded) through the environment:
#   MEROVANT_DEPS_QUERY CMD  CMD PACKAGE exits 0 when PACKAGE is installed
#   MEROVANT_DEPS_APT CMD    run instead of apt-get
#   MEROVANT_DEPS_SUDO CMD   run instead of sudo
#   MEROVANT_DEPS_UID N      the user id instead of `id -u`
set -euo pipefail

# Each entry: package, group, why it is needed.
table=(
  "cmake            example  the build"
  "make             example  the build"
  "g++              example  the compiler"
  "libgtest-dev     example  the build's configure step (GoogleTest)"
  "nlohmann-json3-dev example merovant's results file (JSON)"
  "libreadstat-dev  tests    merovant-import and merovant-report (SPSS, Stata, SAS files)"
  "libcsv-dev       tests    merovant-import and merovant-report (CSV files)"
  "python3          tests    the terminal tests and the model runs"
  "locales          tests    the tests of the user's locale"
  "groff-base       tests    the man page checks"
  "man-db           tests    the man page checks"
  "pspp             tests    running the generated syntax and reading its files"
  "r-base-core      tests    running the generated R code"
  "r-cran-haven     tests    running the generated R code on SPSS and Stata files"
  "r-cran-foreign   tests    the real SPSS survey files it ships"
  "chromium         tests    rendering the report in a real browser"
  "poppler-utils    tests    checking the printed report (PDF)"
  "parallel         tests    the stability runs under GNU parallel"
  "slurm-wlm        tests    the stability runs under the Slurm scheduler"
  "munge            tests    the Slurm scheduler's authentication"
  "clang            all      the fuzz targets"
  "libclang-rt-14-dev all    the fuzz targets' runtime"
  "valgrind         all      memcheck on the golden runs"
)

mode=install
case "${1:-}" in
  --check) mode=check; shift ;;
  --list) mode=list; shift ;;
esac
group=${1:-all}
case "$group" in
  example) groups=" example " ;;
  tests) groups=" example tests " ;;
  all) groups=" example tests all " ;;
  *) echo "deps.sh: unknown group '$group' (example, tests or all)" >&2; exit 2 ;;
esac

installed() {
  if [ -n "${MEROVANT_DEPS_QUERY:-}" ]; then
    $MEROVANT_DEPS_QUERY "$1" > /dev/null 2>&1
  else
    # dpkg -s also answers for a removed package whose configuration is left.
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
  fi
}

wanted=() missing=() reasons=()
for entry in "${table[@]}"; do
  read -r package group_of why <<< "$entry"
  [[ "$groups" == *" $group_of "* ]] || continue
  wanted+=("$package")
  if ! installed "$package"; then
    missing+=("$package")
    reasons+=("$package: $why")
  fi
done

if [ "$mode" = list ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi
if [ "$mode" = check ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "missing Debian packages: ${missing[*]} (install them with: bash scripts/deps.sh $group)" >&2
    exit 1
  fi
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

apt=(${MEROVANT_DEPS_APT:-apt-get})
as_root=()
if [ "${MEROVANT_DEPS_UID:-$(id -u)}" -ne 0 ]; then
  sudo=${MEROVANT_DEPS_SUDO:-sudo}
  if ! command -v "${sudo%% *}" > /dev/null 2>&1; then
    echo "deps.sh: missing Debian packages: ${missing[*]}; not root and no sudo to install them" \
         "(as root: apt-get install ${missing[*]})" >&2
    exit 1
  fi
  as_root=($sudo)
fi
{
  echo "deps.sh: installing ${#missing[@]} missing Debian package(s) for the $group group${as_root:+ through sudo}:"
  printf '  %s\n' "${reasons[@]}"
} >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" "${apt[@]}" update
"${as_root[@]}" "${apt[@]}" install -y "${missing[@]}"
