// The three scales of each variable of a retained pair, composed per code
// as the correlation check composes them per case: the first scale is the
// variable's own codes through its first pass (1 for j, 2 for i), the
// second its codes through pass 3 or 4, the third the second scale's
// value through pass 5 or 6. A code that a pass's fragment sends to CASE
// ELSE has no value on that scale (nor, for the second, on the third).
//
// Also here: the names of the new variables that the syntax files make,
// one per scale and variable of every retained pair.
#ifndef REPORT_SCALES_H_
#define REPORT_SCALES_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "report/results/results_model.h"

namespace report {

inline constexpr int kScaleCount = 3;

// One code of a variable on its three scales.
struct ScaleCode {
  int code = 0;
  // As the fragments give them; what the syntax files make.
  std::array<std::optional<int>, kScaleCount> values;
  // As the correlation check used them: the same, except where a fragment
  // sends the code to CASE ELSE, whose value the run's table still held
  // (empty where the results file does not tell it).
  std::array<std::optional<float>, kScaleCount> checkValues;
  // Per scale: the fragment sends the code to CASE ELSE.
  std::array<bool, kScaleCount> caseElse{};
  // The code occurred in the pair's counted cases (in the codes of the
  // first scale's pass); codes only a codebook knows did not.
  bool inPairCases = false;
};

struct VariableScales {
  int variable = 0;  // list index
  std::string name;  // the run's name (case-file suffix)
  std::array<int, kScaleCount> passes{};  // 1, 3, 5 for j; 2, 4, 6 for i
  std::vector<ScaleCode> codes;           // ascending
  std::array<std::string, kScaleCount> newNames;

  // The codes whose value on `scale` (0..2) is `value`, ascending.
  std::vector<int> CodesWithValue(int scale, int value) const;
};

struct PairScales {
  const PairRecord* pair = nullptr;
  int number = 0;  // 1, 2, ... over the retained pairs in run order
  VariableScales i;
  VariableScales j;
};

// The value a pass's fragment gives `code`, if a CASE line lists it (a code
// listed twice takes its later line, as the run's table does).
std::optional<int> FragmentValue(const PassRecord& pass, int code);

// Every retained pair's scales, with the new variables named by
// NewVariableName and made unique against each other and the data's names.
std::vector<PairScales> ComposeScales(const ReportModel& model);

// Names of new variables: "m<pair>_<variable>_<scale>", e.g. m1_q07_2,
// where <variable> is the original name (or the run's name without a
// codebook) with every character outside A-Z, a-z and 0-9 turned into "_"
// and cut so that the whole name has at most 32 characters. Names that
// would clash, ignoring case, with a name of the data or an earlier new
// name take the variable's list index instead ("m1_v12_2"), and, should
// that clash as well, further leading "m"s. Valid in SPSS, R and Stata.
inline constexpr std::size_t kMaxNewNameLength = 32;
std::string NewVariableName(int pairNumber, const std::string& variableName, int scale);

inline const char* ScaleWord(int scale) {
  return scale == 0 ? "first" : scale == 1 ? "second" : "third";
}

}  // namespace report

#endif  // REPORT_SCALES_H_
