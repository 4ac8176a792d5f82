#!/usr/bin/env python3
"""Writes a synthetic survey for the merovant benchmark.

    make_survey.py DIR [-m M] [-n N] [--seed S] [--many-categories]

DIR receives one case file KARTE<name> per variable (one line per case: a
respondent number, blanks, the code right-aligned in the variable's
columns; CR LF), the variable list VARS.TXT (six items per record, CR LF)
and answers.txt, the four console answers (list, M, N, first variable 1).

The survey is meant to look like a real one to the scaling passes:

- widths 1, 2 and 3 in a fixed mix (5:3:2); up to about 12 substantive
  categories per variable, with "don't know"/"refused" codes above the
  top code or at the special code;
- variables load on six latent factors. Seven in ten carry a weak or
  moderate loading and 1 to 6 per cent empty answers (the line ends
  before the code's column); since the expected counts divide by the
  sample size and not by the cases counted, most of their pairs pass the
  first chi-square tests. Three in ten load strongly on one of three
  factors, are asked of everyone and have symmetric answer
  distributions: their pairs run through all six passes, and some are
  retained by the correlation check;
- some variables number their categories out of order (nominal codes),
  so the ordering step has real work to do.

--many-categories makes every width-3 variable a fine-grained one (100 to
150 present codes, e.g. an income in units), the case where the ordering
step dominates.

Deterministic: the same arguments always give the same files.
"""
import argparse
import bisect
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import survey_files  # noqa: E402

FACTORS = 6
# Share of variables that load strongly on their factor; their pairs are
# the ones that should survive all six passes.
STRONG_SHARE = 0.30
STRONG_FACTORS = 3


# Two-character names beyond the 936 of letters and digits take these too:
# none has a meaning in a variable list record or a file name.
EXTRA_NAME_CHARACTERS = "_@#$%&+=~"


