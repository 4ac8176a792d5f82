#!/usr/bin/env python3
"""Writes the survey that bench/import_bench.sh imports: a CSV file of
100 variables and 100,000 cases (default), with a header row.

The variables are of the kinds a real survey has: 60 five-point items with
empty answers, 15 string items (some quoted, some with commas), 10
three-digit codes, 10 fractional scores and 5 continuous measures (these
have too many values: skipped, or cut into bands with --bands).
Deterministic: the same arguments always give the same file.
"""
import random
import sys

SEED = 4711


def main():
    path = sys.argv[1]
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rng = random.Random(SEED)
    names = ([f"item{k:02d}" for k in range(60)] + [f"text{k:02d}" for k in range(15)] +
             [f"code{k:02d}" for k in range(10)] + [f"score{k:02d}" for k in range(10)] +
             [f"measure{k}" for k in range(5)])
    words = ["ja", "nein", "\"weiss, nicht\"", "vielleicht", "\"sehr \"\"gern\"\"\""]
    with open(path, "w", newline="") as out:
        out.write(",".join(names) + "\r\n")
        for _ in range(cases):
            latent = rng.random()
            row = []
            for _ in range(60):
                if rng.random() < 0.03:
                    row.append("")
                else:
                    row.append(str(min(5, 1 + int(5 * (0.7 * latent + 0.3 * rng.random())))))
            for _ in range(15):
                row.append(words[int(rng.random() * len(words))])
            for _ in range(10):
                row.append(str(100 * (1 + int(7 * rng.random()))))
            for _ in range(10):
                row.append(str(0.5 * int(12 * latent + 4 * rng.random())))
            for _ in range(5):
                row.append(f"{latent * 1000 + rng.gauss(0, 50):.3f}")
            out.write(",".join(row) + "\r\n")


if __name__ == "__main__":
    main()
