#!/usr/bin/env bash
# The Debian packages the build and every test need, in one place.
#   scripts/deps.sh          install the missing ones (apt-get; needs root or sudo)
#   scripts/deps.sh --check  list the missing ones; exit 1 when any is missing
set -euo pipefail
packages=(cmake g++ make libgtest-dev libreadstat-dev libcsv-dev nlohmann-json3-dev
          python3 locales groff-base man-db pspp r-base-core r-cran-haven r-cran-foreign chromium poppler-utils
          clang libclang-rt-14-dev valgrind parallel slurm-wlm munge)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" > /dev/null 2>&1 || missing+=("$p")
done
if [ "${1:-}" = "--check" ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "missing Debian packages: ${missing[*]} (install them with: bash scripts/deps.sh)" >&2
    exit 1
  fi
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y "${missing[@]}"
