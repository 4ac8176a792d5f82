#!/usr/bin/env python3
"""The syntax of merovant-report, run in the real tools.

Makes a survey .sav with value labels and user-missing values in PSPP,
imports it with merovant-import, runs merovant --results and
merovant-report --codebook, then runs recode.sps in PSPP and recode.R in R
on the ORIGINAL .sav. For every retained pair the cross table of the two
second scales must equal the scatter table of the pair's listing, and their
correlation must print as the listing's r34 (when every case is counted).
The same is then done without a codebook, on the case-file codes, and on
the example survey's case files.

A missing pspp or Rscript is a failure, never a skip.

    syntax_in_tools.py MEROVANT MEROVANT_IMPORT MEROVANT_REPORT
"""
import contextlib
import csv
import decimal
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run_result(args, **kwargs):
    """Runs a program to its end; anything but exit 0 fails the test."""
    result = subprocess.run(args, capture_output=True, **kwargs)
    if result.returncode != 0:
        fail(f"{' '.join(map(str, args))} exited {result.returncode}:\n"
             f"{result.stdout.decode(errors='replace')}\n{result.stderr.decode(errors='replace')}")
    return result


def run(args, **kwargs):
    return run_result(args, **kwargs).stdout.decode("utf-8", errors="replace")


@contextlib.contextmanager
def work_directory(prefix):
    """A scratch directory, removed afterwards unless KEEP_WORK is set."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        yield work
    finally:
        if os.environ.get("KEEP_WORK"):
            print("work directory kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def field_text(r):
    """A coefficient as the correlation line prints it: sign, point, four
    decimals, the last rounded half away from zero."""
    d = decimal.Decimal(repr(abs(r))).quantize(decimal.Decimal("0.0001"), decimal.ROUND_HALF_UP)
    text = str(d)
    if text.startswith("0"):
        text = text[1:]
    return ("-" if r < 0 else "+") + text


def listing_check(path):
    """The scatter table and r34 text at the end of a pair listing."""
    lines = open(path, "rb").read().decode("cp437").split("\r\n")
    while lines and lines[-1] == "":
        lines.pop()
    corr = lines[-1]
    if not corr.startswith("r12, scatter r34, r56 "):
        fail(f"{path}: no correlation line at its end")
    fields = corr[len("r12, scatter r34, r56 "):]
    r34 = fields[6:12]
    scatter = [[int(row[k:k + 5]) for k in range(0, 15, 5)] for row in lines[-4:-1]]
    return scatter, r34


def case_code(line, start, width):
    """A variable's code in a case line as merovant reads it: the text from
    the start column, a number at its start (0 without one), None when the
    line ends before the column."""
    text = line[start - 1:start - 1 + width]
    if text == "":
        return None
    digits = text.lstrip(" ")
    sign = ""
    if digits[:1] in "+-" and digits[:1]:
        sign, digits = digits[0], digits[1:]
    number = ""
    for c in digits:
        if not c.isdigit():
            break
        number += c
    return int(sign + number) if number else 0


def write_case_codes(data_dir, path):
    """One line per case with every variable's code ('.' for none), from a
    variable list of one record per line and its case files; returns the
    names."""
    variables = []
    for record in open(os.path.join(data_dir, "VARS.TXT"), encoding="cp437"):
        if record.strip():
            name, start, width = record.split(",")[:3]
            variables.append((name, int(start), int(width)))
    columns = []
    for name, start, width in variables:
        lines = open(os.path.join(data_dir, "KARTE" + name), "rb").read().decode("cp437").split("\r\n")
        columns.append([case_code(line, start, width) for line in lines[:-1]])
    with open(path, "w") as f:
        for k in range(len(columns[0])):
            f.write(" ".join("." if c[k] is None else str(c[k]) for c in columns) + "\n")
    return [name for name, _, _ in variables]


def retained_pairs(report_dir, results, out_dir):
    """Per retained pair: its listing's scatter and r34 and the names of the
    two second-scale variables (j's, i's)."""
    sample_size = None
    listings = {}
    for line in open(results, encoding="utf-8"):
        record = json.loads(line)
        if record["record"] == "run":
            sample_size = int(record["answers"]["sample_size"])
        if record["record"] == "pair" and record["decision"] == "retained":
            listings[(record["name_i"], record["name_j"])] = record["listing"]
    seconds = {}
    labels = {}  # new second-scale variable -> {value: its value label}
    for row in csv.DictReader(open(os.path.join(report_dir, "scales.csv"), encoding="utf-8")):
        key = (row["pair"], row["name_i"], row["name_j"])
        seconds.setdefault(key, {})[row["variable"]] = row["new_second"]
        if row["second"] and "value" in row:
            caption = row["value"] + (": " + row["value_label"] if row["value_label"] else "")
            steps = labels.setdefault(row["new_second"], {})
            steps[row["second"]] = steps[row["second"]] + ", " + caption if row["second"] in steps else caption
    pairs = []
    for (number, name_i, name_j), names in sorted(seconds.items(), key=lambda x: int(x[0][0])):
        scatter, r34 = listing_check(os.path.join(out_dir, listings[(name_i, name_j)]))
        pairs.append({"number": number, "j2": names[name_j], "i2": names[name_i],
                      "labels": labels.get(names[name_j]),
                      "scatter": scatter, "r34": r34,
                      "all_counted": sum(map(sum, scatter)) == sample_size,
                      "title": f"{name_i} x {name_j}"})
    if len(pairs) != len(listings):
        fail(f"scales.csv has {len(pairs)} pairs, the run retained {len(listings)}")
    return pairs


def pspp_check(work, data_commands, syntax, pairs, tag):
    """Runs `syntax` in PSPP after `data_commands`; per pair the CROSSTABS
    counts of j2 BY i2 and the correlation from AGGREGATE sums."""
    # Tables by names and values, not labels, so they can be read back.
    script = data_commands + [f"INCLUDE FILE='{syntax}' ENCODING='UTF-8'.",
                              "SET TNUMBERS=VALUES TVARS=NAMES."]
    for k, p in enumerate(pairs):
        script.append(f"CROSSTABS /TABLES={p['j2']} BY {p['i2']} /CELLS=COUNT.")
        script.append(f"COMPUTE ab{k} = {p['j2']} * {p['i2']}.")
        script.append(f"COMPUTE aa{k} = {p['j2']} ** 2.")
        script.append(f"COMPUTE bb{k} = {p['i2']} ** 2.")
    aggregates = []
    for k, p in enumerate(pairs):
        aggregates += [f"/n{k}=N", f"/sa{k}=SUM({p['j2']})", f"/sb{k}=SUM({p['i2']})",
                       f"/sab{k}=SUM(ab{k})", f"/saa{k}=SUM(aa{k})", f"/sbb{k}=SUM(bb{k})"]
    script.append("COMPUTE whole = 1.")
    script.append("AGGREGATE OUTFILE=* /BREAK=whole " + " ".join(aggregates) + ".")
    for k in range(len(pairs)):
        script.append(f"COMPUTE r{k} = (n{k} * sab{k} - sa{k} * sb{k}) / "
                      f"(SQRT(n{k} * sbb{k} - sb{k} ** 2) * SQRT(n{k} * saa{k} - sa{k} ** 2)).")
    out_r = os.path.join(work, f"pspp-r-{tag}.txt")
    script.append(f"WRITE OUTFILE='{out_r}' /" + " ".join(f"r{k} (F20.16)" for k in range(len(pairs))) + ".")
    script.append("EXECUTE.")
    path = os.path.join(work, f"check-{tag}.sps")
    open(path, "w", encoding="utf-8").write("\n".join(script) + "\n")
    out_csv = os.path.join(work, f"pspp-{tag}.csv")
    run(["pspp", "-O", "format=csv", "-o", out_csv, path])
    text = open(out_csv, encoding="utf-8").read()
    if "error" in text.lower():
        fail(f"PSPP ({tag}) reported an error:\n{text}")
    correlations = [float(x) for x in open(out_r).read().split()]
    for k, p in enumerate(pairs):
        counts = crosstab_from_csv(text, p["j2"], p["i2"])
        compare(f"PSPP ({tag})", p, counts, correlations[k])


def crosstab_from_csv(text, row_var, col_var):
    """The counts of one CROSSTABS table in PSPP's CSV output, 3 x 3 by the
    values 0, 1, 2 (values without cases count 0)."""
    lines = text.splitlines()
    title = f"Table: {row_var} × {col_var}"
    try:
        start = lines.index(title)
    except ValueError:
        fail(f"PSPP printed no table {title}")
    rows = list(csv.reader(lines[start + 1:]))
    columns = [int(float(v)) if v else None for v in rows[1][3:-1]]
    counts = [[0] * 3 for _ in range(3)]
    value = None
    for row in rows[2:]:
        if not row or row[0] == "Total":
            break
        if row[1]:
            value = int(float(row[1]))
        for col, cell in zip(columns, row[3:3 + len(columns)]):
            counts[value][col] = int(cell)
    return counts


def r_check(work, read_data, syntax, pairs, tag):
    script = [read_data, f"source({json.dumps(syntax)}, encoding = 'UTF-8')",
              "d <- merovant_recode(d)"]
    for p in pairs:
        script.append(f"a <- as.vector(unclass(d[[{json.dumps(p['j2'])}]]))")
        script.append(f"b <- as.vector(unclass(d[[{json.dumps(p['i2'])}]]))")
        script.append("t <- table(factor(a, levels = 0:2), factor(b, levels = 0:2))")
        script.append("cat(as.vector(t(t)), sprintf('%.17g', cor(a, b, use = 'complete.obs')), '\\n')")
        script.append(f"l <- attr(d[[{json.dumps(p['j2'])}]], 'labels')")
        script.append("cat(paste0(l, '=', names(l), collapse = '\\t'), '\\n', sep = '')")
    path = os.path.join(work, f"check-{tag}.R")
    open(path, "w", encoding="utf-8").write("\n".join(script) + "\n")
    lines = run(["Rscript", "--vanilla", path]).strip().splitlines()
    if len(lines) != 2 * len(pairs):
        fail(f"R ({tag}) printed {len(lines)} lines for {len(pairs)} pairs:\n" + "\n".join(lines))
    for k, p in enumerate(pairs):
        numbers = lines[2 * k].split()
        counts = [[int(numbers[3 * r + c]) for c in range(3)] for r in range(3)]
        compare(f"R ({tag})", p, counts, float(numbers[9]))
        # The value labels name the original categories of each step.
        if p["labels"]:
            got = dict(item.split("=", 1) for item in lines[2 * k + 1].split("\t"))
            if got != p["labels"]:
                fail(f"R ({tag}), pair {p['number']}: value labels of {p['j2']} are {got}, "
                     f"scales.csv gives {p['labels']}")


checked = 0


def compare(tool, pair, counts, r):
    global checked
    where = f"{tool}, pair {pair['number']} ({pair['title']}: {pair['j2']} by {pair['i2']})"
    if counts != pair["scatter"]:
        fail(f"{where}: cross table {counts}, the listing's scatter table {pair['scatter']}")
    if pair["all_counted"] and field_text(r) != pair["r34"]:
        fail(f"{where}: correlation {r!r} prints as {field_text(r)}, the listing's r34 is {pair['r34']}")
    checked += 1
    print(f"ok {where}: scatter {pair['scatter']}, r34 {pair['r34']}"
          + ("" if pair["all_counted"] else " (not every case counted: r not compared)"))


def require_tools():
    """pspp, Rscript and haven, or the test fails."""
    for tool in ("pspp", "Rscript"):
        if shutil.which(tool) is None:
            fail(f"{tool} is not installed (Debian: pspp, r-base-core, r-cran-haven)")
    run(["Rscript", "--vanilla", "-e", "library(haven)"])


def run_merovant(merovant, data_dir, out, results):
    os.mkdir(out)
    with open(os.path.join(data_dir, "answers.txt"), "rb") as answers:
        run([merovant, "--data-dir", data_dir, "--out-dir", out, "--results", results],
            stdin=answers)
    return results


def codes_check(work, reporter, data_dir, results, out, tag):
    """The syntax of a report without codebook, on a table of the case-file
    codes, in PSPP and in R."""
    report_dir = os.path.join(work, "report-" + tag)
    run([reporter, results, report_dir])
    codes = os.path.join(work, tag + ".txt")
    names = write_case_codes(data_dir, codes)
    pairs = retained_pairs(report_dir, results, out)
    if not pairs:
        fail(f"{tag}: no retained pair")
    pspp_check(work, [f"DATA LIST LIST FILE='{codes}' /{' '.join(names)}."],
               os.path.join(report_dir, "recode.sps"), pairs, tag)
    columns = ", ".join(json.dumps(n) for n in names)
    r_check(work, f"d <- read.table({json.dumps(codes)}, col.names = c({columns}), na.strings = '.')",
            os.path.join(report_dir, "recode.R"), pairs, tag)


def main():
    merovant, importer, reporter = sys.argv[1:4]
    require_tools()
    with work_directory("syntax-in-tools-") as work:
        run([sys.executable, os.path.join(HERE, "make_survey.py"), work])
        run(["pspp", "--syntax-encoding=UTF-8", os.path.join(work, "make_survey.sps")])
        sav = os.path.join(work, "survey.sav")
        imp = os.path.join(work, "imp")
        run([importer, sav, imp])
        out = os.path.join(work, "out")
        results = run_merovant(merovant, imp, out, os.path.join(work, "results.jsonl"))
        with_codebook = os.path.join(work, "report")
        run([reporter, results, with_codebook, "--codebook", os.path.join(imp, "CODEBOOK.csv")])
        pairs = retained_pairs(with_codebook, results, out)
        if not pairs:
            fail("the test survey gave no retained pair")
        if not any(p["all_counted"] for p in pairs):
            fail("no retained pair counts every case: the correlation is never compared")
        pspp_check(work, [f"GET FILE='{sav}'."], os.path.join(with_codebook, "recode.sps"), pairs,
                   "original")
        r_check(work, f"d <- haven::read_sav({json.dumps(sav)}, user_na = TRUE)",
                os.path.join(with_codebook, "recode.R"), pairs, "original")

        # Without a codebook the syntax works on the case-file codes.
        codes_check(work, reporter, imp, results, out, "codes")
        # The example survey, whose case files hold their codes in fixed
        # columns beside a respondent number.
        example = os.path.join(HERE, "..", "..", "examples", "survey")
        out = os.path.join(work, "example-out")
        results = run_merovant(merovant, example, out, os.path.join(work, "example.jsonl"))
        codes_check(work, reporter, example, results, out, "example")
    print(f"{checked} passed, 0 failed")


if __name__ == "__main__":
    main()
