#!/usr/bin/env python3
"""merovant-stability on every core against the same replicates one after
another on one thread.

    bench/stability_bench.py [-b B] [-m M] [-n N] [--jobs J] [--keep DIR]
                             [--build DIR]

Builds merovant and merovant-stability in release mode (build-stability-bench,
or --build), writes a survey with bench/make_survey.py (default M=100
variables, N=20000 cases), then runs the same study of B replicates (default
200, resampled) twice: with --jobs J (default 14) and with --jobs 1. Both
must write the same stability.csv. Reported: the wall time of each, the
speed-up, the peak memory of the whole study (the resident sets of
merovant-stability and every merovant it runs, summed, sampled every 20 ms
from /proc) against its bound, J times the peak of one run plus the
collector's peak, and the study's disk use.

Floors, checked (exit 1 when one is missed): a speed-up of at least 10 with
J = 14, and the parallel study's peak memory within its bound.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def rss_kib(pid):
    try:
        with open('/proc/%d/status' % pid) as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(root):
    """root and every process below it, from /proc's parent links."""
    children = {}
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % name) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(name))
        except OSError:
            continue
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


class Sampler:
    """Peak summed RSS of a process tree, and of its biggest single member
    that is not a merovant run (the collector)."""

    def __init__(self, pid, merovant):
        self.pid, self.merovant = pid, merovant
        self.peak_total = self.peak_runs = self.peak_collector = 0
        self.most_at_once = 0
        self.stop = False
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while not self.stop:
            total = runs = count = 0
            for pid in descendants(self.pid):
                kib = rss_kib(pid)
                total += kib
                try:
                    exe = os.readlink('/proc/%d/exe' % pid)
                except OSError:
                    exe = ''
                if exe == self.merovant:
                    runs += kib
                    count += 1
                elif pid == self.pid:
                    self.peak_collector = max(self.peak_collector, kib)
            self.peak_total = max(self.peak_total, total)
            self.peak_runs = max(self.peak_runs, runs)
            self.most_at_once = max(self.most_at_once, count)
            time.sleep(0.02)

    def finish(self):
        self.stop = True
        self.thread.join()


def study(program, merovant, survey, out, b, m, n, jobs):
    args = [program, survey, out, '--replicates', str(b), '--seed', '2027', '--list',
            'd:VARS.TXT', '--variables', str(m), '--sample-size', str(n), '--jobs', str(jobs)]
    start = time.monotonic()
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    sampler = Sampler(process.pid, merovant)
    _, err = process.communicate()
    seconds = time.monotonic() - start
    sampler.finish()
    if process.returncode != 0:
        sys.exit('merovant-stability --jobs %d failed:\n%s' % (jobs, err.decode()))
    return seconds, sampler


def one_run_peak(merovant, survey, work):
    out = os.path.join(work, 'single')
    os.makedirs(out)
    with open(os.path.join(survey, 'answers.txt'), 'rb') as answers:
        done = subprocess.run(['/usr/bin/time', '-f', '%M', merovant, '--data-dir', survey,
                               '--out-dir', out, '--results', os.path.join(out, 'r.jsonl'),
                               '--jobs', '1'],
                              stdin=answers, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              check=True)
    return int(done.stderr.decode().strip().splitlines()[-1])


def disk_use(path):
    return int(subprocess.run(['du', '-sk', path], capture_output=True, text=True,
                              check=True).stdout.split()[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('-b', type=int, default=200)
    parser.add_argument('-m', type=int, default=100)
    parser.add_argument('-n', type=int, default=20000)
    parser.add_argument('--jobs', type=int, default=14)
    parser.add_argument('--keep')
    parser.add_argument('--build', default=os.path.join(ROOT, 'build-stability-bench'))
    args = parser.parse_args()

    subprocess.run(['cmake', '-S', ROOT, '-B', args.build, '-DCMAKE_BUILD_TYPE=Release'],
                   stdout=subprocess.DEVNULL, check=True)
    subprocess.run(['cmake', '--build', args.build, '-j6', '--target', 'merovant',
                    'merovant-stability'], stdout=subprocess.DEVNULL, check=True)
    program = os.path.join(args.build, 'workbench', 'merovant-stability')
    merovant = os.path.join(args.build, 'workbench', 'merovant')

    work = args.keep or tempfile.mkdtemp(prefix='merovant-stability-bench-')
    os.makedirs(work, exist_ok=True)
    try:
        survey = os.path.join(work, 'survey')
        subprocess.run([sys.executable, os.path.join(HERE, 'make_survey.py'), survey, '-m',
                        str(args.m), '-n', str(args.n)], stdout=subprocess.DEVNULL, check=True)
        single = one_run_peak(merovant, survey, work)
        runs = args.b + 1
        parallel, p = study(program, merovant, survey, os.path.join(work, 'parallel'), args.b,
                            args.m, args.n, args.jobs)
        disk = disk_use(os.path.join(work, 'parallel'))
        shutil.rmtree(os.path.join(work, 'parallel', 'replicates'))
        serial, s = study(program, merovant, survey, os.path.join(work, 'serial'), args.b, args.m,
                          args.n, 1)
        same = subprocess.run(['cmp', os.path.join(work, 'parallel', 'stability.csv'),
                               os.path.join(work, 'serial', 'stability.csv')]).returncode == 0
        speedup = serial / parallel
        bound = args.jobs * single + p.peak_collector
        print('study: B=%d replicates of M=%d N=%d (%d runs), resampled' % (args.b, args.m,
                                                                          args.n, runs))
        print('one run: peak RSS %.1f MiB' % (single / 1024))
        print('--jobs %-3d %7.1f s  peak RSS of the study %7.1f MiB (runs %.1f MiB, at most %d '
              'at once; collector %.1f MiB)' % (args.jobs, parallel, p.peak_total / 1024,
                                                 p.peak_runs / 1024, p.most_at_once,
                                                 p.peak_collector / 1024))
        print('--jobs 1   %7.1f s  peak RSS of the study %7.1f MiB (collector %.1f MiB)'
              % (serial, s.peak_total / 1024, s.peak_collector / 1024))
        print('disk: %.1f GiB for the %d runs' % (disk / 1024 / 1024, runs))
        print('stability.csv the same: %s' % ('yes' if same else 'NO'))
        print('memory bound (jobs x one run + collector): %.1f MiB, peak %.1f MiB: %s'
              % (bound / 1024, p.peak_total / 1024, 'met' if p.peak_total <= bound else 'MISSED'))
        print('speed-up --jobs %d over --jobs 1: %.2f (floor 10): %s'
              % (args.jobs, speedup, 'met' if speedup >= 10 else 'MISSED'))
        return 0 if same and speedup >= 10 and p.peak_total <= bound else 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
