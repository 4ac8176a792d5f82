#!/usr/bin/env python3
"""End-to-end runs of merovant with --results.

    results_runs.py MEROVANT EXAMPLE_SURVEY_DIR LARGER_SURVEY_SCRIPT

  identical   the example survey and a larger generated one, run with and
              without --results: console, exit code and every output file
              byte for byte the same; the results file parses and agrees
              with the listings, the summary and the collation.
  key         a key pressed in the pair loop: the finished pairs, then an
              end record naming the pair that did not start.
  error       a case file missing: the finished pairs, then an end record
              with the error report the console shows.
  sigint, sigterm
              a signal while a pair waits for its case file: the finished
              pairs, then an end record naming the signal and the pair.

The interrupted runs use a named pipe as the case file of variable 6, so
the run stops at pair (1, 6) until the test decides what happens next.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

TIMEOUT = 60.0
ENV = dict(os.environ, SOURCE_DATE_EPOCH="1766477109", LC_ALL="C.UTF-8")
FIFO_VARIABLE = 6  # F6 in the example survey


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def number_print(n):
    return (" " if n >= 0 else "-") + str(abs(n)) + " "


def field(n, width):
    return str(n).rjust(width)


def read_records(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\n"):
        fail("%s does not end with a line end" % path)
    records = []
    for number, line in enumerate(data.split(b"\n")[:-1], start=1):
        try:
            records.append(json.loads(line.decode("utf-8", errors="strict")))
        except (UnicodeDecodeError, ValueError) as e:
            fail("%s line %d is not a JSON record in UTF-8: %s" % (path, number, e))
    if not records or records[0].get("record") != "run":
        fail("%s: the first record is not the run record" % path)
    if records[0].get("format") != "merovant-results" or records[0].get("version") != 1:
        fail("%s: format or version missing" % path)
    for r in records[1:-1]:
        if r.get("record") != "pair":
            fail("%s: a %r record between run and end" % (path, r.get("record")))
    if records[-1].get("record") != "end":
        fail("%s: the last record is not the end record" % path)
    return records


def data_text(obj, key):
    """The original bytes of a text from the data."""
    raw = obj.get(key + "_raw")
    return bytes.fromhex(raw) if raw is not None else obj[key].encode("utf-8")


def fragment_lines(pass_record):
    lines = []
    for line in pass_record["scale"]:
        codes = ",".join(number_print(c) for c in line["codes"])
        lines.append("CASE" + codes + ": C$=mid$(str$(" + number_print(line["value"]) + "),2,1)")
    return lines


def check_pair_against_listing(pair, out):
    path = os.path.join(out, pair["listing"])
    if os.path.exists(path) != pair["listing_kept"]:
        fail("pair %d,%d: listing there is %s, record says %s"
             % (pair["i"], pair["j"], os.path.exists(path), pair["listing_kept"]))
    if not pair["listing_kept"]:
        return
    with open(path, "rb") as f:
        listing = f.read().decode("latin-1").split("\r\n")
    # Fragments: the CASE lines after each SELECT CASE line, one block per pass.
    blocks = []
    for k, line in enumerate(listing):
        if line.startswith("SELECT CASE X '"):
            block = []
            for case in listing[k + 1:]:
                if case.startswith("CASE ELSE"):
                    break
                block.append(case)
            blocks.append(block)
    passes = pair["passes"]
    if [fragment_lines(p) for p in passes] != blocks:
        fail("pair %d,%d: the fragments differ from the listing" % (pair["i"], pair["j"]))
    chi = [line for line in listing if line.startswith("CHI2 ")]
    expected = ["CHI2 " + number_print(p["chi_square_printed"]) + "Komb Ties" + number_print(p["ties"])
                + number_print(p["chain_breaks"]) for p in passes]
    if chi != expected:
        fail("pair %d,%d: CHI2 lines %r, record %r" % (pair["i"], pair["j"], chi, expected))
    check = pair["check"]
    tail = [line for line in listing if line != ""][-4:]
    scatter = ["".join(field(n, 5) for n in row) for row in check["scatter"]]
    if tail != scatter + [check["line"]]:
        fail("pair %d,%d: scatter and correlation line %r, record %r"
             % (pair["i"], pair["j"], tail, scatter + [check["line"]]))
    if check["line"] != "r12, scatter r34, r56 " + check["r12_text"] + check["r34_text"] + check["r56_text"]:
        fail("pair %d,%d: the line does not join the three printed fields" % (pair["i"], pair["j"]))


def check_pair_chain(pair):
    passes = pair["passes"]
    if [p["pass"] for p in passes] != list(range(1, len(passes) + 1)) or not passes:
        fail("pair %d,%d: passes %r" % (pair["i"], pair["j"], [p["pass"] for p in passes]))
    if any(p["outcome"] != "passed" for p in passes[:-1]):
        fail("pair %d,%d: a failed pass is followed by another" % (pair["i"], pair["j"]))
    for p in passes:
        odd = p["pass"] % 2 == 1
        if (p["scaled"], p["over"]) != ((pair["j"], pair["i"]) if odd else (pair["i"], pair["j"])):
            fail("pair %d,%d pass %d: roles %d over %d"
                 % (pair["i"], pair["j"], p["pass"], p["scaled"], p["over"]))
        if p["threshold"] != 2 * p["df"]:
            fail("pair %d,%d pass %d: threshold is not twice df" % (pair["i"], pair["j"], p["pass"]))
        if (p["outcome"] == "passed") != (p["reason"] in ("threshold_passed", "constant_category_passed")):
            fail("pair %d,%d pass %d: outcome %s with reason %s"
                 % (pair["i"], pair["j"], p["pass"], p["outcome"], p["reason"]))
        if (p["rejection"] is not None) != (p["reason"] == "scale_rejected"):
            fail("pair %d,%d pass %d: rejection without rejected scale" % (pair["i"], pair["j"], p["pass"]))
        if p["reason"] == "threshold_passed" and not p["chi_square"] >= p["threshold"]:
            fail("pair %d,%d pass %d: passed below the threshold" % (pair["i"], pair["j"], p["pass"]))
        if p["categories_before"] != len(p["codes_before"]):
            fail("pair %d,%d pass %d: categories_before" % (pair["i"], pair["j"], p["pass"]))
        if p["table"]["rows"] != p["codes_before"]:
            fail("pair %d,%d pass %d: table rows are not the codes before combination"
                 % (pair["i"], pair["j"], p["pass"]))
    all_six = len(passes) == 6 and passes[-1]["outcome"] == "passed"
    if all_six != (pair["check"] is not None):
        fail("pair %d,%d: check record after %d passes" % (pair["i"], pair["j"], len(passes)))
    retained = pair["check"] is not None and pair["check"]["retained"]
    if (pair["decision"] == "retained") != retained:
        fail("pair %d,%d: decision %s" % (pair["i"], pair["j"], pair["decision"]))


def check_records(records, out, console, complete):
    """The records agree with what the run wrote beside them."""
    run, pairs, end = records[0], records[1:-1], records[-1]
    names = {v["index"]: data_text(v, "name") for v in run["variables"]}
    for pair in pairs:
        check_pair_chain(pair)
        check_pair_against_listing(pair, out)
        if data_text(pair, "name_i") != names[pair["i"]] or data_text(pair, "name_j") != names[pair["j"]]:
            fail("pair %d,%d: names" % (pair["i"], pair["j"]))
    if end["pairs_examined"] != len(pairs):
        fail("end record counts %d pairs, file holds %d" % (end["pairs_examined"], len(pairs)))
    if end["pairs_retained"] != sum(p["decision"] == "retained" for p in pairs):
        fail("end record's retained count")
    # Every pass of the run shows its header on the console; a run that
    # ended inside a pair shows one or more headers more.
    # (A signal ends the run without flushing the console: no count then.)
    recorded = sum(len(p["passes"]) for p in pairs)
    headers = console.count(b" UEBER ") if console is not None else recorded
    if complete and headers != recorded:
        fail("console shows %d passes, records %d" % (headers, recorded))
    if headers < recorded:
        fail("records hold passes the console never showed")
    # The summary gets a header line for every pair whose pass 1 passed,
    # with pass 1's printed result.
    summary_path = os.path.join(out, "summe.txt")
    summary = open(summary_path, "rb").read().split(b"\r\n") if os.path.exists(summary_path) else []
    heads = [line for line in summary if line and not line.startswith(b"r12, ")]
    expected_heads = [p for p in pairs if p["passes"][0]["outcome"] == "passed"]
    if len(heads) < len(expected_heads) or any(
            int(h[-10:-5]) != p["passes"][0]["chi_square_printed"] for h, p in zip(heads, expected_heads)):
        fail("summary header lines do not match pass 1 of the pairs")
    if end["ended"] == "completed":
        with open(os.path.join(out, "velk3.txt"), "rb") as f:
            velk3 = [line for line in f.read().split(b"\r\n")]
        if velk3 and velk3[-1] == b"":
            velk3.pop()
        raw = end.get("collated_raw") or [None] * len(end["collated"])
        collated = [bytes.fromhex(r) if r is not None else t.encode("utf-8")
                    for t, r in zip(end["collated"], raw)]
        if collated != velk3:
            fail("collated lines %r, velk3.txt %r" % (collated, velk3))


def run_merovant(merovant, work, results=None, answers=None):
    args = [merovant, "--data-dir", "data", "--out-dir", "out"]
    if results:
        args += ["--results", results]
    with open(answers or os.path.join(work, "data", "answers.txt"), "rb") as f:
        stdin = f.read()
    p = subprocess.run(args, cwd=work, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=ENV, timeout=TIMEOUT)
    return p.returncode, p.stdout


def tree(directory):
    files = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            files[name] = f.read()
    return files


def identical(merovant, data, label):
    base = tempfile.mkdtemp(prefix="results.")
    try:
        outcomes = []
        for with_results in (False, True):
            work = os.path.join(base, "with" if with_results else "without")
            shutil.copytree(data, os.path.join(work, "data"))
            os.mkdir(os.path.join(work, "out"))
            code, console = run_merovant(merovant, work, "run.jsonl" if with_results else None)
            outcomes.append((code, console, tree(os.path.join(work, "out"))))
        if outcomes[0] != outcomes[1]:
            a, b = outcomes
            what = "exit code" if a[0] != b[0] else "console" if a[1] != b[1] else \
                "files %s" % sorted(n for n in set(a[2]) | set(b[2]) if a[2].get(n) != b[2].get(n))
            fail("%s: %s differ with --results" % (label, what))
        work = os.path.join(base, "with")
        records = read_records(os.path.join(work, "run.jsonl"))
        check_records(records, os.path.join(work, "out"), outcomes[1][1], complete=True)
        if records[-1]["ended"] != "completed" or records[-1]["exit_code"] != 0:
            fail("%s: end record %r" % (label, records[-1]))
        retained = records[-1]["pairs_retained"]
        if retained == 0:
            fail("%s: no retained pair, so the listings were never compared" % label)
        print("ok   identical %s (%d pairs, %d retained)" % (label, len(records) - 2, retained))
    finally:
        shutil.rmtree(base, ignore_errors=True)


def wait_for(predicate, what):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.01)
    fail("timed out waiting for " + what)


def line_count(path):
    if not os.path.exists(path):
        return 0
    with open(path, "rb") as f:
        return f.read().count(b"\n")


def interrupted(merovant, survey, ending):
    work = tempfile.mkdtemp(prefix="results.")
    try:
        data = os.path.join(work, "data")
        shutil.copytree(survey, data)
        os.mkdir(os.path.join(work, "out"))
        names = [line.split(b",")[0].decode() for line in open(os.path.join(data, "VARS.TXT"), "rb")
                 if line.strip()]
        fifo_file = os.path.join(data, "KARTE" + names[FIFO_VARIABLE - 1])
        with open(fifo_file, "rb") as f:
            fifo_bytes = f.read()
        os.remove(fifo_file)
        if ending == "error":
            pass  # the case file is simply missing
        else:
            os.mkfifo(fifo_file)
        results = os.path.join(work, "run.jsonl")
        process = subprocess.Popen([merovant, "--data-dir", "data", "--out-dir", "out",
                                    "--results", "run.jsonl"], cwd=work, env=ENV,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        console = bytearray()
        reader = threading.Thread(target=lambda: console.extend(process.stdout.read()), daemon=True)
        reader.start()
        with open(os.path.join(data, "answers.txt"), "rb") as f:
            process.stdin.write(f.read())
        process.stdin.flush()
        # Pairs (1, 2) to (1, 5) finish before pair (1, 6) needs variable 6.
        finished = FIFO_VARIABLE - 2
        if ending != "error":
            wait_for(lambda: line_count(results) >= 1 + finished, "the pairs before the pipe")
            time.sleep(0.2)  # the run is blocked in the pipe now
            if line_count(results) != 1 + finished:
                fail("%s: %d lines before the pipe was opened" % (ending, line_count(results)))
        if ending == "key":
            process.stdin.write(b"x")
            process.stdin.flush()
            with open(fifo_file, "wb") as f:
                f.write(fifo_bytes)
            # Pair (1, 6) runs to its end; the key is seen before pair (1, 7).
            finished += 1
        elif ending == "sigint":
            process.send_signal(signal.SIGINT)
        elif ending == "sigterm":
            process.send_signal(signal.SIGTERM)
        try:
            code = process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            fail(ending + ": the run did not end")
        reader.join(TIMEOUT)
        records = read_records(results)
        pairs, end = records[1:-1], records[-1]
        if [(p["i"], p["j"]) for p in pairs] != [(1, j) for j in range(2, 2 + finished)]:
            fail("%s: pair records %r" % (ending, [(p["i"], p["j"]) for p in pairs]))
        check_records(records, os.path.join(work, "out"),
                      bytes(console) if ending in ("key", "error") else None, complete=False)
        if end["collated"] is not None:
            fail("%s: collated lines after an early end" % ending)
        if ending == "key":
            expect = dict(ended="key", exit_code=0, before_pair={"i": 1, "j": 7 }, during_pair=None)
            if code != 0:
                fail("key: exit code %d" % code)
        elif ending == "error":
            report = "Error 53 occurred while opening d:KARTE%s" % names[FIFO_VARIABLE - 1]
            expect = dict(ended="error", exit_code=255, error=53,
                          during_pair={"i": 1, "j": FIFO_VARIABLE, "pass": 1, "check": False})
            if code != 255 or not end["report"].startswith(report):
                fail("error: exit %d, report %r" % (code, end["report"]))
            if end["report"].encode() not in bytes(console):
                fail("error: the report differs from the console's")
        else:
            number = signal.SIGINT if ending == "sigint" else signal.SIGTERM
            expect = dict(ended="signal", exit_code=None, signal=int(number),
                          signal_name=number.name,
                          during_pair={"i": 1, "j": FIFO_VARIABLE, "pass": 1, "check": False})
            if code != -number:
                fail("%s: ended with %d, not by the signal" % (ending, code))
        for key, value in expect.items():
            if end.get(key) != value:
                fail("%s: end record %s is %r, expected %r" % (ending, key, end.get(key), value))
        print("ok   %s (%d pairs kept)" % (ending, len(pairs)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        print("usage: results_runs.py MEROVANT EXAMPLE_SURVEY_DIR LARGER_SURVEY_SCRIPT", file=sys.stderr)
        return 2
    merovant, survey, larger_script = (os.path.realpath(a) for a in sys.argv[1:])
    identical(merovant, survey, "example survey")
    larger = tempfile.mkdtemp(prefix="results.larger.")
    try:
        subprocess.run([sys.executable, larger_script, os.path.join(larger, "data")], check=True)
        identical(merovant, os.path.join(larger, "data"), "larger survey")
    finally:
        shutil.rmtree(larger, ignore_errors=True)
    for ending in ("key", "error", "sigint", "sigterm"):
        interrupted(merovant, survey, ending)
    return 0


if __name__ == "__main__":
    sys.exit(main())
