#!/usr/bin/env bash
# Builds everything and runs all tests (unit and end-to-end).
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UBSan build in build-asan/
#   scripts/test.sh --tsan      ThreadSanitizer build in build-tsan/, only the
#                               tests of the threads of --jobs
# MEROVANT_WERROR=ON in the environment makes every warning an error (CI);
# MEROVANT_JOBS=N builds and tests with N jobs instead of one per processor
# (a shared machine).
set -euo pipefail
cd "$(dirname "$0")/.."
# Everything the tests use is installed first when something is missing.
bash scripts/deps.sh tests
jobs=${MEROVANT_JOBS:-$(nproc 2>/dev/null || echo 2)}
only=()
targets=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DMEROVANT_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [ "${1:-}" = "--tsan" ]; then
  dir=build-tsan
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMEROVANT_TSAN=ON)
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  # Every run with more than one thread: the unit tests of the pair loop's
  # threads, the golden and model runs with --jobs 4 and the comparison of
  # one thread with eight, and the reading of a study's results files.
  only=(-R '^(PairJobsTest|CommitRule|StabilityCollectTest)\.|^jobs[0-9]*\.')
  # Only what those tests run is built.
  targets=(--target merovant workbench_tests stability_tests)
else
  dir=build
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
flags+=(-DMEROVANT_WERROR="${MEROVANT_WERROR:-OFF}")
cmake -S . -B "$dir" "${flags[@]}" > /dev/null
cmake --build "$dir" -j "$jobs" "${targets[@]}"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${only[@]}"
# A test named by a dump of its parameters gets another name on every build,
# which breaks ctest -R and --rerun-failed; a name generator beside a printer
# leaves the value in the name as well.
if ctest --test-dir "$dir" -N | grep -E 'GetParam\(\)|byte object'; then
  echo "test names above carry parameter dumps: give each case record a printer" \
       "(PrintTo) of its label instead of a name generator" >&2
  exit 1
fi