def variable_name(k):
    """Two-character names A0..Z9, then AA..ZZ, then every other pair of
    letters, digits and EXTRA_NAME_CHARACTERS: the summary lines keep their
    fixed layout only for names of one or two characters."""
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    if k < 260:
        return letters[k // 10] + str(k % 10)
    k -= 260
    if k < 26 * 26:
        return letters[k // 26] + letters[k % 26]
    k -= 26 * 26
    alphabet = letters + "0123456789" + EXTRA_NAME_CHARACTERS
    for first in alphabet:
        for second in alphabet:
            if first in letters and second in letters + "0123456789":
                continue  # one of the names above
            if k == 0:
                return first + second
            k -= 1
    raise SystemExit("make_survey.py: at most %d variables" % (936 + len(alphabet) ** 2 - 26 * 36))


class Variable:
    pass


def plan_variables(rng, m, many_categories):
    # Width mix of a typical questionnaire: mostly one-digit items, some
    # two-digit scales, a fifth three-digit codes.
    widths = [1] * 5 + [2] * 3 + [3] * 2
    plan = []
    for k in range(m):
        v = Variable()
        v.name = variable_name(k)
        v.width = widths[k % len(widths)]
        if rng.random() < STRONG_SHARE:
            # Strong items gather on a few factors, asked of everyone.
            v.factor = rng.randrange(STRONG_FACTORS)
            v.loading = rng.uniform(0.85, 0.95)
            v.empty_share = 0.0
        else:
            v.factor = rng.randrange(FACTORS)
            v.loading = rng.uniform(0.15, 0.5)
            v.empty_share = rng.uniform(0.01, 0.06)
        # Columns 1-6 hold the respondent number; codes start a little
        # further on, at varying places.
        v.start = 8 + rng.randrange(4)
        v.special_share = rng.uniform(0.0, 0.04)
        if v.width == 1:
            cats = rng.randint(2, 8)
            v.codes = list(range(1, cats + 1))
            v.special_text, v.special_codes = rng.choice([("9", [9]), ("0", [0, 9]), ("", [9])])
        elif v.width == 2:
            cats = rng.randint(4, 12)
            first = rng.choice([1, 10])
            v.codes = list(range(first, first + cats))
            v.special_text, v.special_codes = rng.choice([("98", [98, 99]), ("99", [99]),
                                                          ("0", [0, 98])])
        elif many_categories:
            cats = rng.randint(100, 150)
            first = rng.choice([100, 200])
            v.codes = list(range(first, first + cats))
            v.special_text, v.special_codes = ("999", [998, 999])
        else:
            cats = rng.randint(5, 12)
            step = rng.choice([1, 10, 50])
            v.codes = [100 + step * c for c in range(cats)]
            v.special_text, v.special_codes = rng.choice([("999", [999]),
                                                          ("998", [998, 999])])
        v.top = max(v.codes)
        if rng.random() < 0.25:
            rng.shuffle(v.codes)  # nominal: code order says nothing
        # Cut points of the latent value into len(codes) classes of
        # unequal size, as real answer distributions are.
        half = [rng.uniform(0.5, 1.5) for _ in range((len(v.codes) + 1) // 2)]
        if v.loading > 0.8:
            # Symmetric answer distributions give the balanced three-step
            # scales that survive the later passes.
            probs = half + half[:len(v.codes) // 2][::-1]
        else:
            probs = [rng.uniform(0.5, 1.5) for _ in v.codes]
        total = sum(probs)
        cum, acc = [], 0.0
        for p in probs[:-1]:
            acc += p / total
            cum.append(acc)
        v.cuts = [inverse_normal(c) for c in cum]
        plan.append(v)
    return plan


def inverse_normal(p):
    """Quantile of the standard normal distribution (bisection is plenty
    for a generator)."""
    lo, hi = -8.0, 8.0
    for _ in range(60):
        mid = (lo + hi) / 2
        if 0.5 * (1 + math.erf(mid / math.sqrt(2))) < p:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def main():
    ap = argparse.ArgumentParser(description="Write a synthetic merovant survey.")
    ap.add_argument("dir")
    ap.add_argument("-m", type=int, default=100, help="number of variables")
    ap.add_argument("-n", type=int, default=20000, help="number of cases")
    ap.add_argument("--seed", type=int, default=20240611)
    ap.add_argument("--many-categories", action="store_true",
                    help="width-3 variables with 100 to 150 present codes")
    args = ap.parse_args()
    if args.n > 999999:
        raise SystemExit("make_survey.py: at most 999999 cases")

    rng = random.Random(args.seed)
    plan = plan_variables(rng, args.m, args.many_categories)
    os.makedirs(args.dir, exist_ok=True)

    # One set of latent factors per respondent, shared by all variables.
    factors = [[rng.gauss(0.0, 1.0) for _ in range(FACTORS)] for _ in range(args.n)]
    ids = ["%06d" % (c + 1) for c in range(args.n)]

    for v in plan:
        rv = random.Random(rng.getrandbits(64))
        gauss, uniform = rv.gauss, rv.random
        loading = v.loading
        noise = (1.0 - loading * loading) ** 0.5
        lines = []
        for c in range(args.n):
            u = uniform()
            if u < v.empty_share:
                code = None
            elif u < v.empty_share + v.special_share:
                code = v.special_codes[int(uniform() * len(v.special_codes))]
            else:
                latent = loading * factors[c][v.factor] + noise * gauss(0.0, 1.0)
                code = v.codes[bisect.bisect(v.cuts, latent)]
            lines.append(survey_files.case_line(ids[c], v.start, v.width, code))
        survey_files.write_case_file(args.dir, v.name, lines)

    survey_files.write_variable_list(
        args.dir, [(v.name, str(v.start), str(v.width), v.special_text, str(v.top),
                    "Faktor %d Ladung %.2f" % (v.factor + 1, v.loading)) for v in plan])
    survey_files.write_answers(args.dir, args.m, args.n)


if __name__ == "__main__":
    main()
