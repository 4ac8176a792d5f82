#!/usr/bin/env python3
"""merovant --resample and --permute-order, end to end.

    resample_runs.py MEROVANT SOURCE_DIR

On the example survey and on a benchmark survey whose pairs hand their
recode maps on to each other:
- a resampled and a reordered run leave the same bytes in every output at
  --jobs 1 and --jobs 4;
- a resampled run gives exactly what the ordinary run gives on case files
  redrawn here, line by line, from the generator as the guide describes it;
- a reordered run takes the pairs in the order that generator gives, and
  each pair keeps its numbers.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import draws  # noqa: E402

EPOCH = '1766477109'
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(merovant, data, answers, where, extra):
    os.makedirs(os.path.join(where, 'out'))
    args = [merovant, '--data-dir', data, '--out-dir', 'out', '--results', 'results.jsonl',
            '--list', 'd:VARS.TXT', '--variables', str(answers['m']),
            '--sample-size', str(answers['n']), '--first', '1'] + extra
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH, LC_ALL='C.UTF-8')
    done = subprocess.run(args, cwd=where, stdin=subprocess.DEVNULL, capture_output=True, env=env)
    files = {}
    out = os.path.join(where, 'out')
    for name in sorted(os.listdir(out)):
        with open(os.path.join(out, name), 'rb') as f:
            files[name] = f.read()
    with open(os.path.join(where, 'results.jsonl'), 'rb') as f:
        results = f.read()
    return {'code': done.returncode, 'console': done.stdout, 'stderr': done.stderr,
            'files': files, 'results': results}


def same(label, a, b, keys=('code', 'console', 'stderr', 'files', 'results')):
    for key in keys:
        if a[key] != b[key]:
            detail = ''
            if key == 'files':
                names = sorted(set(a[key]) | set(b[key]))
                detail = ': ' + ', '.join(n for n in names if a[key].get(n) != b[key].get(n))
            failures.append('%s: %s differs%s' % (label, key, detail))


def redraw(data, target, n, seed):
    """The survey with every case file's first n lines drawn with
    replacement; a line a file lacks is written empty (no value)."""
    os.makedirs(target)
    lines = draws.resampled_lines(seed, n)
    for name in os.listdir(data):
        source = os.path.join(data, name)
        if not name.startswith('KARTE'):
            shutil.copy(source, os.path.join(target, name))
            continue
        with open(source, 'rb') as f:
            rows = f.read().split(b'\r\n')[:n]
        with open(os.path.join(target, name), 'wb') as f:
            f.write(b''.join((rows[k] if k < len(rows) else b'') + b'\r\n' for k in lines))


def pair_order(results):
    records = [json.loads(line) for line in results.decode('utf-8').splitlines()]
    return [(r['i'], r['j']) for r in records if r['record'] == 'pair']


def survey_cases(source, work):
    example = os.path.join(source, 'examples', 'survey')
    bench = os.path.join(work, 'bench_survey')
    subprocess.run([sys.executable, os.path.join(source, 'bench', 'make_survey.py'), bench,
                    '-m', '14', '-n', '1500', '--seed', '5'], check=True, stdout=subprocess.DEVNULL)
    return [('example', example, {'m': 10, 'n': 600}), ('bench', bench, {'m': 14, 'n': 1500})]


def main():
    merovant, source = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    try:
        for label, data, answers in survey_cases(source, work):
            base = run(merovant, data, answers, os.path.join(work, label, 'base'), ['--jobs', '1'])
            check(base['code'] == 0, label + ': the ordinary run failed')
            seed = 20270104
            one = run(merovant, data, answers, os.path.join(work, label, 'r1'),
                      ['--jobs', '1', '--resample', str(seed)])
            four = run(merovant, data, answers, os.path.join(work, label, 'r4'),
                       ['--resample', str(seed), '--jobs', '4'])
            check(one['code'] == 0, label + ': the resampled run failed: ' + one['stderr'].decode())
            same(label + ' --resample at --jobs 1 and 4', one, four)
            check(one['files'] != base['files'], label + ': the resampled run is the ordinary one')
            other = run(merovant, data, answers, os.path.join(work, label, 'r_other'),
                        ['--jobs', '1', '--resample', str(seed + 1)])
            check(other['files'] != one['files'], label + ': two seeds drew the same cases')

            redrawn = os.path.join(work, label, 'redrawn_data')
            redraw(data, redrawn, answers['n'], seed)
            plain = run(merovant, redrawn, answers, os.path.join(work, label, 'redrawn'),
                        ['--jobs', '1'])
            same(label + ' --resample against the redrawn case files', one, plain,
                 keys=('code', 'console', 'files'))

            order_seed = 77
            p1 = run(merovant, data, answers, os.path.join(work, label, 'p1'),
                     ['--jobs', '1', '--permute-order', str(order_seed)])
            p4 = run(merovant, data, answers, os.path.join(work, label, 'p4'),
                     ['--jobs', '4', '--permute-order', str(order_seed)])
            check(p1['code'] == 0, label + ': the reordered run failed')
            same(label + ' --permute-order at --jobs 1 and 4', p1, p4)
            order = draws.permuted_order(order_seed, 1, answers['m'])
            expected = [(min(order[a], order[b]), max(order[a], order[b]))
                        for a in range(len(order)) for b in range(a + 1, len(order))]
            check(pair_order(p1['results']) == expected,
                  label + ': the reordered run did not take the pairs in the drawn order')
            check(sorted(pair_order(p1['results'])) == pair_order(base['results']),
                  label + ': the reordered run examined other pairs')
            # A key in a reordered run: no first variable takes up the rest.
            # (The key reaches the pipe while the run starts: the pair it
            # ends before depends on timing.)
            keyed = subprocess.run(
                [merovant, '--data-dir', data, '--out-dir', os.path.join(work, label, 'p1', 'out'),
                 '--list', 'd:VARS.TXT', '--variables', str(answers['m']), '--sample-size',
                 str(answers['n']), '--first', '1', '--permute-order', str(order_seed)],
                input=b'x\n', capture_output=True)
            said = keyed.stderr.decode()
            stopped = re.search(r'before pair \((\d+), (\d+)\)', said)
            check(stopped is not None and
                  (int(stopped.group(1)), int(stopped.group(2))) in expected and said.endswith(
                'merovant: the pairs were taken in a drawn order (--permute-order); run again to '
                'examine the others\n'),
                  label + ': a key in a reordered run says: ' + said)
    finally:
        shutil.rmtree(work)
    for failure in failures:
        print('resample_runs.py: ' + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
