#!/usr/bin/env python3
"""Retention shares of merovant-stability on pairs built for them.

    retention_shares.py MEROVANT_STABILITY MEROVANT SOURCE_DIR

The survey (make_pair_survey.py, 600 cases) holds two independent pairs:
(1, 2) with a strong ordered structure, which every sample of its
population keeps, and (3, 4) at the edge of retention: its strength is one
at which fresh samples of the same population keep the pair about half of
the time (checked here on forty of them). Over 60 resampled replicates the
strong pair must be retained nearly always, the pair at the edge about half
of the time, and the pairs across the two, which have no structure, seldom;
each share within its 95 % interval.
"""
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def make_survey(target, seed):
    subprocess.run([sys.executable, os.path.join(HERE, 'make_pair_survey.py'), target,
                    '--cases', '600', '--strengths', '0.9,0.7', '--seed', str(seed)], check=True)


def fresh_share(merovant, work, samples):
    """The share of fresh samples of the population whose run retains (3, 4)."""
    kept = 0
    for k in range(samples):
        data = os.path.join(work, 'fresh%d' % k)
        make_survey(data, 100 + k)
        out = os.path.join(data, 'out')
        os.makedirs(out)
        results = os.path.join(out, 'results.jsonl')
        with open(os.path.join(data, 'answers.txt'), 'rb') as answers:
            subprocess.run([merovant, '--data-dir', data, '--out-dir', out, '--results', results],
                           stdin=answers, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           check=True)
        with open(results, encoding='utf-8') as f:
            for line in f:
                record = json.loads(line)
                if record['record'] == 'pair' and (record['i'], record['j']) == (3, 4):
                    kept += record['decision'] == 'retained'
    return kept / samples


def main():
    program, merovant = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    try:
        share = fresh_share(merovant, work, 40)
        check(0.3 <= share <= 0.7, 'fresh samples keep (3, 4) in %.3f, not about half' % share)

        data = os.path.join(work, 'survey')
        make_survey(data, 3)
        study = os.path.join(work, 'study')
        done = subprocess.run([program, data, study, '--replicates', '60', '--seed', '1',
                               '--list', 'd:VARS.TXT', '--variables', '4', '--sample-size', '600',
                               '--jobs', '4'], capture_output=True, text=True)
        check(done.returncode == 0, 'merovant-stability failed: ' + done.stderr)
        with open(os.path.join(study, 'stability.csv'), newline='', encoding='utf-8') as f:
            rows = {(int(r['i']), int(r['j'])): r for r in csv.DictReader(f)}
        check((1, 2) in rows and (3, 4) in rows, 'a built pair has no row: %s' % sorted(rows))
        for key, row in rows.items():
            share, low, high = (float(row[k]) for k in
                                ('retained_share', 'retained_low', 'retained_high'))
            check(row['replicates'] == '60', '%s counts %s replicates' % (key, row['replicates']))
            check(low <= share <= high, '%s: share %.4f outside [%.4f, %.4f]' % (key, share, low, high))
            if key == (1, 2):
                check(row['base_retained'] == '1' and share >= 0.95,
                      'the strong pair is retained in %.3f of the replicates' % share)
                check(float(row['second_scales_same']) >= 0.95,
                      'the strong pair changes its second scales')
                check(float(row['r34_abs_low']) > 0.5, 'the strong pair\'s r34 interval reaches '
                      + row['r34_abs_low'])
            elif key == (3, 4):
                check(0.3 <= share <= 0.7, 'the pair at the edge is retained in %.3f' % share)
                check(low < 0.5 < high, 'the interval of the pair at the edge leaves out 1/2')
            else:
                check(share <= 0.15, 'the unrelated pair %s is retained in %.3f' % (key, share))
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print('retention_shares.py: ' + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
