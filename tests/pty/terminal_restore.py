#!/usr/bin/env python3
"""merovant on a pseudo-terminal: the pair loop switches the terminal to
non-canonical, no-echo mode so that any key counts; every way out of the run
must give the terminal back as it was.

    terminal_restore.py MEROVANT EXAMPLE_SURVEY_DIR

Endings checked, each in a fresh directory, with the terminal in canonical
mode with echo beforehand:
  - a normal end (the collation runs);
  - a key pressed during the pair loop (exit 0, no collation);
  - an error inside the pair loop (a case file missing: exit 255 and the
    error report);
  - Ctrl-C typed during the pair loop (SIGINT through the terminal);
  - Ctrl-\\ typed during the pair loop (SIGQUIT through the terminal);
  - SIGTERM and SIGHUP (the terminal closed) sent during the pair loop.
After each, the terminal's local flags (ICANON, ECHO and the rest) and its
VMIN/VTIME must equal the ones before the run. After the signals the
summary file must hold whole lines only: a pair whose first half line stood
when the signal came has it finished with "   -1" and CR LF.
"""

import os
import pty
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
import fcntl

ANSWERS_FULL = b"d:VARS.TXT\n10\n600\n1\n"
TIMEOUT = 60.0
SIGNALS = {"sigint": signal.SIGINT, "sigquit": signal.SIGQUIT, "sigterm": signal.SIGTERM,
           "sighup": signal.SIGHUP}
