#!/usr/bin/env python3
"""Writes a survey of pairs of three-category variables whose association is
set by construction, for the tests of retention over replicates.

    make_pair_survey.py DIR --cases N --strengths S1,S2,... [--seed K]

Pair k is variables Ak and Bk (in that order in the list, the pairs one
after the other). Each case has a latent normal value z per pair; Ak's
answer is z's tertile, Bk's the tertile of Sk z + sqrt(1 - Sk^2) e with e a
normal of its own: two ordered answers correlated by Sk, independent of the
other pairs. Sk near 1 on many cases is a structure no resample loses; a
small Sk puts the pair's chi-square sums near their threshold. A strong
first pair lets the later ones meet the scale tests that count value
changes over the run. Deterministic: the same arguments give the same
files.
"""
import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import survey_files  # noqa: E402

# The standard normal's tertiles.
TERTILES = [-0.4307, 0.4307]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('dir')
    parser.add_argument('--cases', type=int, required=True)
    parser.add_argument('--strengths', required=True)
    parser.add_argument('--seed', type=int, default=1)
    args = parser.parse_args()
    strengths = [float(s) for s in args.strengths.split(',')]
    rng = random.Random(args.seed)
    os.makedirs(args.dir, exist_ok=True)
    columns = [([], []) for _ in strengths]
    for k in range(args.cases):
        number = '%05d' % (k + 1)
        for (xs, ys), s in zip(columns, strengths):
            z = rng.gauss(0.0, 1.0)
            w = s * z + math.sqrt(1.0 - s * s) * rng.gauss(0.0, 1.0)
            xs.append(survey_files.case_line(number, 7, 1, survey_files.ordinal(z, TERTILES)))
            ys.append(survey_files.case_line(number, 7, 1, survey_files.ordinal(w, TERTILES)))
    records = []
    for p, (xs, ys) in enumerate(columns, start=1):
        survey_files.write_case_file(args.dir, 'A%d' % p, xs)
        survey_files.write_case_file(args.dir, 'B%d' % p, ys)
        records.append(['A%d' % p, '7', '1', '9', '3', '"Latent tertile %d"' % p])
        records.append(['B%d' % p, '7', '1', '9', '3', '"Noisy tertile %d"' % p])
    survey_files.write_variable_list(args.dir, records)
    survey_files.write_answers(args.dir, len(records), args.cases)


if __name__ == '__main__':
    main()
