#!/usr/bin/env python3
"""merovant's progress line, with standard error on a pseudo-terminal and
in a file.

    progress_line.py MEROVANT EXAMPLE_SURVEY_DIR

The survey repeats the example's variables up to 40 times (400 variables,
79,800 pairs): as many as make a couple of seconds of work on the build at
hand. Runs, each in a fresh directory, the answers given as options:
  - the reference: standard output and standard error files;
  - standard error a terminal, standard output a file (one thread on 120
    columns, four on 80): the line appears, is rewritten with a growing
    count, never reaches the last column (parts that do not fit go), and is
    gone at the end; without the
    line's bytes standard error is the reference's, and standard output and
    every output file are byte-identical to the reference's;
  - the same with --no-progress: nothing of it;
  - standard error a file: nothing of it; with --progress, plain lines
    without control characters, the last one counting every pair and the
    retained pairs (the listings left behind);
  - standard output and standard error the same terminal: nothing of it;
    with --progress plain lines, which erase none of the console's text;
  - a key pressed while the line stands: the key's message comes as whole
    lines, with the line cleared first.
"""

import fcntl
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

# Set by main to what makes a run of a couple of seconds.
COPIES = 40
TIMEOUT = 120.0
LINE = re.compile(
    rb"merovant: (\d+) of (\d+) pairs \((\d+)%\), (\d+) retained, "
    rb"(?:about \d+ (?:s|min|h(?: \d\d min)?) left, )?\d+:\d\d(?::\d\d)? elapsed")
# The same cut for a narrow terminal: whole parts dropped from the end.
CUT_LINE = re.compile(
    rb"merovant: (\d+) of (\d+) pairs \((\d+)%\)(?:, (\d+) retained(?:, "
    rb"(?:about \d+ (?:s|min|h(?: \d\d min)?) left(?:, )?)?(?:\d+:\d\d(?::\d\d)? elapsed)?)?)?")
