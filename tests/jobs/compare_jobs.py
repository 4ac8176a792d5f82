#!/usr/bin/env python3
"""merovant with one thread against merovant with eight, byte for byte.

    compare_jobs.py --bin MEROVANT [--jobs N] --seed FIRST --count COUNT

For every seed a survey is made, alternately by the model tests' generator
(small surveys with every unusual path, defective files among them) and by
the benchmark's (a dozen to two dozen variables on up to 1500 cases, whose
pairs hand their recode maps on to each other, so that many pairs run ahead
must be run again). Each survey runs in one of four ways, by the seed: as it
is; with a byte after the answers (a key, ending the run before the first
pair); with one case file missing; with one pair's listing on a full disk. The exit code, the console, standard error and every
file left in the output directory must be the same with --jobs 1 and with
--jobs N.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
sys.path.insert(0, os.path.join(ROOT, 'tests', 'model'))
import random_survey  # noqa: E402

EPOCH = '1766477109'
WAYS = ['as-is', 'key', 'missing-case-file', 'full-disk']


def make_survey(seed, survey):
    if seed % 2 == 0:
        random_survey.make(seed, survey)
        return
    rnd = random.Random(seed)
    m = rnd.randint(12, 24)
    n = rnd.choice([300, 600, 1000, 1500])
    subprocess.run([sys.executable, os.path.join(ROOT, 'bench', 'make_survey.py'), survey,
                    '-m', str(m), '-n', str(n), '--seed', str(seed)],
                   check=True, stdout=subprocess.DEVNULL)


def prepare(seed, survey, work, way):
    """Data and output directories for one run, and its standard input."""
    data = os.path.join(work, 'data')
    out = os.path.join(work, 'out')
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(survey, data, ignore=shutil.ignore_patterns('answers.txt', 'out', 'expected*'))
    if os.path.isdir(os.path.join(survey, 'out')):
        shutil.copytree(os.path.join(survey, 'out'), out, symlinks=True)
    else:
        os.makedirs(out)
    with open(os.path.join(survey, 'answers.txt'), 'rb') as fh:
        stdin = fh.read()
    rnd = random.Random(seed * 31 + 7)
    cases = sorted(f for f in os.listdir(data) if f.upper().startswith('KARTE'))
    if way == 'key':
        stdin += b'x'
    elif way == 'missing-case-file' and cases:
        os.remove(os.path.join(data, rnd.choice(cases)))
    elif way == 'full-disk' and os.path.exists('/dev/full'):
        m = max(2, len(cases))
        j = rnd.randint(2, m)
        i = rnd.randint(1, j - 1)
        # Not the summary file: the collation reads it back, and a device
        # that reads without end is no file to collate.
        target = os.path.join(out, '%d-%d.LST' % (j, i))
        if os.path.exists(target) or os.path.islink(target):
            os.remove(target)
        os.symlink('/dev/full', target)
    stdin_path = os.path.join(work, 'stdin')
    with open(stdin_path, 'wb') as fh:
        fh.write(stdin)
    return stdin_path, out


def run(binpath, jobs, seed, survey, work, way):
    stdin_path, out = prepare(seed, survey, work, way)
    env = dict(os.environ, LC_ALL='C.UTF-8', SOURCE_DATE_EPOCH=EPOCH)
    with open(stdin_path, 'rb') as fin:
        p = subprocess.run([binpath, '--jobs', str(jobs), '--data-dir', 'data', '--out-dir', 'out'],
                           stdin=fin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=work,
                           env=env, timeout=600)
    files = {}
    for name in sorted(os.listdir(out)):
        path = os.path.join(out, name)
        if os.path.islink(path):
            files[name] = b'(link)'
            continue
        with open(path, 'rb') as fh:
            files[name] = fh.read()
    return {'exit code': p.returncode, 'console': p.stdout, 'stderr': p.stderr, 'files': files}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--bin', required=True)
    ap.add_argument('--jobs', type=int, default=8)
    ap.add_argument('--seed', type=int, required=True)
    ap.add_argument('--count', type=int, required=True)
    a = ap.parse_args()
    binpath = os.path.abspath(a.bin)
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for seed in range(a.seed, a.seed + a.count):
            survey = os.path.join(tmp, 'survey%d' % seed)
            make_survey(seed, survey)
            way = WAYS[seed // 2 % len(WAYS)]
            one = run(binpath, 1, seed, survey, os.path.join(tmp, 'one'), way)
            many = run(binpath, a.jobs, seed, survey, os.path.join(tmp, 'many'), way)
            if one != many:
                failures += 1
                what = [k for k in ('exit code', 'console', 'stderr') if one[k] != many[k]]
                names = set(one['files']) | set(many['files'])
                what += [n for n in sorted(names) if one['files'].get(n) != many['files'].get(n)]
                print('seed %d (%s): --jobs 1 and --jobs %d differ in %s'
                      % (seed, way, a.jobs, ', '.join(what)), file=sys.stderr)
    if failures:
        print('%d of %d surveys differ' % (failures, a.count), file=sys.stderr)
        return 1
    print('%d surveys alike with --jobs 1 and --jobs %d' % (a.count, a.jobs))
    return 0


if __name__ == '__main__':
    sys.exit(main())
