#!/usr/bin/env python3
"""Generates a larger survey for trying the results file and the report.

   make_larger_survey.py OUTDIR [CASES]

Twelve questions on one attitude, answered by 1500 respondents (by
default): four-point and five-point items with "don't know" codes, a few
empty answers in Q9, remarks in code page 437 (umlauts). Writes the case files,
VARS.TXT and answers.txt into OUTDIR. Deterministic.
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import survey_files  # noqa: E402

SEED = 8


# name, width, special code, top code, remark, noise, cut points, don't-know code
ITEMS = [
    ("Q1", 1, "9", 4, "Vertrauen in die Regierung", 0.45, [-0.8, 0.0, 0.8], 9),
    ("Q2", 1, "9", 4, "Vertrauen in das Parlament", 0.50, [-0.9, 0.0, 0.7], 9),
    ("Q3", 1, "9", 5, "Zufriedenheit mit der Demokratie", 0.55, [-1.2, -0.4, 0.4, 1.2], 9),
    ("Q4", 1, "8", 4, "Politiker k\x81mmern sich", 0.60, [-0.6, 0.1, 0.9], 8),
    ("Q5", 2, "99", 5, "Wahlbeteiligung wichtig", 0.50, [-1.0, -0.3, 0.5, 1.1], 99),
    ("Q6", 1, "9", 4, "Gerichte sind unabh\x84ngig", 0.65, [-0.7, 0.0, 0.7], 9),
    ("Q7", 1, "9", 3, "Medien berichten fair", 0.55, [-0.5, 0.5], 9),
    ("Q8", 1, "9", 4, "Polizei vertrauensw\x81rdig", 0.70, [-0.9, -0.1, 0.8], 9),
    ("Q9", 2, "98", 5, "Zukunft optimistisch", 0.60, [-1.1, -0.3, 0.3, 1.0], 98),
    ("R1", 1, "9", 4, "Interesse an Politik", 0.75, [-0.8, 0.0, 0.8], 9),
    ("R2", 1, "9", 4, "Gespr\x84che \x81ber Politik", 0.50, [-0.6, 0.2, 0.9], 9),
    ("R3", 1, "9", 4, "Gef\x81hl, Einfluss zu haben", 0.45, [-0.7, 0.1, 0.8], 9),
]


def main():
    out = sys.argv[1]
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 1500
    rng = random.Random(SEED)
    people = [rng.gauss(0, 1) for _ in range(cases)]
    os.makedirs(out, exist_ok=True)
    start = 6
    for name, width, special, top, remark, noise, cuts, dont_know in ITEMS:
        lines = []
        for number, t in enumerate(people, start=1):
            r = rng.random()
            # Only Q9 has empty answers: a pair counts all cases or its
            # correlations cannot agree.
            if name == "Q9" and r < 0.01:
                code = None
            elif r < 0.03:
                code = dont_know
            else:
                code = survey_files.ordinal(t + rng.gauss(0, noise), cuts)
            lines.append(survey_files.case_line("%04d" % number, start, width, code))
        survey_files.write_case_file(out, name, lines)
    # The remarks are code page 437 bytes, so the list is written as bytes.
    survey_files.write_lines(
        os.path.join(out, "VARS.TXT"),
        [('%s,%d,%d,%s,%d,"%s"' % (name, start, width, special, top, remark)).encode("latin-1")
         for name, width, special, top, remark, _, _, _ in ITEMS])
    survey_files.write_answers(out, len(ITEMS), cases)


if __name__ == "__main__":
    main()