# One showing of the line on a terminal, and its clearing.
SHOWN = re.compile(rb"\r(merovant: [^\r\n\x1b]*)\x1b\[K")
CLEARED = b"\r\x1b[K"
STANDING = re.compile(rb"merovant: \d+ of \d+ pairs")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def copies_for(merovant, survey, seconds, fewest, most):
    """How many copies of the example's variables make one merovant run
    take about `seconds` on this build and machine (a sanitizer build is
    many times slower): timed on `fewest` copies, the pairs growing with
    the square of the copies."""
    work, count = make_work(survey, fewest)
    argv = [merovant, "--data-dir", "data", "--out-dir", "out", "--list", "d:LONG.TXT",
            "--variables", str(count), "--sample-size", "600", "--first", "1", "--jobs", "1",
            "--no-progress"]
    took = None
    for _ in range(2):  # the faster of two, the first reading the files cold
        start = time.monotonic()
        code = subprocess.call(argv, cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        took = min(took or 1e9, max(time.monotonic() - start, 1e-3))
        if code != 0:
            fail("the timing run: exit %d" % code)
        shutil.rmtree(os.path.join(work, "out"))
        os.mkdir(os.path.join(work, "out"))
    shutil.rmtree(work, ignore_errors=True)
    return max(fewest, min(most, int(fewest * (seconds / took) ** 0.5)))


def make_work(survey, copies=None):
    copies = COPIES if copies is None else copies
    work = tempfile.mkdtemp(prefix="ptyprogress.")
    data = os.path.join(work, "data")
    shutil.copytree(survey, data)
    with open(os.path.join(survey, "VARS.TXT"), "rb") as f:
        records = [line for line in f.read().splitlines() if line.strip()]
    with open(os.path.join(data, "LONG.TXT"), "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in records * copies))
    os.mkdir(os.path.join(work, "out"))
    return work, len(records) * copies


class Pty:
    """A pseudo-terminal of 80 columns whose output is read as it comes."""

    def __init__(self, columns):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        self.output = bytearray()
        self._reader = threading.Thread(target=self._drain, daemon=True)
        self._reader.start()

    def _drain(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.output.extend(data)

    def finish(self):
        # Whatever the child wrote is readable once it has ended; closing
        # the slave lets the reader see the end.
        os.close(self.slave)
        self._reader.join(10)
        os.close(self.master)
        # The terminal's line discipline turns LF into CR LF.
        return bytes(self.output).replace(b"\r\n", b"\n")


def run(merovant, survey, extra, stdout="file", stderr="file", stdin=None, during=None,
        columns=120):
    """Returns (stdout bytes, stderr bytes, exit code, work directory)."""
    work, count = make_work(survey)
    argv = [merovant, "--data-dir", "data", "--out-dir", "out", "--list", "d:LONG.TXT",
            "--variables", str(count), "--sample-size", "600", "--first", "1"] + extra
    term = Pty(columns) if "pty" in (stdout, stderr) else None
    # The listings' date lines hold the clock.
    env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    out_path = os.path.join(work, "stdout")
    err_path = os.path.join(work, "stderr")
    with open(out_path, "wb") as out_file, open(err_path, "wb") as err_file:
        process = subprocess.Popen(
            argv, cwd=work, stdin=subprocess.PIPE if stdin == "pipe" else subprocess.DEVNULL,
            stdout=term.slave if stdout == "pty" else out_file,
            stderr=term.slave if stderr == "pty" else err_file, close_fds=True, env=env)
        if during is not None:
            during(process, term)
        try:
            code = process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            fail("the run did not end: " + " ".join(extra))
    shown = term.finish() if term is not None else b""
    with open(out_path, "rb") as f:
        out = f.read()
    with open(err_path, "rb") as f:
        err = f.read()
    if stdout == "pty":
        out = shown
    if stderr == "pty":
        err = shown
    return out, err, code, work


def stderr_of(argv, cwd, stderr, what, columns=120):
    """Runs `argv` in `cwd` with standard error on a pseudo-terminal
    ("pty") or in a file, standard input and output on /dev/null; returns
    the exit code and standard error."""
    term = Pty(columns) if stderr == "pty" else None
    err_path = os.path.join(cwd, "stderr.%d" % os.getpid())
    with open(err_path, "wb") as err_file:
        process = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL,
                                   stderr=term.slave if term else err_file, close_fds=True)
        try:
            code = process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            fail(what + ": the run did not end")
    with open(err_path, "rb") as f:
        err = f.read()
    os.remove(err_path)
    return code, term.finish() if term is not None else err


def output_files(work):
    out = os.path.join(work, "out")
    files = {}
    for name in sorted(os.listdir(out)):
        with open(os.path.join(out, name), "rb") as f:
            files[name] = f.read()
    return files


def listings(work):
    return sum(1 for name in os.listdir(os.path.join(work, "out")) if name.endswith(".LST"))


def screen(stream):
    """What a terminal shows after `stream`: CR to column 0, erase to the
    end of the line, LF to a new line."""
    rows, row, col = [bytearray()], 0, 0
    i = 0
    while i < len(stream):
        if stream.startswith(b"\x1b[K", i):
            del rows[row][col:]
            i += 3
            continue
        c = stream[i]
        i += 1
        if c == 0x0D:
            col = 0
        elif c == 0x0A:
            row, col = row + 1, 0
            if row == len(rows):
                rows.append(bytearray())
        else:
            line = rows[row]
            if col < len(line):
                line[col] = c
            else:
                line.extend(b" " * (col - len(line)))
                line.append(c)
            col += 1
    return [bytes(r) for r in rows]


def check_terminal_line(what, err, reference_err, pairs, columns, lasts=True):
    """`lasts`: the run is sized to last a few seconds (one thread); with
    more threads it may end within the second, before any estimate."""
    shows = SHOWN.findall(err)
    if len(shows) < 2:
        fail("%s: the line was not shown and rewritten (%d showings)" % (what, len(shows)))
    counts = []
    for text in shows:
        m = (LINE if columns > 100 else CUT_LINE).fullmatch(text)
        if m is None:
            fail("%s: not a progress line: %r" % (what, text))
        if int(m.group(2)) != pairs:
            fail("%s: %s pairs in all, not %d" % (what, m.group(2).decode(), pairs))
        if len(text) >= columns:
            fail("%s: a line of %d columns on a terminal of %d: %r"
                 % (what, len(text), columns, text))
        counts.append(int(m.group(1)))
    if counts != sorted(counts) or counts[0] == counts[-1]:
        fail("%s: the counts do not grow: %s" % (what, counts))
    # After a second of work every line but the last carries the estimate.
    later = [text for text in shows[:-1] if not re.search(rb"\b0:00 elapsed", text)]
    if (lasts and not later) or not all(b"about " in text for text in later):
        fail("%s: no estimate of the time left after a second: %r" % (what, shows))
    final_clear = err.rfind(CLEARED)
    if final_clear < 0 or SHOWN.search(err, final_clear) is not None:
        fail("%s: the line is not cleared after its last showing" % what)
    if any(STANDING.match(row) for row in screen(err)):
        fail("%s: the line is still on the screen at the end: %r" % (what, screen(err)))
    rest = SHOWN.sub(b"", err).replace(CLEARED, b"")
    if rest != reference_err:
        fail("%s: standard error without the line differs from the reference's:\n%r\n%r"
             % (what, rest[-300:], reference_err[-300:]))
    print("ok   %s: %d showings, counts %d to %d" % (what, len(shows), counts[0], counts[-1]))


def main():
    global COPIES
    merovant, survey = sys.argv[1], sys.argv[2]
    COPIES = copies_for(merovant, survey, 3.0, 8, 40)
    pairs = COPIES * 10 * (COPIES * 10 - 1) // 2
    print("     %d variables, %d pairs" % (COPIES * 10, pairs))
    works = []
    try:
        ref_out, ref_err, code, work = run(merovant, survey, ["--jobs", "1"])
        works.append(work)
        if code != 0:
            fail("reference run: exit %d: %r" % (code, ref_err[-300:]))
        if b"\r" in ref_err or b"\x1b" in ref_err or LINE.search(ref_err):
            fail("standard error a file: progress without --progress: %r" % ref_err[:300])
        ref_files = output_files(work)
        ref_listings = listings(work)
        print("ok   reference: standard error a file holds no progress")

        for jobs, columns in (("1", 120), ("4", 80)):
            what = "stderr a terminal of %d columns, --jobs %s" % (columns, jobs)
            out, err, code, work = run(merovant, survey, ["--jobs", jobs], stderr="pty",
                                       columns=columns)
            works.append(work)
            if code != 0:
                fail("%s: exit %d" % (what, code))
            if out != ref_out:
                fail(what + ": standard output differs from the reference's")
            if output_files(work) != ref_files:
                fail(what + ": the output files differ from the reference's")
            check_terminal_line(what, err, ref_err, pairs, columns, lasts=jobs == "1")

        out, err, code, work = run(merovant, survey, ["--jobs", "1", "--no-progress"],
                                   stderr="pty")
        works.append(work)
        if code != 0 or out != ref_out or err != ref_err:
            fail("--no-progress on a terminal: not the reference's run: %r" % err[:300])
        print("ok   --no-progress: nothing on the terminal")

        out, err, code, work = run(merovant, survey, ["--jobs", "1", "--progress"])
        works.append(work)
        if code != 0 or out != ref_out or output_files(work) != ref_files:
            fail("--progress into a file: not the reference's run")
        if b"\r" in err or b"\x1b" in err:
            fail("--progress into a file: control characters: %r" % err[:300])
        lines = [line for line in err.split(b"\n") if LINE.fullmatch(line)]
        rest = b"".join(line + b"\n" for line in err.split(b"\n")[:-1]
                        if not LINE.fullmatch(line))
        if not lines or rest != ref_err:
            fail("--progress into a file: %d lines, the rest %r" % (len(lines), rest[-300:]))
        last = LINE.fullmatch(lines[-1])
        if int(last.group(1)) != pairs or int(last.group(4)) != ref_listings \
                or last.group(3) != b"100" or b"about" in lines[-1]:
            fail("--progress into a file: the last line %r, %d retained" % (lines[-1], ref_listings))
        print("ok   --progress into a file: plain lines (%d), the last %r" % (len(lines), lines[-1]))

        out, err, code, work = run(merovant, survey, ["--jobs", "1"], stdout="pty", stderr="pty")
        works.append(work)
        if code != 0 or b"\x1b[K" in out or LINE.search(out):
            fail("stdout and stderr one terminal: a progress line without --progress")
        print("ok   stdout and stderr one terminal: no progress line")
        out, err, code, work = run(merovant, survey, ["--jobs", "1", "--progress"], stdout="pty",
                                   stderr="pty")
        works.append(work)
        if code != 0 or b"\x1b[K" in out or not re.search(
                rb"\n" + LINE.pattern + rb"\n", out.replace(b"\r\n", b"\n")):
            fail("stdout and stderr one terminal, --progress: not as plain lines")
        print("ok   stdout and stderr one terminal, --progress: plain lines, no console text erased")

        def press_key(process, term):
            deadline = time.monotonic() + TIMEOUT
            while SHOWN.search(bytes(term.output)) is None:
                if time.monotonic() > deadline or process.poll() is not None:
                    fail("a key in the loop: the line never came")
                time.sleep(0.01)
            process.stdin.write(b"x")
            process.stdin.close()

        out, err, code, work = run(merovant, survey, ["--jobs", "1"], stderr="pty",
                                   stdin="pipe", during=press_key)
        works.append(work)
        message = re.search(rb"(?:\x1b\[K|\n)(merovant: input left after the answers ended "
                            rb"the run[^\r\n]*\n)", err)
        if code != 0 or message is None:
            fail("a key in the loop: exit %d, no whole message: %r" % (code, err[-400:]))
        if not err[:message.start(1)].endswith(CLEARED):
            fail("a key in the loop: the line was not cleared before the message")
        rows = screen(err)
        if message.group(1).rstrip(b"\n") not in rows or any(STANDING.match(r) for r in rows):
            fail("a key in the loop: the screen shows %r" % rows)
        print("ok   a key in the loop: the line cleared, then the message as whole lines")
    finally:
        for work in works:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
