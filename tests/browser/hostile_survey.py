"""A generated survey whose labels try to break out of the report page.

The cases come from the benchmark's survey generator; the remarks of the
variable list are replaced by texts that would be markup, entities, quotes
or code page 437 letters if the page did not escape them.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "..", "bench", "make_survey.py")

# No commas and no leading quote: the variable list separates items by
# commas and reads a leading quote as the start of a quoted item.
HOSTILE_REMARKS = [
    b"<script>alert(1)</script>",
    b"x\"><img src=x onerror=alert(2)>",
    b"Gr\x94\xe1e & Gewicht",
    b"</pre></section><h1>not a heading</h1>",
    b"&amp; &lt;b&gt; stays as typed",
    b"a' onmouseover='alert(3)",
    b"<!-- not a comment -->",
]


def write_survey(directory, m, cases=600, seed=7):
    subprocess.run([sys.executable, GENERATOR, directory, "-m", str(m), "-n", str(cases),
                    "--seed", str(seed)], check=True, stdout=subprocess.DEVNULL)
    path = os.path.join(directory, "VARS.TXT")
    records = open(path, "rb").read().split(b"\r\n")
    rewritten = []
    for k, record in enumerate(r for r in records if r):
        items = record.split(b",")
        items[5] = HOSTILE_REMARKS[k % len(HOSTILE_REMARKS)]
        rewritten.append(b",".join(items))
    with open(path, "wb") as f:
        f.write(b"\r\n".join(rewritten) + b"\r\n")


# Value labels of every length, in German and English, some trying markup.
VALUE_LABELS = [
    "stimme \u00fcberhaupt nicht zu / strongly disagree",
    "eher nicht",
    "teils, teils \u2013 neither agree nor disagree, it depends on the question",
    "</text><script>alert(4)</script>",
    "stimme eher zu",
    "stimme voll und ganz zu, ohne jede Einschr\u00e4nkung und Ausnahme (agree completely)",
    "wei\u00df nicht / don't know",
    "keine Angabe",
    "x\" onmouseover=\"alert(5)",
    "Gr\u00f6\u00dfe & Gewicht <b>",
]

ORIGINAL_NAMES = ["vertrauen_in_die_bundesregierung_w1", "q%02d", "zufriedenheit_demokratie", "q%02d",
                  "q%02d_<b>"]


def write_codebook(directory):
    """CODEBOOK.csv beside the survey, as merovant-import writes one: the
    original names (some long), variable labels made of the hostile remark
    and a long text, and a value label for every code present."""
    import csv
    records = [r for r in open(os.path.join(directory, "VARS.TXT"), "rb").read().split(b"\r\n")
               if r]
    rows = [["name", "original_name", "label", "status", "reason", "code", "value",
             "value_label", "cases"]]
    for k, record in enumerate(records):
        items = record.split(b",")
        name = items[0].decode()
        start, width = int(items[1]), int(items[2])
        remark = items[5].decode("cp437")
        counts = {}
        with open(os.path.join(directory, "KARTE" + name), "rb") as cases:
            for line in cases.read().split(b"\r\n"):
                code = line[start - 1:start - 1 + width].strip()
                if code:
                    counts[int(code)] = counts.get(int(code), 0) + 1
        pattern = ORIGINAL_NAMES[k % len(ORIGINAL_NAMES)]
        original = pattern % (k + 1) if "%" in pattern else pattern + "_%d" % (k + 1)
        label = remark + (" \u2013 wie sehr vertrauen Sie den folgenden Einrichtungen? "
                          "How much do you trust the following institutions?" if k % 3 == 0 else "")
        rows.append([name, original, label, "imported", "codes kept", "", "", "",
                     str(sum(counts.values()))])
        for n, code in enumerate(sorted(counts)):
            rows.append([name, original, "", "code", "", str(code), str(code),
                         VALUE_LABELS[(n + k) % len(VALUE_LABELS)], str(counts[code])])
    path = os.path.join(directory, "CODEBOOK.csv")
    with open(path, "w", encoding="utf-8", newline="") as f:
        csv.writer(f, lineterminator="\n").writerows(rows)
    return path
