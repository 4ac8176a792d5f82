#!/usr/bin/env python3
"""Writes the data and the PSPP syntax that make the test survey: six
questions answered by 500 respondents, with value labels, a user-missing
"weiss nicht" code and a few answers left out, all driven by one latent
attitude so that pairs have structure.

    make_survey.py DIR     -> DIR/survey.txt, DIR/make_survey.sps
"""
import random
import sys

CASES = 500


def answer(rng, latent, cuts):
    x = latent + rng.gauss(0.0, 0.45)
    return 1 + sum(1 for c in cuts if x > c)


def main():
    out = sys.argv[1]
    rng = random.Random(6)
    rows = []
    for _ in range(CASES):
        z = rng.gauss(0.0, 1.0)
        row = []
        for k in range(4):
            v = answer(rng, z if k % 2 == 0 else -z, (-1.2, -0.4, 0.4, 1.2))
            if rng.random() < 0.03:
                v = 9
            row.append(str(v))
        v = answer(rng, z, (-0.6, 0.0, 0.6)) * 10
        row.append("99" if rng.random() < 0.04 else str(v))
        v = answer(rng, z, (-0.5, 0.5))
        row.append("." if rng.random() < 0.02 else str(v))
        rows.append(" ".join(row))
    with open(f"{out}/survey.txt", "w") as f:
        f.write("\n".join(rows) + "\n")
    agree = ("1 'stimme zu' 2 'stimme eher zu' 3 'teils, teils' 4 'lehne eher ab' "
             "5 'lehne ab' 9 'weiß nicht'")
    with open(f"{out}/make_survey.sps", "w", encoding="utf-8") as f:
        f.write(f"""DATA LIST LIST FILE='{out}/survey.txt' /vertrauen regierung zufrieden_leben
    angst_zukunft einkommen gesundheit.
VARIABLE LABELS vertrauen 'Vertrauen in die Politik'
  /regierung 'Die Regierung tut genug'
  /zufrieden_leben 'Zufriedenheit mit dem Leben'
  /angst_zukunft 'Angst vor der Zukunft'
  /einkommen 'Einkommensgruppe'
  /gesundheit 'Gesundheit'.
VALUE LABELS vertrauen regierung zufrieden_leben angst_zukunft {agree}
  /einkommen 10 'niedrig' 20 'mittel' 30 'gehoben' 40 'hoch' 99 'keine Angabe'
  /gesundheit 1 'gut' 2 'mittel' 3 'schlecht'.
MISSING VALUES vertrauen regierung zufrieden_leben angst_zukunft (9) /einkommen (99).
SAVE OUTFILE='{out}/survey.sav'.
""")


main()
