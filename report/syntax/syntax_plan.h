// What the three syntax files say, before each says it in its own
// language: per retained pair the new variables (name, label, source
// variable) and per scale step the data values recoded to it. Values that
// no step takes (codes sent to CASE ELSE, values outside the pair's
// codes, no answer) stay missing.
#ifndef REPORT_SYNTAX_PLAN_H_
#define REPORT_SYNTAX_PLAN_H_

#include <string>
#include <vector>

#include "report/scaled/data_values.h"
#include "report/results/results_model.h"
#include "report/scales.h"

namespace report {

struct RecodeStep {
  int value = 0;
  std::vector<DataValue> matches;  // data values recoded to `value`
  std::string label;               // "1: stimme zu, 2: stimme eher zu"
};

struct NewVariable {
  std::string name;
  std::string label;
  std::string source;  // the data's variable
  bool textual = false;
  std::vector<RecodeStep> steps;  // ascending by value
};

struct PairPlan {
  int number = 0;
  std::string title;  // "Pair 1: q1 x q2, r12 +.6745, r34 -.6745, r56 -.6745"
  std::vector<NewVariable> variables;  // i's three scales, then j's
};

struct SyntaxPlan {
  bool originalData = false;  // a codebook was given
  std::vector<std::string> header;  // comment lines, without comment marks
  std::vector<PairPlan> pairs;
};

// `tool` names the program in the header ("SPSS and PSPP", "R", "Stata").
SyntaxPlan PlanSyntax(const ReportModel& model, const std::string& tool);

}  // namespace report

#endif  // REPORT_SYNTAX_PLAN_H_
