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
