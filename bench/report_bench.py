#!/usr/bin/env python3
"""Memory and time of merovant-report on a large results file.

    report_bench.py [--build DIR] [-m 800] [-n 600] [--repeat 3] [--jobs 6] [--keep DIR]

Builds merovant and merovant-report in release mode (DIR, default
build-release), generates a survey of M variables (bench/make_survey.py),
runs merovant --results over all M(M-1)/2 pairs, and then, in turn, R
times each: merovant-report RESULTS OUTDIR (every file of the report),
json_lines_floor RESULTS, the plain read of the file through the same JSON
library into its document (bench/json_lines_floor.cc, built with the same
compiler and flags), and json_lines_floor --events RESULTS, the same read
through the library's event interface to a handler that keeps nothing (the
cheapest read the library offers). Peak memory is taken by GNU time (or
from /proc when it is missing).

Targets: merovant-report's peak resident memory below 150 MiB, and its
median time at most 1.5 x the document floor's. The script prints both,
and the ratio to the event floor beside them, and exits 1 when a target is
missed.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
MEMORY_LIMIT_KIB = 150 * 1024
TIME_RATIO_LIMIT = 1.5


def build(build_dir):
    subprocess.run(["cmake", "-S", REPO, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(min(6, os.cpu_count() or 2)),
                    "--target", "merovant", "merovant-report"], check=True, stdout=subprocess.DEVNULL)
    floor = os.path.join(build_dir, "json_lines_floor")
    compiler = os.environ.get("CXX", "c++")
    # Release flags, as CMake gives them to the programs.
    subprocess.run([compiler, "-std=c++20", "-O3", "-DNDEBUG", "-ffp-contract=off",
                    os.path.join(HERE, "json_lines_floor.cc"), "-o", floor], check=True)
    return (os.path.join(build_dir, "workbench", "merovant"),
            os.path.join(build_dir, "report", "merovant-report"), floor)


def timed(args):
    """Wall seconds and peak resident KiB of one run."""
    started = time.monotonic()
    if os.path.exists("/usr/bin/time"):
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, check=True)
        seconds = time.monotonic() - started
        return seconds, int(result.stderr.decode().strip().splitlines()[-1])
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL)
    peak = 0
    while process.poll() is None:
        try:
            with open(f"/proc/{process.pid}/status") as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.01)
    if process.returncode != 0:
        sys.exit(f"{args[0]} exited {process.returncode}")
    return time.monotonic() - started, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build-release"))
    parser.add_argument("-m", type=int, default=800)
    parser.add_argument("-n", type=int, default=600)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 2))
    parser.add_argument("--keep", help="work directory to keep (and reuse its results file)")
    args = parser.parse_args()
    merovant, reporter, floor = build(args.build)
    work = args.keep or tempfile.mkdtemp(prefix="merovant-report-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        results = os.path.join(work, f"results-m{args.m}-n{args.n}.jsonl")
        if not os.path.exists(results):
            survey = os.path.join(work, "survey")
            shutil.rmtree(survey, ignore_errors=True)
            subprocess.run([sys.executable, os.path.join(HERE, "make_survey.py"), survey,
                            "-m", str(args.m), "-n", str(args.n)], check=True)
            out = os.path.join(work, "run")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            with open(os.path.join(survey, "answers.txt"), "rb") as answers:
                subprocess.run([merovant, "--jobs", str(args.jobs), "--data-dir", survey,
                                "--out-dir", out, "--results", results + ".part"], stdin=answers,
                               stdout=subprocess.DEVNULL, check=True)
            os.rename(results + ".part", results)
        size = os.path.getsize(results)
        pairs = args.m * (args.m - 1) // 2
        print(f"results file: M={args.m}, N={args.n}, {pairs} pairs, {size / 1e6:.0f} MB")
        report_dir = os.path.join(work, "report")
        report_times, report_peaks, floor_times, floor_peaks = [], [], [], []
        event_times, event_peaks = [], []
        for _ in range(args.repeat):
            shutil.rmtree(report_dir, ignore_errors=True)
            seconds, peak = timed([reporter, results, report_dir])
            report_times.append(seconds)
            report_peaks.append(peak)
            seconds, peak = timed([floor, results])
            floor_times.append(seconds)
            floor_peaks.append(peak)
            seconds, peak = timed([floor, "--events", results])
            event_times.append(seconds)
            event_peaks.append(peak)
        report_time = statistics.median(report_times)
        floor_time = statistics.median(floor_times)
        event_time = statistics.median(event_times)
        report_peak = max(report_peaks)
        written = sum(os.path.getsize(os.path.join(report_dir, f)) for f in os.listdir(report_dir))
        print(f"merovant-report: median {report_time:.2f} s, peak {report_peak / 1024:.1f} MiB "
              f"({written / 1e6:.0f} MB written)")
        print(f"floor (read and parse every record): median {floor_time:.2f} s, "
              f"peak {max(floor_peaks) / 1024:.1f} MiB")
        print(f"event floor (every record through a handler that keeps nothing): "
              f"median {event_time:.2f} s, peak {max(event_peaks) / 1024:.1f} MiB")
        print(f"load average: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
        ratio = report_time / floor_time
        memory_ok = report_peak < MEMORY_LIMIT_KIB
        time_ok = ratio <= TIME_RATIO_LIMIT
        print(f"peak memory below {MEMORY_LIMIT_KIB // 1024} MiB: {'yes' if memory_ok else 'NO'}")
        print(f"time at most {TIME_RATIO_LIMIT} x the floor: {'yes' if time_ok else 'NO'}")
        print(f"ratio merovant-report/event floor: {report_time / event_time:.2f}")
        print(f"ratio merovant-report/floor: {ratio:.2f}")
        return 0 if memory_ok and time_ok else 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
