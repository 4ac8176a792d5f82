#!/usr/bin/env python3
"""scaled.sav of merovant-report --data on SPSS files that users really have:
the two of r-cran-foreign (electric.sav: value labels, a user-missing code,
a one-byte text, no long names and no display settings; testdata.sav: long
labels and texts, missing ranges, string missing values) and every .sav of
PSPP's examples, at their installed paths. Each is imported, run through
merovant and merovant-report --data; then

- PSPP (DISPLAY DICTIONARY, SYSFILE INFO) shows every original variable of
  the copy as in the original: position, label, measurement level, role,
  display width, alignment, print and write format, missing values and
  value labels, and the file label, weight and documents (not the
  alignment, which ReadStat does not read: README); PSPP gives no
  warning on the copy;
- R haven reads every original column of the copy identical to the
  original's, values and attributes (display_width is PSPP's, checked
  above: see the README for files without display settings).

Names are compared without case: a file without long names shows its
capitals in lower case in PSPP; labels without the trailing blanks that
ReadStat drops (README). A missing file, pspp or Rscript is
a failure, never a skip.

    real_files.py MEROVANT MEROVANT_IMPORT MEROVANT_REPORT
"""
import csv
import glob
import io
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "syntax"))
import syntax_in_tools as tools  # noqa: E402

fail = tools.fail
run = tools.run_result

FOREIGN = "/usr/lib/R/library/foreign/files"
PSPP_EXAMPLES = "/usr/share/pspp/examples"
# Files whose measurements need bands to give merovant two variables.
NEEDS_BANDS = {"horticulture.sav", "physiology.sav"}


def real_files():
    files = [os.path.join(FOREIGN, "electric.sav"), os.path.join(FOREIGN, "testdata.sav")]
    examples = sorted(glob.glob(os.path.join(PSPP_EXAMPLES, "*.sav")))
    if not examples:
        fail(f"no .sav in {PSPP_EXAMPLES} (Debian package pspp)")
    for path in files:
        if not os.path.isfile(path):
            fail(f"{path} is missing (Debian package r-cran-foreign)")
    return files + examples


def tables(text):
    """PSPP's CSV output as {title: rows}."""
    found, title, rows = {}, None, []
    for block in text.split("\n\n"):
        lines = block.strip("\n").split("\n")
        if lines and lines[0].startswith("Table: "):
            title = lines[0][len("Table: "):]
            # SYSFILE INFO and DISPLAY DICTIONARY both show "Variables":
            # the last one counts.
            found[title] = list(csv.reader(io.StringIO("\n".join(lines[1:]))))
    return found


def pspp_dictionary(work, path, tag):
    script = os.path.join(work, f"dict-{tag}.sps")
    with open(script, "w") as f:
        f.write(f"SYSFILE INFO FILE='{path}'.\nGET FILE='{path}'.\nDISPLAY DICTIONARY.\n")
    out = run(["pspp", "-O", "format=csv", script]).stdout.decode("utf-8", errors="replace")
    warnings = [line for line in out.splitlines() if "warning" in line.lower()]
    return tables(out), warnings


def plain(row, header):
    """A row of the Variables table as compared: the name without case,
    texts without the trailing blanks ReadStat drops from labels, and no
    alignment, which ReadStat does not read (README)."""
    return [cell.rstrip(" ") if column != "Name" else cell.lower()
            for column, cell in zip(header, row) if column != "Alignment"]


def compare_pspp(work, original, scaled, name):
    before, _ = pspp_dictionary(work, original, name + "-orig")
    after, warnings = pspp_dictionary(work, scaled, name + "-copy")
    if warnings:
        fail(f"{name}: PSPP warns on scaled.sav: {warnings}")
    header, variables = before["Variables"][0], before["Variables"][1:]
    if after["Variables"][0] != header or "Alignment" not in header:
        fail(f"{name}: PSPP's Variables tables have the columns {header} and {after['Variables'][0]}")
    copied = after["Variables"][1:len(variables) + 1]
    for old, new in zip(variables, copied):
        if plain(old, header) != plain(new, header):
            fail(f"{name}: PSPP shows {old} in the original, {new} in scaled.sav")
    labels = [[cell.rstrip(" ") for cell in row] for row in before.get("Value Labels", [])]
    labels_after = [[cell.rstrip(" ") for cell in row] for row in after.get("Value Labels", [])]
    if labels_after[:len(labels)] != labels:
        fail(f"{name}: value labels differ in PSPP:\n{labels}\n"
             f"{labels_after[:len(labels)]}")
    info = {row[0]: row[1:] for row in before["File Information"]}
    info_after = {row[0]: row[1:] for row in after["File Information"]}
    for key in ("Label", "Weight", "Documents", "Cases"):
        if info.get(key) != info_after.get(key):
            fail(f"{name}: SYSFILE INFO {key}: {info.get(key)} against {info_after.get(key)}")
    print(f"ok PSPP {name}: {len(variables)} variables and "
          f"{len(labels)} value-label rows as in the original, no warning")


def compare_haven(work, original, scaled, name):
    script = os.path.join(work, f"haven-{name}.R")
    with open(script, "w") as f:
        f.write(f"""
a <- haven::read_sav({json.dumps(original)}, user_na = TRUE)
b <- haven::read_sav({json.dumps(scaled)}, user_na = TRUE)
strip <- function(x) {{ attr(x, "display_width") <- NULL; x }}
if (nrow(a) != nrow(b)) {{ cat("MISMATCH cases", nrow(a), nrow(b), "\\n"); quit(status = 1) }}
if (!identical(names(b)[seq_along(names(a))], names(a))) {{
  cat("MISMATCH names", names(b), "\\n"); quit(status = 1) }}
for (v in names(a)) if (!identical(strip(a[[v]]), strip(b[[v]]))) {{
  cat("MISMATCH", v, "\\n"); str(a[[v]]); str(b[[v]]); quit(status = 1) }}
cat("same", ncol(a), "\\n")
""")
    result = subprocess.run(["Rscript", "--vanilla", script], capture_output=True)
    out = result.stdout.decode(errors="replace")
    if result.returncode != 0 or not out.startswith("same"):
        fail(f"{name}: R haven: {out}{result.stderr.decode(errors='replace')}")
    print(f"ok R haven {name}: {out.split()[1]} columns identical, values and attributes")


def main():
    merovant, importer, reporter = sys.argv[1:4]
    for tool in ("pspp", "Rscript"):
        if shutil.which(tool) is None:
            fail(f"{tool} not found")
    with tools.work_directory("scaled-real-files-") as work:
        for original in real_files():
            name = os.path.basename(original)
            imp = os.path.join(work, "imp-" + name)
            bands = ["--bands", "3"] if name in NEEDS_BANDS else []
            run([importer] + bands + [original, imp])
            out = os.path.join(work, "out-" + name)
            os.mkdir(out)
            results = os.path.join(work, name + ".jsonl")
            with open(os.path.join(imp, "answers.txt"), "rb") as answers:
                run([merovant, "--data-dir", imp, "--out-dir", out, "--results", results],
                    stdin=answers)
            report = os.path.join(work, "report-" + name)
            run([reporter, results, report, "--codebook", os.path.join(imp, "CODEBOOK.csv"),
                 "--data", original])
            scaled = os.path.join(report, "scaled.sav")
            compare_pspp(work, original, scaled, name)
            compare_haven(work, original, scaled, name)
    print("all passed")


if __name__ == "__main__":
    main()
