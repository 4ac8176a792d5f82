#!/usr/bin/env python3
"""Runs ended from outside in the middle of their pair loop: SIGTERM,
SIGINT, SIGHUP and SIGKILL, each with --jobs 1, 4 and 14, each at another
moment (a share of the complete run's summary reached).

    kill_loop.py MEROVANT

A survey of 36 near copies of one variable (630 pairs, most of them
retained) is made here. One run goes to the end; each killed run must then
have left, in an output directory that was empty:
  - summe.txt the complete run's first lines, whole (the last one may be a
    half line finished as a failed pass 2 finishes it); after SIGKILL the
    last line may be torn;
  - every other file byte-equal to the complete run's: no listing that a
    complete run does not leave, and, but after SIGKILL, no temporary;
  - a results file whose pair records are the complete run's first ones,
    byte for byte, and, but after SIGKILL, an end record that names the
    signal and counts exactly those records.
A run into the directory a SIGKILL left removes the temporaries found there.
"""

import json
import os
import random
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stopped_run import check_summary, fail, files_of, signal_at  # noqa: E402

EPOCH = '1766477109'
VARIABLES = 36
CASES = 5000


def make_survey(data):
    os.makedirs(data)
    rnd = random.Random(11)
    base = [rnd.randint(1, 5) for _ in range(CASES)]
    names = ['V%02d' % v for v in range(VARIABLES)]
    listing = ''
    for v, name in enumerate(names):
        rate = 0.05 + 0.01 * (v % 10)
        lines = []
        for k in range(CASES):
            x = base[k]
            if rnd.random() < rate:
                x = min(5, max(1, x + rnd.choice((-1, 1))))
            lines.append('%05d %d' % (k + 1, x))
        with open(os.path.join(data, 'KARTE' + name), 'w', newline='') as f:
            f.write('\r\n'.join(lines) + '\r\n')
        listing += '%s,7,1,9,5,"%s"\r\n' % (name, name)
    with open(os.path.join(data, 'VARS.TXT'), 'w', newline='') as f:
        f.write(listing)
    with open(os.path.join(data, 'answers.txt'), 'w') as f:
        f.write('d:VARS.TXT\n%d\n%d\n1\n' % (VARIABLES, CASES))


def run(binpath, data, out, results, jobs, stop_at=None, sig=None):
    """Runs merovant; with `stop_at`, sends `sig` once summe.txt holds that
    many bytes (or the run has ended)."""
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, LC_ALL='C.UTF-8', SOURCE_DATE_EPOCH=EPOCH)
    summary = os.path.join(out, 'summe.txt')
    with open(os.path.join(data, 'answers.txt'), 'rb') as fin:
        p = subprocess.Popen([binpath, '--jobs', str(jobs), '--data-dir', data, '--out-dir', out,
                              '--results', results],
                             stdin=fin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        if stop_at is not None:
            signal_at(p, summary, stop_at, sig, 0.0002)
        return p.wait(timeout=300)


def check_results(path, complete_pairs, where, sig):
    with open(path, 'rb') as fh:
        raw = fh.read()
    lines = raw.split(b'\n')
    if lines[-1] != b'':
        if sig != signal.SIGKILL:
            fail('%s: the results file ends in a torn record' % where)
    lines = lines[:-1]
    records = [json.loads(line) for line in lines]
    if not records or records[0]['record'] != 'run':
        fail('%s: the results file does not begin with its run record' % where)
    pairs = [line for line, r in zip(lines, records) if r['record'] == 'pair']
    if pairs != complete_pairs[:len(pairs)]:
        fail('%s: pair records unlike the complete run\'s' % where)
    ends = [r for r in records if r['record'] == 'end']
    if sig == signal.SIGKILL:
        if ends:
            fail('%s: an end record after SIGKILL' % where)
        return
    if len(ends) != 1 or records[-1]['record'] != 'end':
        fail('%s: not one end record, last' % where)
    end = ends[0]
    if end['ended'] != 'signal' or end['signal_name'] != signal.Signals(sig).name:
        fail('%s: the end record says %r, %r' % (where, end['ended'], end['signal_name']))
    if end['pairs_examined'] != len(pairs):
        fail('%s: the end record counts %d pairs, the file holds %d' %
             (where, end['pairs_examined'], len(pairs)))
    during = end['during_pair']
    if during is not None and len(pairs) < len(complete_pairs):
        nxt = json.loads(complete_pairs[len(pairs)])
        if (during['i'], during['j']) != (nxt['i'], nxt['j']):
            fail('%s: the end record is in pair (%d, %d), the next pair is (%d, %d)' %
                 (where, during['i'], during['j'], nxt['i'], nxt['j']))


def main():
    binpath = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, 'data')
        make_survey(data)
        results = os.path.join(tmp, 'complete.jsonl')
        if run(binpath, data, os.path.join(tmp, 'complete'), results, 1) != 0:
            fail('the complete run did not end with exit 0')
        complete = files_of(os.path.join(tmp, 'complete'))
        with open(results, 'rb') as fh:
            complete_pairs = [line for line in fh.read().split(b'\n')
                              if line.startswith(b'{"record":"pair"')]
        size = len(complete['summe.txt'])
        combos = [(sig, jobs) for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL)
                  for jobs in (1, 4, 14)]
        stopped = 0
        for k, (sig, jobs) in enumerate(combos):
            fraction = 0.05 + 0.85 * k / (len(combos) - 1)
            where = '%s, --jobs %d, at %.0f %% of the summary' % (
                signal.Signals(sig).name, jobs, 100 * fraction)
            out = os.path.join(tmp, 'killed%d' % k)
            killed_results = os.path.join(tmp, 'killed%d.jsonl' % k)
            code = run(binpath, data, out, killed_results, jobs, int(size * fraction), sig)
            if code == 0:
                continue  # over before the signal came
            if code != -sig:
                fail('%s: exit %d, not death by the signal' % (where, code))
            stopped += 1
            killed = files_of(out)
            check_summary(killed.get('summe.txt', b''), complete['summe.txt'], where,
                          sig == signal.SIGKILL)
            temporaries = [n for n in killed if n.startswith('.')]
            if temporaries and sig != signal.SIGKILL:
                fail('%s: temporaries left: %s' % (where, ', '.join(temporaries)))
            for name, data_bytes in killed.items():
                if name == 'summe.txt' or name in temporaries:
                    continue
                if complete.get(name) != data_bytes:
                    fail('%s: %s is not as the complete run leaves it' % (where, name))
            check_results(killed_results, complete_pairs, where, sig)
            if sig == signal.SIGKILL:
                if run(binpath, data, out, killed_results, jobs) != 0:
                    fail('%s: the run after it did not end with exit 0' % where)
                left = [n for n in os.listdir(out) if n.startswith('.')]
                if left:
                    fail('%s: the next run left the temporaries %s' % (where, ', '.join(left)))
        if stopped < len(combos) // 2:
            fail('only %d of %d runs were stopped by their signal' % (stopped, len(combos)))
        print('ok: %d of %d runs ended by their signal' % (stopped, len(combos)))


if __name__ == '__main__':
    main()
