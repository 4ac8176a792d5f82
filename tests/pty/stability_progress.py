#!/usr/bin/env python3
"""merovant-stability's progress line: the runs ended of all.

    stability_progress.py MEROVANT_STABILITY EXAMPLE_SURVEY_DIR

The survey repeats the example's variables as often as makes one run take
about a fifth of a second on the build at hand (2 to 8 times); a study of
ten replicates on one job. Runs, each into a fresh directory:
  - standard error a file: nothing of the line;
  - standard error a terminal: the count of runs ended grows one by one to
    all of them, each with the total of 11; the line is gone at the end
    and the closing message stands whole; stability.csv is the reference's;
  - --progress into a file: plain lines, the last counting every run.
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from progress_line import CLEARED, copies_for, fail, make_work, screen, stderr_of  # noqa: E402

REPLICATES = 10
SHOWN = re.compile(rb"\r(merovant-stability: [^\r\n\x1b]*)\x1b\[K")
LINE = re.compile(rb"merovant-stability: (\d+) of (\d+) runs \((\d+)%\), "
                  rb"(?:about \d+ (?:s|min|h(?: \d\d min)?) left, )?\d+:\d\d(?::\d\d)? elapsed")


def study(program, survey, copies, extra, stderr="file"):
    work, count = make_work(survey, copies)
    argv = [program, "data", "study", "--replicates", str(REPLICATES), "--jobs", "1",
            "--list", "d:LONG.TXT", "--variables", str(count), "--sample-size", "600"] + extra
    code, err = stderr_of(argv, work, stderr, "the study " + " ".join(extra))
    if code != 0:
        fail("exit %d: %r" % (code, err[-300:]))
    with open(os.path.join(work, "study", "stability.csv"), "rb") as f:
        table = f.read()
    shutil.rmtree(work, ignore_errors=True)
    # The closing message names the study's directory.
    return err.replace(os.path.realpath(work).encode(), b"WORK").replace(work.encode(), b"WORK"), table


def main():
    program, survey = sys.argv[1], sys.argv[2]
    runs = REPLICATES + 1
    # A run of about a fifth of a second on this build, the merovant beside
    # the program.
    copies = copies_for(os.path.join(os.path.dirname(program), "merovant"), survey, 0.2, 2, 8)
    ref_err, ref_table = study(program, survey, copies, [])
    if b"\r" in ref_err or b"\x1b" in ref_err or LINE.search(ref_err):
        fail("standard error a file: progress without --progress: %r" % ref_err[:300])
    print("ok   standard error a file holds no progress")

    err, table = study(program, survey, copies, [], stderr="pty")
    shows = SHOWN.findall(err)
    counts = []
    for text in shows:
        m = LINE.fullmatch(text)
        if m is None or int(m.group(2)) != runs:
            fail("stderr a terminal: not a line of %d runs: %r" % (runs, text))
        counts.append(int(m.group(1)))
    if len(counts) < 2 or counts != list(range(counts[0], counts[-1] + 1)) \
            or counts[-1] != runs:
        fail("stderr a terminal: not every run's end shown, one at a time: %s" % counts)
    final_clear = err.rfind(CLEARED)
    if final_clear < 0 or SHOWN.search(err, final_clear) is not None \
            or any(LINE.match(row) for row in screen(err)):
        fail("stderr a terminal: the line is not gone at the end: %r" % screen(err))
    if SHOWN.sub(b"", err).replace(CLEARED, b"") != ref_err or table != ref_table:
        fail("stderr a terminal: without the line, not the reference's run: %r" % err[-300:])
    print("ok   stderr a terminal: runs ended %d to %d of %d, gone at the end"
          % (counts[0], counts[-1], runs))

    err, table = study(program, survey, copies, ["--progress"])
    final = b"merovant-stability: %d of %d runs (100%%)" % (runs, runs)

    def progress_line(line):
        return LINE.fullmatch(line) or line == final

    lines = [line for line in err.split(b"\n") if progress_line(line)]
    rest = b"".join(line + b"\n" for line in err.split(b"\n")[:-1] if not progress_line(line))
    if b"\r" in err or b"\x1b" in err or not lines or rest != ref_err or table != ref_table:
        fail("--progress into a file: %r" % err[-300:])
    if lines[-1] != final:
        fail("--progress into a file: the last line %r" % lines[-1])
    print("ok   --progress into a file: plain lines, the last %r" % lines[-1])


if __name__ == "__main__":
    main()
