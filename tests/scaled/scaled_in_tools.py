#!/usr/bin/env python3
"""scaled.<ext> of merovant-report --data, read back in the real tools.

Makes the syntax test's survey in PSPP (with a text and a date variable
added, which the import leaves out but the scaled file must keep), writes
it as .sav, .zsav, .dta (R haven, one tagged missing value), .sas7bdat (R
haven) and .csv, and
for each imports it, runs merovant and merovant-report --data. Then:

- R haven reads the original and scaled file: every original column is
  identical, values and attributes; every new column equals, case by case,
  with its variable and value labels, what recode.R makes of the original;
  the cross table of each retained pair's two second scales is the
  listing's scatter table;
- PSPP reads scaled.sav: the same cross tables, and the new columns equal
  what recode.sps makes of the original file, case by case;
- a file with other cases or other variables than the codebook's, and a
  Stata file with a long text (strL), are refused with exit 1 and OUTDIR is
  not made.

A missing pspp or Rscript is a failure, never a skip.

    scaled_in_tools.py MEROVANT MEROVANT_IMPORT MEROVANT_REPORT
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "syntax"))
import syntax_in_tools as tools  # noqa: E402

fail = tools.fail
run = tools.run


def make_files(work):
    """survey.sav, survey.zsav, survey.dta and survey.csv of one survey."""
    run([sys.executable, os.path.join(HERE, "..", "syntax", "make_survey.py"), work])
    run(["pspp", "--syntax-encoding=UTF-8", os.path.join(work, "make_survey.sps")])
    sav = os.path.join(work, "survey.sav")
    extra = os.path.join(work, "extra.sps")
    with open(extra, "w", encoding="utf-8") as f:
        f.write(f"""GET FILE='{sav}'.
STRING bemerkung (A14).
COMPUTE bemerkung = CONCAT('Fall; "', LTRIM(STRING($CASENUM, F4.0)), '" ä').
COMPUTE datum = DATE.DMY(1, 1, 2020) + $CASENUM * 86400.
FORMATS datum (DATE11).
VARIABLE LABELS bemerkung 'Bemerkung' /datum 'Datum des Interviews'.
SAVE OUTFILE='{sav}'.
SAVE OUTFILE='{os.path.join(work, "survey.zsav")}' /ZCOMPRESSED.
""")
    run(["pspp", "--syntax-encoding=UTF-8", extra])
    dta = os.path.join(work, "survey.dta")
    csv_path = os.path.join(work, "survey.csv")
    sas = os.path.join(work, "survey.sas7bdat")
    r_script = os.path.join(work, "make_dta.R")
    with open(r_script, "w", encoding="utf-8") as f:
        f.write(f"""library(haven)
d <- read_sav({json.dumps(sav)}, user_na = TRUE)
for (v in names(d)) if (inherits(d[[v]], "haven_labelled_spss")) {{
  d[[v]] <- labelled(as.vector(unclass(d[[v]])), labels = attr(d[[v]], "labels"), label = attr(d[[v]], "label"))
}}
d$gesundheit[is.na(d$gesundheit)] <- tagged_na("a")
attr(d$gesundheit, "labels") <- c(attr(d$gesundheit, "labels"), "nicht gefragt" = tagged_na("a"))
write_dta(d, {json.dumps(dta)}, version = 14)
write_sas(zap_labels(read_sav({json.dumps(sav)}, user_na = TRUE), user_na = TRUE), {json.dumps(sas)})
""")
    run(["Rscript", "--vanilla", r_script])
    # The CSV of a German spreadsheet: ";" between fields, CRLF, no answer
    # left empty, a text with the separator and quotes in it.
    rows = [line.split() for line in open(os.path.join(work, "survey.txt"))]
    with open(csv_path, "w", encoding="utf-8", newline="") as f:
        f.write("vertrauen;regierung;zufrieden_leben;angst_zukunft;einkommen;gesundheit;bemerkung\r\n")
        for k, row in enumerate(rows, 1):
            cells = ["" if v == "." else v for v in row]
            f.write(";".join(cells) + f';"Fall; ""{k}"" ä"\r\n')
    return {"sav": sav, "zsav": os.path.join(work, "survey.zsav"), "dta": dta, "csv": csv_path,
            "sas7bdat": sas}


R_READ = {
    "sav": "haven::read_sav({path}, user_na = TRUE)",
    "zsav": "haven::read_sav({path}, user_na = TRUE)",
    "dta": "haven::read_dta({path})",
    "sas7bdat": "haven::read_sas({path})",
    "csv": "read.csv2({path}, na.strings = c('', 'NA'), stringsAsFactors = FALSE, check.names = FALSE)",
}


def r_compare(work, kind, original, scaled, report_dir, pairs):
    """Original columns identical, new columns as recode.R makes them, cross
    tables printed one line per pair."""
    read = R_READ[kind]
    script = f"""