SIGNAL_ENDINGS = tuple(SIGNALS)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class Terminal:
    """A pty pair whose slave becomes the child's controlling terminal."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        attrs = termios.tcgetattr(self.slave)
        attrs[3] |= termios.ICANON | termios.ECHO | termios.ISIG
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.before = termios.tcgetattr(self.slave)
        self.output = bytearray()
        self._stop = False
        self._reader = threading.Thread(target=self._drain, daemon=True)
        self._reader.start()

    def _drain(self):
        # The child blocks on a full pty buffer unless somebody reads.
        while not self._stop:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            self.output.extend(data)

    def start(self, argv, cwd):
        def become_session_leader():
            # The slave is the child's stdin by now: make it the controlling
            # terminal, so Ctrl-C reaches the child as SIGINT.
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        return subprocess.Popen(argv, cwd=cwd, stdin=self.slave, stdout=self.slave, stderr=self.slave,
                                preexec_fn=become_session_leader, close_fds=True)

    def type(self, data):
        os.write(self.master, data)

    def key_mode_active(self):
        return not termios.tcgetattr(self.slave)[3] & termios.ICANON

    def check_restored(self, what):
        after = termios.tcgetattr(self.slave)
        lflag_before, lflag_after = self.before[3], after[3]
        for flag, name in ((termios.ICANON, "ICANON"), (termios.ECHO, "ECHO")):
            if not lflag_after & flag:
                fail("%s: %s left off after the run" % (what, name))
        if lflag_after != lflag_before:
            fail("%s: local flags %#o, before the run %#o" % (what, lflag_after, lflag_before))
        for index, name in ((termios.VMIN, "VMIN"), (termios.VTIME, "VTIME")):
            if after[6][index] != self.before[6][index]:
                fail("%s: %s changed" % (what, name))

    def close(self):
        self._stop = True
        os.close(self.slave)
        os.close(self.master)


def wait_for(predicate, what):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.005)
    fail("timed out waiting for " + what)


def wait_exit(process, what):
    try:
        return process.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        fail(what + ": the run did not end")


def make_survey(work, survey, copies, missing=None):
    """A variable list repeating the example's variables `copies` times,
    so the pair loop runs long enough to be interrupted."""
    data = os.path.join(work, "data")
    shutil.copytree(survey, data)
    with open(os.path.join(survey, "VARS.TXT"), "rb") as f:
        records = [line for line in f.read().splitlines() if line.strip()]
    lines = records * copies
    if missing is not None:
        lines.append(missing)
    with open(os.path.join(data, "LONG.TXT"), "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in lines))
    os.mkdir(os.path.join(work, "out"))
    return len(lines)


def summary_lines_whole(work, what, standing):
    """`standing`: the summary file as read just before the signal, when it
    ended in a half line; that line must have been finished by one 5-character
    field and CR LF (pass 2's own, or "   -1" on the way out)."""
    path = os.path.join(work, "out", "summe.txt")
    if not os.path.exists(path):
        return
    with open(path, "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\r\n"):
        fail("%s: the summary file ends with a half line: %r" % (what, data[-60:]))
    if standing is not None:
        rest = data[len(standing):len(standing) + 7]
        if not data.startswith(standing) or len(rest) != 7 or not rest.endswith(b"\r\n") \
                or any(c not in b" -0123456789" for c in rest[:5]):
            fail("%s: the half line standing at the signal was not finished by one field: %r"
                 % (what, data[len(standing) - 40:len(standing) + 20]))
        print("    %s came while a half line stood; finished with %r" % (what, rest[:5].decode()))


def run(merovant, survey, ending):
    work = tempfile.mkdtemp(prefix="ptytest.")
    term = Terminal()
    try:
        argv = [merovant, "--data-dir", "data", "--out-dir", "out"]
        if ending == "normal":
            make_survey(work, survey, 1)
            answers = ANSWERS_FULL
        elif ending == "error":
            count = make_survey(work, survey, 3, missing=b"XX,6,1,9,3,ohne Datei")
            answers = b"d:LONG.TXT\n%d\n600\n1\n" % count
        else:
            count = make_survey(work, survey, 8)
            answers = b"d:LONG.TXT\n%d\n600\n1\n" % count
        process = term.start(argv, work)
        term.type(answers)
        if ending in ("key",) + SIGNAL_ENDINGS:
            wait_for(lambda: term.key_mode_active() or process.poll() is not None,
                     "the pair loop to begin")
            if process.poll() is not None:
                fail(ending + ": the run ended before the pair loop")
            # Let a few pairs pass so that files are being written.
            summary = os.path.join(work, "out", "summe.txt")
            wait_for(lambda: os.path.exists(summary), "the first pass")
            standing = None
            if ending != "key":
                # Aim the signal at a moment when the summary file holds a
                # pair's first half line (pass 2 running); give up after a
                # while, the checks hold at any moment.
                deadline = time.monotonic() + 5.0
                while time.monotonic() < deadline and process.poll() is None:
                    with open(summary, "rb") as f:
                        data = f.read()
                    if data and not data.endswith(b"\n"):
                        # A read may meet a write still being copied in: take
                        # the half line only once a second read agrees.
                        with open(summary, "rb") as f:
                            again = f.read()
                        if again == data:
                            standing = data
                            break
            if ending == "key":
                term.type(b"x")
            elif ending == "sigint":
                term.type(b"\x03")  # Ctrl-C: SIGINT through the line discipline
            elif ending == "sigquit":
                term.type(b"\x1c")  # Ctrl-\: SIGQUIT through the line discipline
            else:
                process.send_signal(SIGNALS[ending])
        code = wait_exit(process, ending)
        out = os.path.join(work, "out")
        if ending == "normal":
            if code != 0 or not os.path.exists(os.path.join(out, "velk3.txt")):
                fail("normal: exit %d, collation missing" % code)
        elif ending == "key":
            if code != 0:
                fail("key: exit code %d" % code)
            if os.path.exists(os.path.join(out, "velk3.txt")):
                fail("key: the run collated although a key ended it")
        elif ending == "error":
            time.sleep(0.1)  # let the reader take the last bytes
            if code != 255:
                fail("error: exit code %d" % code)
            if b"Error 53 occurred while opening d:KARTEXX" not in bytes(term.output):
                fail("error: no error report on the terminal")
        elif ending in SIGNAL_ENDINGS:
            if code != -SIGNALS[ending]:
                fail("%s: ended with %d, not by the signal" % (ending, code))
            summary_lines_whole(work, ending, standing)
        term.check_restored(ending)
        print("ok   " + ending)
    finally:
        term.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print("usage: terminal_restore.py MEROVANT EXAMPLE_SURVEY_DIR", file=sys.stderr)
        return 2
    merovant = os.path.realpath(sys.argv[1])
    survey = os.path.realpath(sys.argv[2])
    for ending in ("normal", "key", "error") + SIGNAL_ENDINGS:
        run(merovant, survey, ending)
    return 0


if __name__ == "__main__":
    sys.exit(main())
