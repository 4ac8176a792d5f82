/*
 * Works out, independent of any target language, which new variables the recode scripts create and
 * which data values feed each of their steps. PlanSyntax first builds the header lines, then walks
 * the pairs that ComposeScales returns. For each side of a pair DataVariableOf supplies the source
 * name and data values, and PlanVariable turns them into one new variable per scale. The R, SPSS
 * and Stata writers all render this one plan, so a change here reaches the three scripts together.
 */
#include "report/syntax/syntax_plan.h"

#include <set>

#include "report/variable_names.h"

namespace report {

namespace {

// Inverts the scale: the codes map to values, while a recode needs, per value, the data values
// that lead to it. `data.values` must run parallel to `scales.codes`, since one index k reads
// both.
NewVariable PlanVariable(const ReportModel& model, const PairScales& pair,
                         const VariableScales& scales, const DataVariable& data, int scale) {
  NewVariable variable;
  variable.name = scales.newNames[static_cast<std::size_t>(scale)];
  variable.label = NewVariableLabel(model, pair, scales, scale);
  variable.source = data.name;
  variable.textual = data.textual;
  // The set drops duplicates and sorts, which gives the ascending steps the header file promises.
  // Codes valued 2, 0, 2 yield the steps 0 and 2.
  std::set<int> values;
  for (const ScaleCode& code : scales.codes) {
    if (code.values[static_cast<std::size_t>(scale)]) values.insert(*code.values[static_cast<std::size_t>(scale)]);
  }
  for (int value : values) {
    RecodeStep step;
    step.value = value;
    for (std::size_t k = 0; k < scales.codes.size(); ++k) {
      // An empty optional never equals `value`, so codes without a value on this scale fall out
      // here. A code without a data value is passed over too, so a step can end up with no
      // matches; it still gets its label, and the writers must cope with it.
      if (scales.codes[k].values[static_cast<std::size_t>(scale)] == value && data.values[k]) {
        step.matches.push_back(*data.values[k]);
      }
    }
    step.label = StepLabel(data, scales, scale, value);
    variable.steps.push_back(std::move(step));
  }
  return variable;
}

std::string Coefficient(const CoefficientRecord& r) { return r.text ? *r.text : "?"; }

}  // namespace

SyntaxPlan PlanSyntax(const ReportModel& model, const std::string& tool) {
  SyntaxPlan plan;
  plan.originalData = model.codebook.has_value();
  const RunRecord& run = model.results.run;
  plan.header.push_back("The scales of the retained pairs of a merovant run, for " + tool + ".");
  plan.header.push_back("Written by merovant-report from " + model.results.path + " (run of " +
                        run.started + ").");
  // The missing end record has to be tested first, because the next branch dereferences `end`.
  if (!model.results.end) {
    plan.header.push_back("The results file has no end record (the run was cut off): only the");
    plan.header.push_back("pairs the run finished are here.");
  } else if (model.results.end->kind != EndKind::kCompleted) {
    plan.header.push_back("The run ended early (" + model.results.end->ended +
                          "): only the pairs it finished are here.");
  }
  if (plan.originalData) {
    plan.header.push_back("Works on the ORIGINAL data file: original variable names and values,");
    plan.header.push_back("user-missing values included, from the codebook " + model.codebook->path + ".");
  } else {
    plan.header.push_back("Works on data holding the CASE-FILE CODES of the run under the run's");
    plan.header.push_back("variable names (no codebook was given); to work on the original file,");
    plan.header.push_back("run merovant-report with --codebook CODEBOOK.csv of merovant-import.");
  }
  plan.header.push_back("New variables are named m<pair>_<variable>_<scale>: scale 1 is the first,");
  plan.header.push_back("2 the second and 3 the third scale that the correlation check compares");
  plan.header.push_back("(r12, r34, r56); the second scales give the pair's scatter table.");
  plan.header.push_back("Values 0, 1, 2; codes a recode fragment sends to CASE ELSE, values the");
  plan.header.push_back("pair never met, and no answer stay missing.");

  for (const PairScales& pair : ComposeScales(model)) {
    PairPlan pairPlan;
    pairPlan.number = pair.number;
    // Dereferenced without a test: this relies on ComposeScales returning only pairs that carry a
    // correlation check.
    const CheckRecord& check = *pair.pair->check;
    pairPlan.title = "Pair " + std::to_string(pair.number) + ": " +
                     OriginalName(model, pair.pair->nameI) + " x " +
                     OriginalName(model, pair.pair->nameJ) + ", r12 " + Coefficient(check.r12) +
                     ", r34 " + Coefficient(check.r34) + ", r56 " + Coefficient(check.r56);
    // i before j, and scales 0 to 2 within each, fixes the order of `variables` that PairPlan
    // documents.
    for (const VariableScales* scales : {&pair.i, &pair.j}) {
      DataVariable data = DataVariableOf(model, *scales);
      for (int s = 0; s < kScaleCount; ++s) {
        pairPlan.variables.push_back(PlanVariable(model, pair, *scales, data, s));
      }
    }
    plan.pairs.push_back(std::move(pairPlan));
  }
  return plan;
}

}  // namespace report