orig <- {read.format(path=json.dumps(original))}
sc <- {(R_READ['sav'] if kind == 'sas7bdat' else read).format(path=json.dumps(scaled))}
source({json.dumps(os.path.join(report_dir, "recode.R"))}, encoding = "UTF-8")
rec <- merovant_recode(orig)
stop_if <- function(bad, ...) if (bad) {{ cat("MISMATCH:", ..., "\\n"); quit(status = 1) }}
stop_if(!identical(names(sc), names(rec)), "names", names(sc), "against", names(rec))
stop_if(nrow(sc) != nrow(orig), "cases", nrow(sc), nrow(orig))
for (v in names(orig)) {{
  a <- orig[[v]]; b <- sc[[v]]
  # CSV and SAS files have other attributes than the .csv and .sav written
  # from them: their values are compared.
  if ({'TRUE' if kind in ('csv', 'sas7bdat') else 'FALSE'}) {{ a <- as.vector(a); b <- as.vector(b) }}
  stop_if(!identical(a, b), "original column", v)
}}
plain <- function(x) as.numeric(unclass(zap_attrs(x)))
zap_attrs <- function(x) {{ attributes(x) <- NULL; x }}
for (v in setdiff(names(rec), names(orig))) {{
  stop_if(!identical(plain(sc[[v]]), plain(rec[[v]])), "new column", v, "case by case")
  if ({'FALSE' if kind == 'csv' else 'TRUE'}) {{
    stop_if(!identical(attr(sc[[v]], "label"), attr(rec[[v]], "label")), "variable label of", v)
    stop_if(!identical(as.numeric(attr(sc[[v]], "labels")), as.numeric(attr(rec[[v]], "labels"))) ||
            !identical(names(attr(sc[[v]], "labels")), names(attr(rec[[v]], "labels"))),
            "value labels of", v)
  }}
}}
"""
    for p in pairs:
        script += (f"t <- table(factor(plain(sc[[{json.dumps(p['j2'])}]]), levels = 0:2), "
                   f"factor(plain(sc[[{json.dumps(p['i2'])}]]), levels = 0:2))\n"
                   "cat(as.vector(t(t)), '\\n')\n")
    path = os.path.join(work, f"compare-{kind}.R")
    open(path, "w", encoding="utf-8").write(script)
    lines = run(["Rscript", "--vanilla", path]).strip().splitlines()
    if len(lines) != len(pairs):
        fail(f"R ({kind}) printed {len(lines)} lines for {len(pairs)} pairs:\n" + "\n".join(lines))
    for p, line in zip(pairs, lines):
        numbers = [int(x) for x in line.split()]
        counts = [numbers[3 * r:3 * r + 3] for r in range(3)]
        if counts != p["scatter"]:
            fail(f"R ({kind}), pair {p['number']}: cross table {counts}, scatter {p['scatter']}")
        print(f"ok R {kind} pair {p['number']}: scatter {counts}")


def pspp_compare(work, original, scaled, report_dir, pairs):
    """PSPP reads scaled.sav: the cross tables, and its new columns against
    recode.sps run on the original file, compared in R case by case."""
    empty = os.path.join(work, "empty.sps")
    open(empty, "w").close()
    saved_checked = tools.checked
    tools.pspp_check(work, [f"GET FILE='{scaled}'."], empty, pairs, "scaled")
    if tools.checked != saved_checked + len(pairs):
        fail("PSPP compared fewer pairs than retained")
    recoded = os.path.join(work, "pspp-recoded.sav")
    script = os.path.join(work, "pspp-recode.sps")
    open(script, "w", encoding="utf-8").write(
        f"GET FILE='{original}'.\nINCLUDE FILE='{os.path.join(report_dir, 'recode.sps')}' ENCODING='UTF-8'.\n"
        f"SAVE OUTFILE='{recoded}'.\n")
    run(["pspp", script])
    check = os.path.join(work, "pspp-compare.R")
    open(check, "w", encoding="utf-8").write(f"""
