#!/usr/bin/env python3
"""A run with --jobs 4 ended by SIGTERM or SIGINT part of the way through
leaves what a run with one thread leaves when it is ended there: the pairs
are done in order, and only the thread of the pair loop writes files or
takes signals.

    signal_jobs.py MEROVANT SOURCE_DIR

A survey of 40 variables (780 pairs) is made with the benchmark's
generator. One run with --jobs 1 goes to the end. Then runs with --jobs 4
are ended by a signal at several moments of the pair loop, when their
summe.txt has reached a share of the complete run's. Each must die by
that signal and leave:
  - summe.txt the first lines of the complete run's summe.txt, whole lines
    only: the last one may be a pass-1 half line finished with "   -1" as a
    failed pass 2 finishes it;
  - listings that are the complete run's: the pair in hand when the signal
    came has its listing still beside its file, which the signal removes;
  - nothing else but the complete run's files.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'kill'))
from stopped_run import check_summary, fail, files_of, signal_at  # noqa: E402

EPOCH = '1766477109'


def run(binpath, survey, out, jobs, stop_at=None, sig=None):
    """Runs merovant; with `stop_at`, sends `sig` once summe.txt holds that
    many bytes (or the run has ended)."""
    os.makedirs(out)
    env = dict(os.environ, LC_ALL='C.UTF-8', SOURCE_DATE_EPOCH=EPOCH)
    summary = os.path.join(out, 'summe.txt')
    with open(os.path.join(survey, 'answers.txt'), 'rb') as fin:
        err = open(os.path.join(out, '..', os.path.basename(out) + '.stderr'), 'wb')
        p = subprocess.Popen([binpath, '--jobs', str(jobs), '--data-dir', survey, '--out-dir', out],
                             stdin=fin, stdout=subprocess.DEVNULL, stderr=err, env=env)
        err.close()
        if stop_at is not None:
            signal_at(p, summary, stop_at, sig, 0.0005)
        code = p.wait(timeout=300)
    return code


SIGNAL_NOTE = re.compile(
    rb'merovant: (SIG[A-Z]+) ended the run during pair \((\d+), (\d+)\); nothing was collated\n'
    rb'merovant: to go on from there, answer (\d+) to the first-variable question '
    rb'\(--first (\d+)\)[^\n]*\n$')


def check_signal_note(stderr, sig, in_hand, where):
    """The note a signal in the pair loop leaves last on stderr: the signal,
    the pair in hand (the one whose listing may stand unfinished) and the
    first-variable answer of that pair's row."""
    found = SIGNAL_NOTE.search(stderr)
    if not found:
        fail('%s: no note of the signal at the end of stderr: %r' % (where, stderr[-300:]))
    name, i, j, answer, option = (found.group(k) for k in range(1, 6))
    if name.decode() != signal.Signals(sig).name or answer != i or option != i:
        fail('%s: the note does not fit the signal or itself: %r' % (where, found.group(0)))
    if in_hand and in_hand != ['%s-%s.LST' % (j.decode(), i.decode())]:
        fail('%s: the note names pair (%s, %s), the listing in hand is %s' % (
            where, i.decode(), j.decode(), in_hand[0]))


def main():
    binpath, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as tmp:
        survey = os.path.join(tmp, 'survey')
        subprocess.run([sys.executable, os.path.join(source, 'bench', 'make_survey.py'), survey,
                        '-m', '40', '-n', '6000', '--seed', '7'], check=True, stdout=subprocess.DEVNULL)
        code = run(binpath, survey, os.path.join(tmp, 'complete'), 1)
        if code != 0:
            fail('the complete run exited with %d' % code)
        complete = files_of(os.path.join(tmp, 'complete'))
        listings = {n for n in complete if n.endswith('.LST') and '-' in n}
        stopped_within = 0
        for k, fraction in enumerate([0.15, 0.3, 0.45, 0.6, 0.75]):
            sig = signal.SIGTERM if k % 2 == 0 else signal.SIGINT
            where = '%s at %.0f %% of the summary' % (signal.Signals(sig).name, 100 * fraction)
            out = os.path.join(tmp, 'killed%d' % k)
            code = run(binpath, survey, out, 4, int(len(complete['summe.txt']) * fraction), sig)
            if code == 0:
                continue  # the run was over before the signal came
            if code != -sig:
                fail('%s: exit %d, not death by the signal' % (where, code))
            stopped_within += 1
            killed = files_of(out)
            check_summary(killed.get('summe.txt', b''), complete['summe.txt'], where)
            in_hand = []
            for name, data in killed.items():
                if name == 'summe.txt':
                    continue
                if name not in complete and not (name.endswith('.LST') and '-' in name):
                    fail('%s: %s is no file of the run' % (where, name))
                if name in listings and data == complete[name]:
                    continue
                in_hand.append(name)
            if in_hand:
                fail('%s: listings unlike the complete run\'s: %s' % (where, ', '.join(sorted(in_hand))))
            with open(out + '.stderr', 'rb') as fh:
                check_signal_note(fh.read(), sig, in_hand, where)
        if stopped_within == 0:
            fail('no signal came before the end of the run')
    print('OK: %d of 5 runs ended by a signal in the pair loop' % stopped_within)


if __name__ == '__main__':
    main()
