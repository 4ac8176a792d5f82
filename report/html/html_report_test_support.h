// Small models of a run for the tests of report.html and its fuzz target.
#ifndef REPORT_HTML_REPORT_TEST_SUPPORT_H_
#define REPORT_HTML_REPORT_TEST_SUPPORT_H_

#include <string>
#include <vector>

#include "report/results/results_model.h"

namespace report::testing_html {

// One line of a scale: the codes that share it, the value they receive and the cumulative
// logarithm at that point.
inline CaseLine Line(int position, std::vector<int> codes, int value, float log_cum) {
  CaseLine line;
  line.position = position;
  line.codes = std::move(codes);
  line.value = value;
  line.logCum = log_cum;
  return line;
}

inline PassRecord MakePass(int index, int scaled, int over, bool passed) {
  PassRecord pass;
  pass.pass = index;
  pass.scaled = scaled;
  pass.over = over;
  pass.passed = passed;
  pass.reason = passed ? "threshold_passed" : "below_threshold";
  pass.reasonText = passed ? "the chi-square sum reached the threshold"
                           : "the chi-square sum is below twice the degrees of freedom";
  pass.chiSquare = passed ? 25.5f : 3.25f;
  pass.df = 4;
  pass.threshold = 8.0f;
  pass.codesAreScaleValues = index >= 5;
  pass.logTotal = -1.0f;
  // From pass 5 on the codes are already scale values, so 0, 1 and 2 map to themselves.
  if (index >= 5) {
    pass.codesBefore = {0, 1, 2};
    pass.scale = {Line(1, {0}, 0, 0.0f), Line(2, {1}, 1, -0.5f), Line(3, {2}, 2, -1.0f)};
  } else {
    pass.codesBefore = {1, 2, 3, 4, 9};
    pass.combinations = {{3, 9}};
    // Codes 3 and 9 share one line, and code 1 receives the same value 1 on a line of its own, so
    // two lines with equal values are covered as well.
    pass.scale = {Line(1, {2}, 0, 0.0f), Line(2, {3, 9}, 1, -0.25f), Line(3, {1}, 1, -0.5f),
                  Line(4, {4}, 2, -1.0f)};
    // Code 7 is not among the codes before scaling, so it can only fall to the remaining cases.
    pass.caseElse = {{7, 0.0f}};
    if (index == 1) {
      // Five rows for the codes 1, 2, 3, 4 and 9, by three columns.
      pass.table = CrossTableRecord{
          {1, 2, 3, 4, 9}, {1, 2, 3}, {{5, 1, 0}, {9, 2, 1}, {0, 7, 3}, {1, 1, 12}, {2, 0, 0}}};
    }
  }
  return pass;
}

// A pair of variables i < j that stopped after `deepest` passes, or went
// through the check (deepest 7) and was retained or not.
inline PairRecord MakePair(const RunRecord& run, int i, int j, int deepest, bool retained) {
  // The indexes i and j count from 1 and must lie within run.variables.
  PairRecord pair;
  pair.i = i;
  pair.j = j;
  pair.nameI = run.variables[static_cast<std::size_t>(i - 1)].name;
  pair.nameJ = run.variables[static_cast<std::size_t>(j - 1)].name;
  pair.listing = std::to_string(j) + "-" + std::to_string(i) + ".LST";
  int passes = deepest > 6 ? 6 : deepest;
  for (int p = 1; p <= passes; ++p) {
    bool odd = p % 2 == 1;
    // Odd passes scale j over i and even ones the reverse. With a depth of 3, passes 1 and 2
    // succeed and 3 fails; with 7, all six succeed.
    PassRecord pass = MakePass(p, odd ? j : i, odd ? i : j, p < passes || deepest > 6);
    pass.scaledName = odd ? pair.nameJ : pair.nameI;
    pass.overName = odd ? pair.nameI : pair.nameJ;
    pair.passes.push_back(pass);
  }
  pair.deepestPass = passes;
  if (deepest > 6) {
    CheckRecord check;
    check.defined = true;
    check.retained = retained;
    check.r12 = {0.5f, "+.5000"};
    // A dropped pair differs in r34 alone, .25 against .5.
    check.r34 = {retained ? 0.5f : 0.25f, retained ? "+.5000" : "+.2500"};
    check.r56 = {0.5f, "+.5000"};
    check.scatter = {{10, 2, 0}, {3, 20, 4}, {0, 1, 15}};
    // The text before the figures is exactly 21 characters long, the part that substr(21) cuts
    // off.
    if (retained) check.line = "r12, scatter r34, r56  +.5000 +.5000 +.5000";
    pair.check = check;
  }
  pair.retained = retained;
  pair.listingKept = retained;
  pair.reason = retained ? "retained" : deepest > 6 ? "correlations_differ" : "pass_failed";
  return pair;
}

// Remarks may be fewer than names; the rest stay empty.
inline RunRecord MakeRun(const std::vector<std::string>& names,
                         const std::vector<std::string>& remarks) {
  RunRecord run;
  run.version = 1;
  run.programVersion = "1.0.0";
  run.started = "2026-12-25T03:00:00";
  run.dataDir = "data";
  run.outDir = "out";
  run.variableListPath = "d:VARS.TXT";
  run.variableCount = static_cast<float>(names.size());
  run.sampleSize = 500.0f;
  run.firstVariable = 1.0f;
  run.variablesRead = true;
  for (std::size_t k = 0; k < names.size(); ++k) {
    VariableRecord variable;
    variable.index = static_cast<int>(k + 1);
    variable.name = names[k];
    variable.startColumn = static_cast<float>(10 + 2 * k);
    variable.width = 1.0f;
    variable.specialCode = "9";
    variable.topCode = 8.0f;
    variable.remark = k < remarks.size() ? remarks[k] : "";
    run.variables.push_back(variable);
  }
  return run;
}

// The collated line of a retained pair as the run writes it: header
// (names, columns, widths, pass results) and the correlation part.
inline std::string CollatedLine(const PairRecord& pair) {
  // Needs a pair whose check has a line, so a retained one. The text between the names must stay
  // 12 characters wide, because LineIsOf looks for i's name at that distance.
  auto shown = [](const std::string& name) { return name.size() == 1 ? " " + name : name; };
  return shown(pair.nameJ) + "   12    1  " + shown(pair.nameI) + "   10    1   26   26" +
         pair.check->line->substr(21);
}

}  // namespace report::testing_html

#endif  // REPORT_HTML_REPORT_TEST_SUPPORT_H_
