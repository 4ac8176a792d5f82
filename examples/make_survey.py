#!/usr/bin/env python3
"""Generates the example survey in examples/survey/.

A fictitious survey of 600 respondents on work and leisure: ten variables
driven by two latent attitudes, with "don't know" codes, refusals and empty
answers. Every case file has one line per respondent: a four-digit
respondent number in columns 1-4, then the variable's code in its own
columns. Lines end in CR LF, as the case files of the workbench do.

Deterministic: the same seed always gives the same files.
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import survey_files  # noqa: E402

SEED = 19870423
CASES = 600
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "survey")

rng = random.Random(SEED)
people = [(rng.gauss(0, 1), rng.gauss(0, 1)) for _ in range(CASES)]


ordinal = survey_files.ordinal


def with_noise(x, sd):
    return x + rng.gauss(0, sd)


# name, start column, width, special code text, top code, remark, code(t, u)
# Each code function returns an int code or None for an empty answer.
def v_satisfaction(t, u):          # 1..5, 9 = don't know
    if rng.random() < 0.03:
        return 9
    return ordinal(with_noise(t, 0.45), [-1.2, -0.4, 0.4, 1.2])


def v_hours(t, u):                 # 1..7, 98 refused, 99 don't know
    r = rng.random()
    if r < 0.02:
        return 98
    if r < 0.04:
        return 99
    return ordinal(with_noise(t, 0.5), [-1.5, -0.9, -0.3, 0.3, 0.9, 1.5])


def v_income(t, u):                # 100..500 in hundreds, empty when refused
    if rng.random() < 0.05:
        return None
    return 100 * ordinal(with_noise(t, 0.55), [-0.8, -0.2, 0.4, 1.0])


def v_commute(t, u):               # 1..3, weakly related
    return ordinal(with_noise(0.35 * t, 1.0), [-0.5, 0.5])


def v_birthmonth_block(t, u):      # 1..4, unrelated
    return rng.randint(1, 4)


def v_sport(t, u):                 # 1..6 by the second attitude, 99 no answer
    if rng.random() < 0.03:
        return 99
    return ordinal(with_noise(u, 0.45), [-1.3, -0.5, 0.2, 0.8, 1.4])


def v_culture(t, u):               # 1..4 by the second attitude
    return ordinal(with_noise(u, 0.5), [-0.7, 0.0, 0.7])


def v_member(t, u):                # 1 yes, 2 no
    return 1 if with_noise(u, 1.0) > 0 else 2


def v_career(t, u):                # 10..15, empty answers
    if rng.random() < 0.04:
        return None
    return 9 + ordinal(with_noise(t, 0.5), [-1.4, -0.6, 0.0, 0.6, 1.4])


def v_balance(t, u):               # 0..4, both attitudes, 0 = not asked
    if rng.random() < 0.05:
        return 0
    return ordinal(with_noise(0.7 * t + 0.7 * u, 0.6), [-0.8, 0.0, 0.8])


VARIABLES = [
    ("A1", 6, 1, "8", 5, "Zufriedenheit mit der Arbeit", v_satisfaction),
    ("B2", 6, 2, "98", 7, "Wochenarbeitszeit (Klassen)", v_hours),
    ("C3", 8, 3, "999", 500, "Einkommen in Hundert", v_income),
    ("D4", 6, 1, "9", 3, "Arbeitsweg", v_commute),
    ("E5", 6, 1, "9", 4, "Geburtsquartal", v_birthmonth_block),
    ("F6", 7, 2, "98", 6, "Sport pro Woche", v_sport),
    ("G7", 6, 1, "9", 4, "Kulturbesuche", v_culture),
    ("H8", 6, 1, "9", 2, "Vereinsmitglied", v_member),
    ("J9", 6, 2, "99", 15, "Karriereorientierung", v_career),
    ("K0", 6, 1, "", 4, "Work-Life-Balance", v_balance),
]


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, start, width, special, top, remark, code_of in VARIABLES:
        lines = [survey_files.case_line("%04d" % number, start, width, code_of(t, u))
                 for number, (t, u) in enumerate(people, start=1)]
        survey_files.write_case_file(HERE, name, lines)
    survey_files.write_variable_list(
        HERE, [(name, str(start), str(width), special, str(top), '"%s"' % remark)
               for name, start, width, special, top, remark, _ in VARIABLES])
    survey_files.write_answers(HERE, len(VARIABLES), CASES)


if __name__ == "__main__":
    main()