a <- haven::read_sav({json.dumps(recoded)}, user_na = TRUE)
b <- haven::read_sav({json.dumps(scaled)}, user_na = TRUE)
if (!identical(names(a), names(b))) {{ cat("MISMATCH names\\n"); quit(status = 1) }}
for (v in names(a)) if (!isTRUE(all.equal(as.vector(unclass(a[[v]])), as.vector(unclass(b[[v]]))))) {{
  cat("MISMATCH", v, "\\n"); quit(status = 1) }}
cat("same\\n")
""")
    if run(["Rscript", "--vanilla", check]).strip() != "same":
        fail("PSPP's recode.sps and scaled.sav differ")
    print("ok PSPP: scaled.sav equals recode.sps on the original, case by case")


def refuse(work, reporter, results, codebook, path, why):
    out = os.path.join(work, "refused")
    result = subprocess.run([reporter, results, out, "--codebook", codebook, "--data", path],
                            capture_output=True)
    message = result.stderr.decode(errors="replace")
    if result.returncode != 1 or why not in message or os.path.exists(out):
        fail(f"{path} ({why}): exit {result.returncode}, {message!r}, "
             f"OUTDIR {'made' if os.path.exists(out) else 'not made'}")
    print(f"ok refused {os.path.basename(path)}: {message.strip()}")


def refusals(work, reporter, results, codebook):
    """Files that are not the codebook's: other cases, another variable."""
    sav = os.path.join(work, "survey.sav")
    fewer = os.path.join(work, "fewer.sav")
    renamed = os.path.join(work, "renamed.sav")
    script = os.path.join(work, "others.sps")
    open(script, "w").write(
        f"GET FILE='{sav}'.\nN OF CASES 499.\nSAVE OUTFILE='{fewer}'.\n"
        f"GET FILE='{sav}'.\nRENAME VARIABLES (gesundheit = gesund).\nSAVE OUTFILE='{renamed}'.\n")
    run(["pspp", script])
    for path, why in ((fewer, "499 cases"), (renamed, "no variable gesundheit")):
        refuse(work, reporter, results, codebook, path, why)


def refuse_long_texts(work, reporter, results, codebook, dta):
    """A Stata file with a long text (strL), which the writer cannot write."""
    long_dta = os.path.join(work, "long.dta")
    run(["Rscript", "--vanilla", "-e",
         f"d <- haven::read_dta({json.dumps(dta)}); d$bemerkung[1] <- strrep('x', 3000); "
         f"haven::write_dta(d, {json.dumps(long_dta)}, version = 14)"])
    refuse(work, reporter, results, codebook, long_dta, "long texts (strL)")


def dta_release(path):
    head = open(path, "rb").read(64)
    start = head.find(b"<release>")
    return head[start + 9:start + 12] if start >= 0 else head[:1]


def main():
    merovant, importer, reporter = sys.argv[1:4]
    tools.require_tools()
    with tools.work_directory("scaled-in-tools-") as work:
        files = make_files(work)
        for kind, original in files.items():
            imp = os.path.join(work, "imp-" + kind)
            run([importer, original, imp])
            out = os.path.join(work, "out-" + kind)
            results = tools.run_merovant(merovant, imp, out, os.path.join(work, kind + ".jsonl"))
            report_dir = os.path.join(work, "report-" + kind)
            codebook = os.path.join(imp, "CODEBOOK.csv")
            run([reporter, results, report_dir, "--codebook", codebook, "--data", original])
            pairs = tools.retained_pairs(report_dir, results, out)
            if not pairs:
                fail(f"{kind}: no retained pair")
            extension = {"sav": "sav", "zsav": "sav", "dta": "dta", "csv": "csv",
                         "sas7bdat": "sav"}[kind]
            scaled = os.path.join(report_dir, "scaled." + extension)
            if sorted(os.listdir(report_dir)) != sorted(
                    ["pairs.csv", "scales.csv", "recode.sps", "recode.R", "recode.do", "report.html",
                     "scaled." + extension]):
                fail(f"{kind}: OUTDIR holds {sorted(os.listdir(report_dir))}")
            r_compare(work, kind, original, scaled, report_dir, pairs)
            if kind in ("sav", "zsav"):
                pspp_compare(work, original, scaled, report_dir, pairs)
            if kind == "dta" and dta_release(scaled) != dta_release(original):
                fail(f"scaled.dta is release {dta_release(scaled)}, the input {dta_release(original)}")
            if kind == "sav":
                refusals(work, reporter, results, codebook)
            if kind == "dta":
                refuse_long_texts(work, reporter, results, codebook, original)
    print("all passed")


if __name__ == "__main__":
    main()
