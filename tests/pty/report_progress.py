#!/usr/bin/env python3
"""merovant-report's progress line, with standard error on a
pseudo-terminal and in a file.

    report_progress.py MEROVANT MEROVANT_REPORT EXAMPLE_SURVEY_DIR

A results file the report takes some seconds over (the example's variables
repeated 6 to 30 times, some 70 MB at most). Runs, each into a fresh
directory:
  - the reference: standard error a file: nothing of the line;
  - standard error a terminal: the line shows the reading with a growing
    percentage, then the files being written, and is gone at the end;
    without the line's bytes standard error is the reference's, and every
    file written is byte-identical to the reference's;
  - --no-progress on a terminal: nothing of it;
  - --progress into a file: plain lines without control characters, the
    last one saying it is done.
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from progress_line import CLEARED, fail, make_work, screen, stderr_of  # noqa: E402

FEWEST, MOST = 6, 30
READING = re.compile(rb"merovant-report: reading (\d+)%")
WRITING = re.compile(rb"merovant-report: writing (\S+), (\d+) of (\d+) files \((\d+)%\)")
DONE = re.compile(rb"merovant-report: done, \d+:\d\d elapsed")
SHOWN = re.compile(rb"\r(merovant-report: [^\r\n\x1b]*)\x1b\[K")


def results_file(merovant, survey, copies):
    work, count = make_work(survey, copies)
    argv = [merovant, "--data-dir", "data", "--out-dir", "out", "--list", "d:LONG.TXT",
            "--variables", str(count), "--sample-size", "600", "--first", "1",
            "--results", "run.jsonl", "--no-progress"]
    code = subprocess.call(argv, cwd=work, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if code != 0:
        fail("the results file: merovant exited with %d" % code)
    return work


def report(merovant_report, work, name, extra, stderr="file"):
    out = os.path.join(work, name)
    code, err = stderr_of([merovant_report, "run.jsonl", out] + extra, work, stderr, name)
    if code != 0:
        fail("%s: exit %d: %r" % (name, code, err[-300:]))
    files = {}
    for entry in sorted(os.listdir(out)):
        with open(os.path.join(out, entry), "rb") as f:
            files[entry] = f.read()
    return err, files


def main():
    merovant, merovant_report, survey = sys.argv[1], sys.argv[2], sys.argv[3]
    # A results file the report takes some seconds over on this build (a
    # sanitizer build is many times slower), the reading a good part of
    # them: timed on a small one, the pairs growing with the square of the
    # copies.
    work = results_file(merovant, survey, FEWEST)
    start = time.monotonic()
    report(merovant_report, work, "timing", [])
    took = max(time.monotonic() - start, 1e-3)
    copies = max(FEWEST, min(MOST, int(FEWEST * (4.0 / took) ** 0.5)))
    if copies > FEWEST:
        shutil.rmtree(work, ignore_errors=True)
        work = results_file(merovant, survey, copies)
    try:
        ref_err, ref_files = report(merovant_report, work, "reference", [])
        if b"\r" in ref_err or b"\x1b" in ref_err or READING.search(ref_err):
            fail("standard error a file: progress without --progress: %r" % ref_err[:300])
        print("ok   reference: standard error a file holds no progress (%d MB read)"
              % (os.path.getsize(os.path.join(work, "run.jsonl")) // 1000000))

        err, files = report(merovant_report, work, "terminal", [], stderr="pty")
        if files != ref_files:
            fail("stderr a terminal: the files differ from the reference's")
        shows = SHOWN.findall(err)
        reading = [int(READING.fullmatch(t).group(1)) for t in shows if READING.fullmatch(t)]
        writing = [WRITING.fullmatch(t) for t in shows if WRITING.fullmatch(t)]
        if len(reading) < 2 or reading != sorted(reading) or reading[0] == reading[-1]:
            fail("stderr a terminal: the reading is not shown growing: %s" % reading)
        if not writing or any(int(w.group(2)) > int(w.group(3)) for w in writing):
            fail("stderr a terminal: the writing is not shown: %r" % shows)
        if shows.index(writing[0].group(0)) < len(reading):
            fail("stderr a terminal: writing shown before the reading ended: %r" % shows)
        if any(len(t) >= 120 or not (READING.fullmatch(t) or WRITING.fullmatch(t))
               for t in shows):
            fail("stderr a terminal: not a progress line among %r" % shows)
        final_clear = err.rfind(CLEARED)
        if final_clear < 0 or SHOWN.search(err, final_clear) is not None \
                or any(r.startswith(b"merovant-report: ") for r in screen(err)):
            fail("stderr a terminal: the line is not gone at the end: %r" % screen(err))
        if SHOWN.sub(b"", err).replace(CLEARED, b"") != ref_err:
            fail("stderr a terminal: without the line, not the reference's stderr: %r" % err)
        print("ok   stderr a terminal: reading %d%% to %d%%, then %d files named, gone at the end"
              % (reading[0], reading[-1], len(writing)))

        err, files = report(merovant_report, work, "quiet", ["--no-progress"], stderr="pty")
        if err != ref_err or files != ref_files:
            fail("--no-progress on a terminal: %r" % err[:300])
        print("ok   --no-progress: nothing on the terminal")

        err, files = report(merovant_report, work, "lines", ["--progress"])
        lines = err.split(b"\n")
        if b"\r" in err or b"\x1b" in err or files != ref_files:
            fail("--progress into a file: control characters or other files: %r" % err[:300])
        if not lines[-1] == b"" or not DONE.fullmatch(lines[-2]):
            fail("--progress into a file: the last line is not the end: %r" % err[-300:])
        rest = [line for line in lines[:-1]
                if not (DONE.fullmatch(line) or READING.fullmatch(line) or WRITING.fullmatch(line))]
        if b"".join(line + b"\n" for line in rest) != ref_err:
            fail("--progress into a file: other lines than the reference's: %r" % rest)
        print("ok   --progress into a file: plain lines, the last %r" % lines[-2])
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
