#!/usr/bin/env bash
# merovant-stability on the example survey, its plan run three ways: by the
# program itself, under GNU parallel, and as a Slurm job array on a cluster
# of this machine that the test starts and stops. All three must give the
# same stability.csv; and --collect must name, and leave out, replicates
# that failed or never ran.
#
#   plan_runs.sh MODE MEROVANT_STABILITY SOURCE_DIR
#   MODE: parallel | slurm | left_out
set -euo pipefail
mode=$1 program=$2 source=$(realpath "$3")
survey=$source/examples/survey
work=$(mktemp -d)
cleanup() {
  [ "$(type -t slurm_stop)" = function ] && slurm_stop
  rm -rf "$work"
}
trap cleanup EXIT
answers=(--list d:VARS.TXT --variables 10 --sample-size 600 --first 1)
study=(--replicates 8 --kind both --seed 2027 "${answers[@]}")
fail() { echo "plan_runs.sh $mode: $*" >&2; exit 1; }

"$program" "$survey" "$work/direct" "${study[@]}" --jobs 4 --progress 2> "$work/direct.err" ||
  { cat "$work/direct.err" >&2; fail "the direct run failed"; }
# Into a file, the progress line ends with the whole count.
grep -qx "merovant-stability: 9 of 9 runs (100%)" "$work/direct.err" ||
  { cat "$work/direct.err" >&2; fail "no last progress line"; }
[ "$(wc -l < "$work/direct/stability.csv")" -gt 1 ] || fail "the direct run retained no pair"

"$program" --plan "$survey" "$work/plan" "${study[@]}" 2> "$work/plan.err" ||
  { cat "$work/plan.err" >&2; fail "--plan failed"; }
[ "$(wc -l < "$work/plan/commands.txt")" = 9 ] || fail "commands.txt does not hold 9 runs"
[ ! -e "$work/plan/base" ] || fail "--plan ran something"

case $mode in
  parallel)
    command -v parallel > /dev/null || fail "GNU parallel is not installed (Debian package parallel)"
    (cd / && parallel --will-cite -j 4 < "$work/plan/commands.txt") || fail "a run under parallel failed"
    ;;
  slurm)
    . "$source/tests/stability/local_slurm.sh"
    slurm_start "$work/cluster"
    (cd / && slurm_run_array "$work/plan/stability.sbatch") ||
      { tail -20 "$work/cluster/slurmctld.log" "$work/cluster/slurmd.log" >&2; fail "the job array failed"; }
    slurm_stop
    ;;
  left_out)
    while IFS= read -r line; do sh -c "$line" || fail "a run failed: $line"; done < "$work/plan/commands.txt"
    # Replicate 3 killed before its end record, 5 never run, 6 ended by an
    # error (its case file gone).
    sed -i '$d' "$work/plan/replicates/0003/results.jsonl"
    rm -r "$work/plan/replicates/0005"
    line=$(sed -n 7p "$work/plan/commands.txt")
    sed "s|--data-dir [^ ]*|--data-dir $work/nodata|" <<< "$line" > "$work/run6.sh"
    mkdir "$work/nodata"
    sh "$work/run6.sh" && fail "replicate 6 without its data ran"
    set +e
    "$program" --collect "$work/plan" 2> "$work/collect.err"
    code=$?
    set -e
    [ "$code" = 0 ] || { cat "$work/collect.err" >&2; fail "--collect exited with $code"; }
    for r in 0003 0005 0006; do
      grep -q "^merovant-stability: replicate $r: .*; left out$" "$work/collect.err" ||
        { cat "$work/collect.err" >&2; fail "replicate $r is not named as left out"; }
    done
    [ "$(grep -c "left out$" "$work/collect.err")" = 3 ] || fail "other replicates named"
    # The failed run's own messages are pointed to.
    grep -q "^merovant-stability: replicate 0006: the run ended with \"error\": Error 53 .*(its messages: $work/plan/replicates/0006/errors.txt); left out$" "$work/collect.err" ||
      { cat "$work/collect.err" >&2; fail "replicate 6's messages are not pointed to"; }
    # Every row counts the five replicates left.
    cut -d, -f10 "$work/plan/stability.csv" | tail -n +2 | sort -u | grep -qx 5 ||
      fail "rows do not count the 5 replicates left"
    [ "$(cut -d, -f10 "$work/plan/stability.csv" | tail -n +2 | sort -u)" = 5 ] ||
      fail "rows count other than 5 replicates"
    # No base run: nothing to compare the replicates with.
    rm "$work/plan/base/results.jsonl"
    "$program" --collect "$work/plan" 2> "$work/collect.err" && fail "--collect without a base run succeeded"
    grep -q "the base run" "$work/collect.err" || fail "the missing base run is not named"
    exit 0
    ;;
  *) fail "unknown mode" ;;
esac

"$program" --collect "$work/plan" 2> "$work/collect.err" ||
  { cat "$work/collect.err" >&2; fail "--collect failed"; }
if grep -q "left out" "$work/collect.err"; then cat "$work/collect.err" >&2; fail "replicates left out"; fi
cmp "$work/direct/stability.csv" "$work/plan/stability.csv" ||
  { diff "$work/direct/stability.csv" "$work/plan/stability.csv" | head >&2; fail "stability.csv differs from the direct run's"; }
