#!/usr/bin/env bash
# Runs the fuzz targets built by fuzz/build.sh. Any crash, hang, leak or
# sanitizer report fails the run; the input that caused it is left in
# build-fuzz/findings/, the log in build-fuzz/logs/.
#
#   fuzz/run.sh [SECONDS] [TARGET ...]
#       each target SECONDS seconds (default 30), as many at once as there
#       are processors (MEROVANT_JOBS says otherwise), starting from
#       the corpus in fuzz/corpus/<target>/ and the inputs of earlier
#       findings (fuzz/crashes/<target>-*), every one of which is run first.
#       New inputs go to build-fuzz/corpus/<target>/.
#   fuzz/run.sh --replay [TARGET ...]
#       every input of the corpus and of the findings once, nothing more.
#   fuzz/run.sh --merge [TARGET ...]
#       the inputs in build-fuzz/corpus/<target>/ that add coverage to the
#       kept corpus, small files only, merged into fuzz/corpus/<target>/.
#   fuzz/run.sh --long [MINUTES] [TARGET ...]
#       MINUTES (default 60) of fuzzing in all, spread over the targets in
#       proportion to how fast each still finds new coverage: a short probe
#       of each first, then the rest of the time by shares of the features
#       each probe added (every target keeps a floor). FUZZ_LANES targets
#       (default 3) run at a time. Afterwards the new inputs that add
#       coverage, small files only, are merged into fuzz/corpus/<target>/,
#       and build-fuzz/long.md holds a table of time, inputs run, coverage
#       and findings per target.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build="$repo/build-fuzz"
all_targets=(answers text_file variable_list merovant_run quillon report_inputs command_line
             html_report import scaled_data stability_inputs)

mode=timed
case "${1:-}" in
  --replay) mode=replay; shift ;;
  --merge) mode=merge; shift ;;
  --long) mode=long; shift; minutes=60
          if [[ "${1:-}" =~ ^[0-9]+$ ]]; then minutes=$1; shift; fi ;;
  *) seconds=${1:-30}; shift || true ;;
esac
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
mkdir -p "$build/findings" "$build/logs"
# Runs long enough to matter: a single input taking 10 s counts as a hang.
common=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

for t in "${targets[@]}"; do
  if [ ! -x "$build/${t}_fuzz" ]; then
    echo "fuzz/run.sh: $build/${t}_fuzz missing; run fuzz/build.sh first" >&2
    exit 1
  fi
done

# The longest input a target takes, and the largest file its kept corpus
# holds: whole runs and data files are bigger than typed texts.
max_len() {
  case "$1" in
    merovant_run) echo 8192 ;;
    quillon) echo 4096 ;;
    import) echo 65536 ;;
    *) echo "" ;;
  esac
}
kept_size() {
  case "$1" in
    merovant_run) echo 8192 ;;
    import|scaled_data) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

# The corpus directories of target $1: the kept corpus and the findings
# (libFuzzer takes corpora as directories only), after the new inputs.
corpus_dirs() {
  local t=$1
  mkdir -p "$build/corpus/$t"
  rm -rf "$build/replay/$t"
  mkdir -p "$build/replay/$t"
  for f in "$here/crashes/$t"-*; do
    [ -f "$f" ] && cp "$f" "$build/replay/$t/"
  done
  echo "$build/corpus/$t" "$here/corpus/$t" "$build/replay/$t"
}

# Starts target $1 for $2 seconds (0: the corpus once) into log $3.
start() {
  local t=$1 secs=$2 log=$3 extra=() len
  [ -f "$here/dict/$t.dict" ] && extra+=(-dict="$here/dict/$t.dict")
  len=$(max_len "$t")
  [ -n "$len" ] && extra+=(-max_len="$len")
  if [ "$secs" = 0 ]; then extra+=(-runs=0); else extra+=(-max_total_time="$secs"); fi
  # shellcheck disable=SC2046
  "$build/${t}_fuzz" "${common[@]}" "${extra[@]}" -artifact_prefix="$build/findings/$t-" \
    $(corpus_dirs "$t") > "$log" 2>&1
}

# What a log says: inputs run, and coverage and features after loading
# the corpus and at the end.
executed() { grep -o 'stat::number_of_executed_units: *[0-9]*' "$1" | grep -o '[0-9]*$' | tail -1; }
inited() { grep -E '^#[0-9]+[[:space:]]+INITED' "$1" | head -1 | grep -oE "$2: [0-9]+" | grep -oE '[0-9]+'; }
last_of() { grep -oE "$2: [0-9]+" "$1" | tail -1 | grep -oE '[0-9]+'; }

report_finding() {
  echo "fuzz $1: FINDING (log: $2)" >&2
  grep -E 'ERROR|invariant broken|runtime error|Test unit written' "$2" | head -20 >&2
}

