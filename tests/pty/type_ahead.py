#!/usr/bin/env python3
"""merovant on a pseudo-terminal: keys typed before the pair loop are not
keys pressed during it, and a key that ends the run says where it stopped.

    type_ahead.py MEROVANT EXAMPLE_SURVEY_DIR

Runs, each in a fresh directory:
  - the four answers typed at once with one Enter too many (and a stray
    letter): the run is not ended by them, it collates as without them;
  - the same answers given as options with the Enter typed ahead: likewise;
  - a key pressed while the pairs are being worked through: exit 0, no
    collation, and a message naming the pair it stopped before and the
    first-variable answer that goes on from there.
"""

import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_restore import ANSWERS_FULL, Terminal, fail, make_survey, wait_exit, wait_for  # noqa: E402

KEY_MESSAGE = re.compile(
    rb"merovant: a key ended the run before pair \((\d+), (\d+)\), (\S+) over (\S+) "
    rb"\((\d+)-(\d+)\.LST\); nothing was collated\r?\n"
    rb"merovant: to go on from there, answer (\d+) to the first-variable question "
    rb"\(--first (\d+)\)([^\r\n]*)\r?\n")


def in_fresh_terminal(survey, copies, argv_tail, body, typed_before=b""):
    work = tempfile.mkdtemp(prefix="ptytest.")
    term = Terminal()
    try:
        count = make_survey(work, survey, copies)
        argv = [MEROVANT, "--data-dir", "data", "--out-dir", "out"] + argv_tail(count)
        # Typed before the program starts, so it is there before the loop
        # whatever the machine's speed.
        term.type(typed_before)
        return body(work, term, term.start(argv, work))
    finally:
        term.close()
        shutil.rmtree(work, ignore_errors=True)


def typed_ahead(what, answers, argv_tail):
    def body(work, term, process):
        code = wait_exit(process, what)
        if code != 0 or not os.path.exists(os.path.join(work, "out", "velk3.txt")):
            fail("%s: the keys typed before the pair loop ended the run (exit %d)" % (what, code))
        if b"a key ended the run" in bytes(term.output):
            fail("%s: a key message although no key was pressed in the loop" % what)
        print("ok   " + what)
    # One Enter too many, and a stray letter.
    in_fresh_terminal(SURVEY, 1, argv_tail, body, typed_before=answers + b"\nq")


def key_in_loop():
    def body(work, term, process):
        term.type(b"d:LONG.TXT\n%d\n600\n1\n" % body.count)
        wait_for(lambda: term.key_mode_active() or process.poll() is not None, "the pair loop")
        wait_for(lambda: os.path.exists(os.path.join(work, "out", "summe.txt")), "the first pass")
        term.type(b"x")
        code = wait_exit(process, "key")
        wait_for(lambda: KEY_MESSAGE.search(bytes(term.output)), "the key message")
        found = KEY_MESSAGE.search(bytes(term.output))
        i, j, _, _, listing_j, listing_i, answer, option = (found.group(k) for k in range(1, 9))
        if code != 0 or os.path.exists(os.path.join(work, "out", "velk3.txt")):
            fail("key: exit %d, or the run collated" % code)
        if (listing_j, listing_i) != (j, i) or answer != i or option != i:
            fail("key: the message does not agree with itself: %r" % found.group(0))
        if (int(i), int(j)) == (1, 2):
            fail("key: stopped before the very first pair, the key came too early")
        # The console is written out before the message, which stands on
        # lines of its own after everything else.
        time.sleep(0.3)
        shown = bytes(term.output)
        last = list(KEY_MESSAGE.finditer(shown))[-1]
        if shown[last.start() - 1:last.start()] != b"\n":
            fail("key: the message begins inside a console line: %r" % shown[last.start() - 80:last.end()])
        if shown[last.end():].strip():
            fail("key: console output after the message: %r" % shown[last.end():][:200])
        # Going on from the row's first variable examines its earlier pairs again.
        again = found.group(9)
        if int(j) == int(i) + 1:
            want = b""
        elif int(j) == int(i) + 2:
            want = b"; pair (%s, %d) is then examined again and added to the summary again" % (
                i, int(i) + 1)
        else:
            want = (b"; pairs (%s, %d) to (%s, %d) are then examined again and added to the "
                    b"summary again" % (i, int(i) + 1, i, int(j) - 1))
        if again != want:
            fail("key: the pairs examined again are not named: %r" % again)
        print("ok   key (stopped before pair (%s, %s))" % (i.decode(), j.decode()))

    def tail(count):
        body.count = count
        return []
    in_fresh_terminal(SURVEY, 8, tail, body)


def main():
    global MEROVANT, SURVEY
    if len(sys.argv) != 3:
        print("usage: type_ahead.py MEROVANT EXAMPLE_SURVEY_DIR", file=sys.stderr)
        return 2
    MEROVANT = os.path.realpath(sys.argv[1])
    SURVEY = os.path.realpath(sys.argv[2])
    typed_ahead("typed answers", ANSWERS_FULL, lambda count: [])
    typed_ahead("answers as options", b"",
                lambda count: ["--list", "d:VARS.TXT", "--variables", "10", "--sample-size", "600",
                               "--first", "1"])
    key_in_loop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
