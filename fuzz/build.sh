#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, ASan, UBSan) into
# build-fuzz/ at the top of the repository, with MEROVANT_JOBS jobs (default:
# one per processor).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
cxx=${CXX_FUZZ:-}
if [ -z "$cxx" ]; then
  for c in clang++ clang++-14; do
    if command -v "$c" > /dev/null 2>&1; then cxx=$c; break; fi
  done
fi
if [ -z "$cxx" ]; then
  echo "fuzz/build.sh: clang++ not found" >&2
  exit 1
fi
cmake -S "$here" -B "$repo/build-fuzz" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=None > /dev/null
cmake --build "$repo/build-fuzz" -j "${MEROVANT_JOBS:-$(nproc 2>/dev/null || echo 2)}"
