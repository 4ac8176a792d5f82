#!/usr/bin/env bash
# Builds the workbench with clang's -Wthread-safety as errors: every field
# the threads of --jobs share names its mutex (GUARDED_BY), and a read or
# write without it does not compile. Build only; the threads' behaviour is
# tested under ThreadSanitizer (scripts/test.sh --tsan).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
CC=clang CXX=clang++ cmake -S . -B build-threads -DCMAKE_BUILD_TYPE=Debug \
  -DMEROVANT_THREAD_SAFETY=ON -DMEROVANT_WERROR=ON > /dev/null
cmake --build build-threads -j "$jobs" --target workbench
