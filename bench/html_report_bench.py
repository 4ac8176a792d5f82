#!/usr/bin/env python3
"""Size and render time of report.html for a large run.

    html_report_bench.py --merovant BIN --report BIN [-m 400] [-n 600] [--runs 3]

Generates a survey of M variables (bench/make_survey.py), runs merovant
--results over all M(M-1)/2 pairs, runs merovant-report, and opens the page
in headless Chromium at 1280 px several times: the time from navigation to
the load event and two painted frames, best and median. The targets for
M = 400 are at most 6 MB and 1 s; the script reports, and exits 1 when a
target is missed.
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
sys.path.insert(0, os.path.join(HERE, "..", "tests", "browser"))
from chromium_driver import Chromium  # noqa: E402

SIZE_LIMIT = 6 * 1000 * 1000
SECONDS_LIMIT = 1.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--merovant", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("-m", type=int, default=400)
    parser.add_argument("-n", type=int, default=600)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="merovant-html-bench-")
    try:
        survey = os.path.join(work, "survey")
        subprocess.run([sys.executable, os.path.join(HERE, "make_survey.py"), survey,
                        "-m", str(args.m), "-n", str(args.n)], check=True)
        out = os.path.join(work, "run")
        os.makedirs(out)
        results = os.path.join(work, "results.jsonl")
        started = time.monotonic()
        with open(os.path.join(survey, "answers.txt"), "rb") as answers:
            subprocess.run([args.merovant, "--data-dir", survey, "--out-dir", out,
                            "--results", results], stdin=answers, stdout=subprocess.DEVNULL,
                           check=True)
        run_seconds = time.monotonic() - started
        started = time.monotonic()
        report_dir = os.path.join(work, "report")
        subprocess.run([args.report, results, report_dir], check=True)
        report_seconds = time.monotonic() - started
        page = os.path.join(report_dir, "report.html")
        size = os.path.getsize(page)
        times = []
        for _ in range(args.runs):
            with Chromium() as browser:
                times.append(browser.open(page))
                errors = browser.errors()
                if errors:
                    print("page errors: %s" % errors, file=sys.stderr)
                    return 1
        pairs = args.m * (args.m - 1) // 2
        print("M = %d (%d pairs): merovant %.1f s, merovant-report %.1f s" %
              (args.m, pairs, run_seconds, report_seconds))
        print("report.html %d bytes (%.2f MB); load and paint best %.2f s, median %.2f s" %
              (size, size / 1e6, min(times), statistics.median(times)))
        if size > SIZE_LIMIT or statistics.median(times) > SECONDS_LIMIT:
            print("target missed: at most %.0f MB and %.0f s" % (SIZE_LIMIT / 1e6, SECONDS_LIMIT),
                  file=sys.stderr)
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
