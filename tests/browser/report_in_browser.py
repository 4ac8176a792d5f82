#!/usr/bin/env python3
"""Renders report.html in headless Chromium and checks it against the
results file it was made from.

    report_in_browser.py --merovant BIN --report BIN (--survey DIR | --generate M)
                         [--screenshot PNG] [--height PX] [--keep DIR]

Runs merovant --results on the survey (the example survey, or one generated
with M variables and hostile labels), runs merovant-report on the results,
opens OUTDIR/report.html at 1280 px width and fails unless

- the page raised no console error or exception and its script ran;
- with scripts off the page holds all of the below just the same;
- the screenshot is not blank;
- the pair map holds exactly one cell per pair record, each in the colour of
  how far that pair got (read back from the cells or, on a large map, from
  the runs of its paths);
- the retained-pairs table has one row per retained pair and there is one
  section per retained pair, in the same order;
- every label of the variable list shows as text, and the page runs no
  script but its own;
- printed, the page comes out on A4 with every retained pair's section on
  a page of its own.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium_driver import Chromium  # noqa: E402
from hostile_survey import write_codebook, write_survey  # noqa: E402
import page_checks  # noqa: E402

# What the page tells the browser, gathered in one evaluation.
DOM_QUERY = r"""
(function(){
  var map = document.querySelector(".pair-map");
  var frame = map.querySelector("rect.map-frame");
  var out = {
    compact: map.classList.contains("compact"),
    frame: [+frame.getAttribute("x"), +frame.getAttribute("y"), +frame.getAttribute("width")],
    cells: [], paths: [],
    retainedRows: Array.prototype.map.call(document.querySelectorAll("tr.retained-row a"),
        function(a){ return a.getAttribute("href"); }),
    sections: Array.prototype.map.call(document.querySelectorAll("section.pair"),
        function(s){ return "#" + s.id; }),
    sortButtons: document.querySelectorAll("table.sortable th button").length,
    scripts: document.scripts.length,
    text: document.body.textContent,
    width: document.documentElement.scrollWidth
  };
  map.querySelectorAll("rect.cell").forEach(function(r){
    out.cells.push([+r.getAttribute("x"), +r.getAttribute("y"), r.getAttribute("class")]);
  });
  map.querySelectorAll("path.cells").forEach(function(p){
    out.paths.push([p.getAttribute("d"), p.getAttribute("class")]);
  });
  return out;
})()
"""

# Points at the cell of pair (i, j) of a large map; the page script must
# name the pair in its hover box.
HOVER = r"""
(function(i, j){
  var map = document.querySelector(".pair-map svg");
  var table = document.querySelector(".pair-hover-table");
  var cell = +table.getAttribute("data-cell");
  var point = map.createSVGPoint();
  point.x = +table.getAttribute("data-left") + (i - 1) * cell + cell / 2;
  point.y = +table.getAttribute("data-top") + (j - 1) * cell + cell / 2;
  var screen = point.matrixTransform(map.getScreenCTM());
  map.dispatchEvent(new MouseEvent("mousemove", {clientX: screen.x, clientY: screen.y,
                                                 bubbles: true}));
  var tip = document.getElementById("pair-tip");
  return [tip.style.display, tip.textContent];
})(%d, %d)
"""

# Clicks the head of a table's column (found by its text) and reads back the
# sort state, the column's keys and texts and each row's first link.
SORT = r"""
(function(selector, head){
  var table = document.querySelector(selector);
  if (!table) return null;
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var column = heads.findIndex(function(th){
    return th.querySelector("button").firstChild.textContent === head; });
  if (column < 0) return {missing: head};
  var th = heads[column];
  th.querySelector("button").click();
  var rows = Array.prototype.slice.call(table.tBodies[0].rows);
  return {sort: th.getAttribute("aria-sort"), head: th.textContent,
          keys: rows.map(function(row){ return row.cells[column].getAttribute("data-key"); }),
          texts: rows.map(function(row){ return row.cells[column].textContent; }),
          links: rows.map(function(row){
            var a = row.querySelector("a"); return a ? a.getAttribute("href") : null; })};
})(%s, %s)
"""

SCREENSHOT_STATS = r"""
new Promise(function(done){
  var image = new Image();
  image.onload = function(){
    var canvas = document.createElement("canvas");
    canvas.width = image.width; canvas.height = image.height;
    var context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    var data = context.getImageData(0, 0, image.width, image.height).data;
    var inked = 0, colours = {};
    for (var k = 0; k < data.length; k += 4) {
      if (data[k] < 235 || data[k+1] < 235 || data[k+2] < 235) inked++;
      colours[(data[k] >> 4) + "," + (data[k+1] >> 4) + "," + (data[k+2] >> 4)] = 1;
    }
    done({width: image.width, height: image.height, inked: inked / (data.length / 4),
          colours: Object.keys(colours).length});
  };
  image.onerror = function(){ done(null); };
  image.src = "data:image/png;base64,%s";
})
"""


def read_results(path):
    records = [json.loads(line) for line in open(path, encoding="utf-8") if line.strip()]
    run = records[0]
    pairs = [r for r in records if r["record"] == "pair"]
    end = records[-1] if records[-1]["record"] == "end" else None
    return run, pairs, end


def velk3_order(pairs, end):
    """The anchors of the retained pairs in the order of the sorted result
    lines: each line is the pair's header (j's name first, a blank before a
    one-letter name) joined with its correlation line from column 22 on."""
    def shown(name):
        return " " + name if len(name) == 1 else name
    order = []
    for line in (end or {}).get("collated") or []:
        for p in pairs:
            anchor = "#pair-%d-%d" % (p["i"], p["j"])
            if p["decision"] != "retained" or anchor in order:
                continue
            if line.startswith(shown(p["name_j"])) and line.endswith(p["check"]["line"][21:]):
                order.append(anchor)
                break
    return order


def read_names(codebook):
    """Run name -> (name in the data, label) from a codebook."""
    import csv
    names = {}
    if codebook:
        with open(codebook, encoding="utf-8", newline="") as f:
            for row in csv.DictReader(f):
                if row["status"] == "imported":
                    names[row["name"]] = (row["original_name"], row["label"])
    return names


def retained_rows(run, pairs, end, names):
    """What each retained pair's row must show, in the sorted result's order."""
    remarks = {v["name"]: v["remark"] for v in run["variables"]}
    by_anchor = {"#pair-%d-%d" % (p["i"], p["j"]): p for p in pairs}
    rows = []
    for anchor in velk3_order(pairs, end):
        p = by_anchor[anchor]
        texts = []
        for name in (p["name_j"], p["name_i"]):
            shown, label = names.get(name, (name, remarks[name]))
            texts += [shown, label.strip()]
        rows.append([t for t in texts if t] + [p["check"]["r34_text"]])
    return rows


# Types into the filter box over the variables table and counts the rows
# left in view; null when the table has no box (a short table).
FILTER = r"""
(function(words){
  var table = document.querySelector("table.variables");
  var box = table.parentNode.previousElementSibling;
  if (!box || box.tagName !== "INPUT") return null;
  box.value = words;
  box.dispatchEvent(new Event("input"));
  var shown = Array.prototype.filter.call(table.tBodies[0].rows, function(row){
    return row.getClientRects().length > 0; }).map(function(row){ return row.cells[0].textContent; });
  box.value = "";
  box.dispatchEvent(new Event("input"));
  return shown;
})(%s)
"""


def check_filter(browser, run, failures):
    """On a long variables table the filter box keeps exactly the rows that
    hold the words typed."""
    variable = run["variables"][len(run["variables"]) // 2]
    shown = browser.evaluate(FILTER % json.dumps(variable["name"].lower()))
    if len(run["variables"]) <= 10:
        if shown is not None:
            failures.append("a filter box over a table of %d rows" % len(run["variables"]))
        return
    if shown is None or str(variable["index"]) not in shown or \
            len(shown) >= len(run["variables"]):
        failures.append("filtering the variables by %r kept rows %s"
                        % (variable["name"], shown))


def check_sorting(browser, pairs, end, failures):
    """r34 sorts by size, largest first, as the sorted result ranks the
    pairs (equal sizes keep its order); number columns sort as numbers."""
    expected = velk3_order(pairs, end)
    for attempt in ("first click", "after sorting by another column"):
        got = browser.evaluate(SORT % ('"table.retained-pairs"', '"r34"'))
        if got is None:
            break
        if got.get("missing") or got["sort"] != "descending" or "\u25bc" not in got["head"]:
            failures.append("r34 sort state after the %s: %s" % (attempt, got))
        elif got["links"] != expected:
            failures.append("sorted by r34 (%s) the pairs run %s, the sorted result %s"
                            % (attempt, got["links"], expected))
        browser.evaluate(SORT % ('"table.retained-pairs"', '"Rank"'))
    for head in ("Start", "Width", "Top code", "No."):
        got = browser.evaluate(SORT % ('"table.variables"', json.dumps(head)))
        values = [float(t) for t in got["texts"]] if got and not got.get("missing") else None
        if values is None or got["sort"] != "ascending" or values != sorted(values):
            failures.append("sorting the variables by %s gave %s" % (head, got))


def stage_of(pair):
    """1..6 stopped in that pass, 7 dropped by the check, 8 retained."""
    if pair["decision"] == "retained":
        return 8
    if pair["check"] is not None:
        return 7
    return pair["deepest_pass"]


def cells_on_map(dom, m):
    """(row, column) -> stage as the page draws them."""
    left, top, size = dom["frame"]
    cell = size // m
    drawn = {}

    def put(row, column, stage):
        if (row, column) in drawn:
            raise AssertionError("cell %d,%d drawn twice" % (row, column))
        drawn[(row, column)] = stage

    for x, y, css in dom["cells"]:
        put((y - top) // cell, (x - left) // cell, int(re.search(r"\bs(\d)\b", css).group(1)))
    for data, css in dom["paths"]:
        stage = int(re.search(r"\bs(\d)\b", css).group(1))
        for x, y, w, h in re.findall(r"M(\d+) (\d+)h(\d+)v(\d+)h-\d+z", data):
            x, y, w, h = int(x), int(y), int(w), int(h)
            assert h == cell, "a run is not one row high"
            for column in range((x - left) // cell, (x - left + w) // cell):
                put((y - top) // cell, column, stage)
    return drawn


def check_page(dom, run, pairs, failures, scripts=True):
    m = len(run["variables"])
    expected = {(p["j"] - 1, p["i"] - 1): stage_of(p) for p in pairs}
    drawn = cells_on_map(dom, m)
    if drawn != expected:
        missing = set(expected) - set(drawn)
        extra = set(drawn) - set(expected)
        wrong = [k for k in set(drawn) & set(expected) if drawn[k] != expected[k]]
        failures.append("pair map: %d cells missing, %d extra, %d in the wrong colour"
                        % (len(missing), len(extra), len(wrong)))
    if dom["compact"] != (m > 60):
        failures.append("pair map drawn %s for M = %d"
                        % ("compactly" if dom["compact"] else "cell by cell", m))
    retained = {"#pair-%d-%d" % (p["i"], p["j"]) for p in pairs if p["decision"] == "retained"}
    if set(dom["retainedRows"]) != retained or len(dom["retainedRows"]) != len(retained):
        failures.append("retained rows %s, results say %s" % (dom["retainedRows"], sorted(retained)))
    if dom["sections"] != dom["retainedRows"]:
        failures.append("sections %s not in the order of the rows %s"
                        % (dom["sections"], dom["retainedRows"]))
    if dom["scripts"] != 1:
        failures.append("%d scripts in the page, expected only its own" % dom["scripts"])
    if scripts and dom["sortButtons"] == 0:
        failures.append("the page script did not run (no sort buttons)")
    if not scripts and dom["sortButtons"]:
        failures.append("the page script ran although scripts were off")
    if dom["width"] > 1280:
        failures.append("the page is %d px wide at a 1280 px window" % dom["width"])
    for variable in run["variables"]:
        if variable["remark"] and variable["remark"].strip() not in dom["text"]:
            failures.append("label %r is not shown as text" % variable["remark"])


def check_print(pdf, pairs, failures):
    if not pdf.startswith(b"%PDF"):
        failures.append("printing gave no PDF")
        return
    pages = len(re.findall(rb"/Type\s*/Page[^s]", pdf))
    boxes = set(re.findall(rb"/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)", pdf))
    # A4 is 210 x 297 mm: 595.3 x 841.9 points.
    if not boxes or any(abs(float(w) - 595.3) > 1 or abs(float(h) - 841.9) > 1 for w, h in boxes):
        failures.append("printed pages are not A4: %s" % boxes)
    retained = sum(p["decision"] == "retained" for p in pairs)
    if pages < 1 + retained:
        failures.append("printed on %d pages, fewer than one per retained pair and the overview"
                        % pages)


def run_merovant(merovant, survey, out, results):
    answers = open(os.path.join(survey, "answers.txt"), "rb").read()
    subprocess.run([merovant, "--data-dir", survey, "--out-dir", out, "--results", results],
                   input=answers, stdout=subprocess.DEVNULL, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--merovant", required=True)
    parser.add_argument("--report", required=True)
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--survey")
    source.add_argument("--generate", type=int, metavar="M")
    parser.add_argument("--codebook", action="store_true",
                        help="with --generate: a codebook of long and hostile names and labels")
    parser.add_argument("--screenshot", help="keep the 1280 px screenshot here")
    parser.add_argument("--height", type=int, default=900, help="of the window, in px")
    parser.add_argument("--keep", help="leave the run's files in this directory")
    args = parser.parse_args()

    work = args.keep or tempfile.mkdtemp(prefix="merovant-browser-")
    os.makedirs(work, exist_ok=True)
    try:
        survey = args.survey
        if args.generate:
            survey = os.path.join(work, "survey")
            write_survey(survey, args.generate)
        out = os.path.join(work, "run")
        os.makedirs(out, exist_ok=True)
        results = os.path.join(work, "results.jsonl")
        run_merovant(args.merovant, survey, out, results)
        report_dir = os.path.join(work, "report")
        shutil.rmtree(report_dir, ignore_errors=True)
        codebook = write_codebook(survey) if args.codebook else None
        subprocess.run([args.report, results, report_dir] +
                       (["--codebook", codebook] if codebook else []), check=True)
        names = read_names(codebook)
        page = os.path.join(report_dir, "report.html")
        run, pairs, end = read_results(results)

        failures = []
        with Chromium(height=args.height) as browser:
            seconds = browser.open(page)
            page_checks.check_first_screen(browser.evaluate(page_checks.FIRST_SCREEN),
                                           retained_rows(run, pairs, end, names), failures)
            dom = browser.evaluate(DOM_QUERY)
            check_page(dom, run, pairs, failures)
            if dom["compact"]:
                for pair in (pairs[0], pairs[len(pairs) // 2], pairs[-1]):
                    shown, text = browser.evaluate(HOVER % (pair["i"], pair["j"]))
                    expected = "%s \u00d7 %s: " % (names.get(pair["name_j"], [pair["name_j"]])[0],
                                                    names.get(pair["name_i"], [pair["name_i"]])[0])
                    if shown != "block" or not text.startswith(expected):
                        failures.append("hover over pair %d, %d shows %r" %
                                        (pair["i"], pair["j"], text))
                    elif pair["decision"] != "retained" and pair["check"] is None and \
                            "pass %d" % pair["deepest_pass"] not in text:
                        failures.append("hover over pair %d, %d does not name pass %d: %r" %
                                        (pair["i"], pair["j"], pair["deepest_pass"], text))
            check_sorting(browser, pairs, end, failures)
            check_filter(browser, run, failures)
            browser.evaluate(page_checks.LAY_OUT_ALL)
            page_checks.check_text_boxes(browser.evaluate(page_checks.TEXT_BOXES), failures)
            colour_pairs = page_checks.check_contrast(browser.evaluate(page_checks.COLOURS),
                                                      failures)
            headings = browser.evaluate(page_checks.HEADINGS)
            pdf = browser.print_pdf()
            check_print(pdf, pairs, failures)
            pdf_path = os.path.join(work, "report.pdf")
            with open(pdf_path, "wb") as f:
                f.write(pdf)
            page_checks.check_printed_headings(pdf_path, headings, failures)
            png = browser.screenshot()
            stats = browser.evaluate(SCREENSHOT_STATS % __import__("base64").b64encode(png).decode())
            failures.extend(browser.errors())
        with Chromium(width=390, height=844) as browser:
            browser.open(page)
            browser.evaluate(page_checks.LAY_OUT_ALL)
            page_checks.check_phone(browser.evaluate(page_checks.PHONE), failures)
        # With scripts off the page must hold the same: nothing it shows
        # depends on its script.
        with Chromium(height=args.height) as browser:
            browser.call("Emulation.setScriptExecutionDisabled", {"value": True})
            browser.open(page, painted=False)
            plain = []
            check_page(browser.evaluate(DOM_QUERY), run, pairs, plain, scripts=False)
            failures.extend("scripts off: " + failure for failure in plain + browser.errors())
        if not stats or stats["width"] != 1280:
            failures.append("screenshot is not 1280 px wide: %s" % stats)
        elif stats["inked"] < 0.02 or stats["colours"] < 6:
            failures.append("screenshot looks blank: %s" % stats)
        if args.screenshot:
            with open(args.screenshot, "wb") as f:
                f.write(png)
        print("M = %d, %d pairs, %d retained, %.2f s to load and paint, %d bytes, "
              "%d colour pairs, %d headings"
              % (len(run["variables"]), len(pairs),
                 sum(p["decision"] == "retained" for p in pairs), seconds,
                 os.path.getsize(page), colour_pairs, len(headings)))
        for failure in failures:
            print("FAIL: " + failure, file=sys.stderr)
        return 1 if failures else 0
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
