#!/usr/bin/env bash
# Runs every fuzz target built by fuzz/build.sh for SECONDS seconds each
# (default 30), all at once, starting from the seed corpus in
# fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/<target>/, so the
# seeds stay small. Any crash, hang, leak or sanitizer report fails the run;
# the input that caused it is left in build-fuzz/findings/.
#
#   fuzz/run.sh [SECONDS] [TARGET ...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build="$repo/build-fuzz"
seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(answers text_file variable_list merovant_run quillon report_inputs command_line html_report import scaled_data stability_inputs)
fi
mkdir -p "$build/findings" "$build/logs"
# Runs long enough to matter: a single input taking 10 s counts as a hang.
common=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
        -print_final_stats=1)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for t in "${targets[@]}"; do
  bin="$build/${t}_fuzz"
  if [ ! -x "$bin" ]; then
    echo "fuzz/run.sh: $bin missing; run fuzz/build.sh first" >&2
    exit 1
  fi
  mkdir -p "$build/corpus/$t"
  extra=()
  [ -f "$here/dict/$t.dict" ] && extra+=(-dict="$here/dict/$t.dict")
  # Inputs of earlier findings (crashes/<target>-*) are replayed with the
  # seeds; libFuzzer takes corpora as directories only.
  dirs=("$build/corpus/$t" "$here/corpus/$t")
  rm -rf "$build/replay/$t"
  mkdir -p "$build/replay/$t"
  for f in "$here/crashes/$t"-*; do
    [ -f "$f" ] && cp "$f" "$build/replay/$t/"
  done
  dirs+=("$build/replay/$t")
  case "$t" in
    merovant_run) extra+=(-max_len=8192) ;;
    quillon) extra+=(-max_len=4096) ;;
    import) extra+=(-max_len=65536) ;;
  esac
  "$bin" "${common[@]}" "${extra[@]}" -artifact_prefix="$build/findings/$t-" \
    "${dirs[@]}" > "$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$')
    echo "fuzz $t: ${seconds}s, ${runs:-?} runs, no findings"
  else
    echo "fuzz $t: FINDING (log: $build/logs/$t.log)" >&2
    grep -E 'ERROR|invariant broken|runtime error|Test unit written' "$build/logs/$t.log" | head -20 >&2
    status=1
  fi
done
exit $status
