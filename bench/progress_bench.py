#!/usr/bin/env python3
"""The cost of merovant's progress line: the same run with standard error on
a pseudo-terminal, once with the line (the default there, standard output a
file) and once with --no-progress, in turn, R times each; the medians of the
wall and CPU times side by side.

    bench/progress_bench.py [-m M] [-n N] [--seed S] [--repeat R] [--jobs J]
                            [--merovant PATH]

Without --merovant it configures and builds build-bench (Release) as
bench/run does. The survey comes from make_survey.py. The target: the line
costs at most 1 % of the run. Reported, never enforced: this is not a test.
"""
import argparse
import os
import pty
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build():
    build_dir = os.path.join(ROOT, "build-bench")
    os.makedirs(build_dir, exist_ok=True)
    with open(os.path.join(build_dir, "configure.log"), "wb") as log:
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                        "-DMEROVANT_BENCH=ON"], stdout=log, stderr=log, check=True)
    with open(os.path.join(build_dir, "build.log"), "wb") as log:
        subprocess.run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2), "--target",
                        "merovant"], stdout=log, stderr=log, check=True)
    return os.path.join(build_dir, "workbench", "merovant")


def timed_run(argv, work):
    """Wall seconds of one run with stderr on a fresh pty, stdout a file;
    and the number of times the line was drawn."""
    out_dir = os.path.join(work, "out")
    shutil.rmtree(out_dir, ignore_errors=True)
    os.mkdir(out_dir)
    master, slave = pty.openpty()
    shown = bytearray()

    def drain():
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:
                return
            if not data:
                return
            shown.extend(data)

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    with open(os.path.join(work, "console.txt"), "wb") as console:
        start = time.monotonic()
        child = subprocess.Popen(argv + ["--out-dir", out_dir], stdin=subprocess.DEVNULL,
                                 stdout=console, stderr=slave, cwd=work)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        child.returncode = code = os.waitstatus_to_exitcode(status)
        cpu = usage.ru_utime + usage.ru_stime
    os.close(slave)
    reader.join(10)
    os.close(master)
    if code != 0:
        sys.exit("progress_bench: merovant exited with %d: %r" % (code, bytes(shown[-300:])))
    return wall, cpu, shown.count(b"\x1b[K\r")


def main():
    ap = argparse.ArgumentParser(description="The cost of merovant's progress line.")
    ap.add_argument("-m", type=int, default=200)
    ap.add_argument("-n", type=int, default=20000)
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--repeat", type=int, default=7)
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--merovant")
    args = ap.parse_args()
    merovant = args.merovant or build()
    work = tempfile.mkdtemp(prefix="progress_bench.")
    try:
        survey = os.path.join(work, "survey")
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_survey.py"), survey,
                        "-m", str(args.m), "-n", str(args.n), "--seed", str(args.seed)],
                       check=True)
        argv = [merovant, "--data-dir", survey, "--list", "d:VARS.TXT", "--variables",
                str(args.m), "--sample-size", str(args.n), "--first", "1", "--jobs",
                str(args.jobs)]
        timed_run(argv, work)  # warms the page cache
        runs = {"with": ([], []), "without": ([], [])}
        draws = 0
        for _ in range(args.repeat):
            wall, cpu, drawn = timed_run(argv, work)
            runs["with"][0].append(wall)
            runs["with"][1].append(cpu)
            draws = max(draws, drawn)
            wall, cpu, drawn = timed_run(argv + ["--no-progress"], work)
            runs["without"][0].append(wall)
            runs["without"][1].append(cpu)
            if drawn:
                sys.exit("progress_bench: a line was drawn with --no-progress")
        pairs = args.m * (args.m - 1) // 2
        print("survey: M=%d N=%d, %d pairs, --jobs %d; the line drawn about %d times"
              % (args.m, args.n, pairs, args.jobs, draws + 1))
        medians = {}
        for name, label in (("with", "with the line"), ("without", "--no-progress")):
            walls, cpus = runs[name]
            medians[name] = (statistics.median(walls), statistics.median(cpus))
            print("%-14s wall %.3f s, CPU %.3f s (medians of %d; CPU: %s)"
                  % (label + ":", medians[name][0], medians[name][1], args.repeat,
                     " ".join("%.3f" % c for c in cpus)))
        # The CPU time is the one a busy machine disturbs least.
        wall_cost = (medians["with"][0] / medians["without"][0] - 1.0) * 100.0
        cpu_cost = (medians["with"][1] / medians["without"][1] - 1.0) * 100.0
        print("cost of the line: CPU %+.2f %%, wall %+.2f %% (target: at most 1 %%): %s"
              % (cpu_cost, wall_cost, "met" if cpu_cost <= 1.0 else "NOT met"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