# Runs "target seconds" pairs, at most $1 at a time; sets `failed`.
run_lanes() {
  local lanes=$1; shift
  failed=0
  local job t secs
  for job in "$@"; do
    t=${job% *}; secs=${job#* }
    while [ "$(jobs -rp | wc -l)" -ge "$lanes" ]; do wait -n || true; done
    rm -f "$build/logs/$t.$phase.rc"
    ( start "$t" "$secs" "$build/logs/$t.$phase.log"; echo $? > "$build/logs/$t.$phase.rc" ) &
  done
  wait
  for job in "$@"; do
    t=${job% *}
    if [ "$(cat "$build/logs/$t.$phase.rc" 2> /dev/null)" != 0 ]; then
      report_finding "$t" "$build/logs/$t.$phase.log"
      found[$t]=1
      failed=1
    fi
  done
}

declare -A found=() merged=()

# Merges the new inputs of target $1 that add coverage into its kept
# corpus, small files only; sets merged[$1] to how many were kept.
merge_target() {
  local t=$1 small="$build/merge/$1" before extra=() len
  rm -rf "$small"
  mkdir -p "$small" "$build/corpus/$t"
  find "$build/corpus/$t" -type f -size -"$(kept_size "$t")"c -exec cp {} "$small/" \;
  before=$(ls "$here/corpus/$t" | wc -l)
  len=$(max_len "$t")
  [ -n "$len" ] && extra+=(-max_len="$len")
  "$build/${t}_fuzz" -merge=1 "${common[@]}" "${extra[@]}" "$here/corpus/$t" "$small" \
    > "$build/logs/$t.merge.log" 2>&1
  merged[$t]=$(( $(ls "$here/corpus/$t" | wc -l) - before ))
}

if [ "$mode" = merge ]; then
  for t in "${targets[@]}"; do
    merge_target "$t"
    echo "fuzz $t: ${merged[$t]} inputs kept"
  done
  exit 0
fi

if [ "$mode" = replay ]; then
  phase=replay
  jobs_list=()
  for t in "${targets[@]}"; do jobs_list+=("$t 0"); done
  run_lanes "${FUZZ_LANES:-$(nproc 2>/dev/null || echo 2)}" "${jobs_list[@]}"
  for t in "${targets[@]}"; do
    [ -z "${found[$t]:-}" ] && echo "fuzz $t: $(executed "$build/logs/$t.replay.log") inputs replayed, no findings"
  done
  exit $failed
fi

if [ "$mode" = timed ]; then
  phase=timed
  jobs_list=()
  for t in "${targets[@]}"; do jobs_list+=("$t $seconds"); done
  # A target given a fraction of a processor finds less in its seconds
  # than one given a whole one: the targets run in waves of the processors.
  run_lanes "${MEROVANT_JOBS:-$(nproc 2>/dev/null || echo 2)}" "${jobs_list[@]}"
  for t in "${targets[@]}"; do
    [ -z "${found[$t]:-}" ] && echo "fuzz $t: ${seconds}s, $(executed "$build/logs/$t.timed.log") runs, no findings"
  done
  exit $failed
fi

# --long
lanes=${FUZZ_LANES:-3}
n=${#targets[@]}
total=$((minutes * 60))
# A probe of each target: a twentieth of the time in all, at least 20 s.
probe=$((total / 20 / n))
[ "$probe" -lt 20 ] && probe=20
phase=probe
jobs_list=()
for t in "${targets[@]}"; do jobs_list+=("$t $probe"); done
run_lanes "$lanes" "${jobs_list[@]}"
declare -A growth=() share=()
sum=0
for t in "${targets[@]}"; do
  log="$build/logs/$t.probe.log"
  g=$(( $(last_of "$log" ft || echo 0) - $(inited "$log" ft || echo 0) ))
  [ "$g" -lt 0 ] && g=0
  growth[$t]=$g
  sum=$((sum + g))
done
rest=$((total - probe * n))
[ "$rest" -lt 0 ] && rest=0
# Every target gets a floor of half an even share; the other half of the
# time goes by growth (evenly when no target grew).
floor=$((rest / n / 2))
pool=$((rest - floor * n))
for t in "${targets[@]}"; do
  if [ "$sum" -gt 0 ]; then
    share[$t]=$((floor + pool * growth[$t] / sum))
  else
    share[$t]=$((floor + pool / n))
  fi
done
phase=long
jobs_list=()
# The longest first, so that the lanes end together.
for t in $(for t in "${targets[@]}"; do echo "${share[$t]} $t"; done | sort -rn | cut -d' ' -f2); do
  [ -n "${found[$t]:-}" ] && continue
  jobs_list+=("$t ${share[$t]}")
done
run_lanes "$lanes" "${jobs_list[@]}"

# The new inputs that add coverage to the kept corpus, small files only.
for t in "${targets[@]}"; do merge_target "$t"; done

{
  echo "| target | probe | share | inputs run | cov / ft at the start | cov / ft at the end | inputs kept | findings |"
  echo "|---|---|---|---|---|---|---|---|"
  for t in "${targets[@]}"; do
    p="$build/logs/$t.probe.log"; l="$build/logs/$t.long.log"
    [ -f "$l" ] || l=$p
    runs=$(( $(executed "$p" || echo 0) + $(executed "$l" || echo 0) ))
    [ "$l" = "$p" ] && runs=$(executed "$p" || echo 0)
    verdict=none
    [ -n "${found[$t]:-}" ] && verdict="see build-fuzz/findings/$t-*"
    echo "| $t | ${probe} s, +${growth[$t]} ft | ${share[$t]} s | $runs | $(inited "$p" cov) / $(inited "$p" ft) | $(last_of "$l" cov) / $(last_of "$l" ft) | ${merged[$t]} | $verdict |"
  done
} > "$build/long.md"
cat "$build/long.md"
[ ${#found[@]} -eq 0 ]
