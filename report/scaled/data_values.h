// How the syntax files find a code in the user's data. With a codebook a
// code stands for its original value: a number, a band of numbers
// ("lo..hi"), a tagged missing value (".a") or a text; without one the data
// hold the case-file codes themselves.
#ifndef REPORT_DATA_VALUES_H_
#define REPORT_DATA_VALUES_H_

#include <optional>
#include <string>
#include <vector>

#include "report/results/results_model.h"
#include "report/scales.h"

namespace report {

enum class ValueKind { kNumber, kRange, kTagged, kText };

struct DataValue {
  ValueKind kind = ValueKind::kNumber;
  std::string number;  // kNumber: the decimal text ("3", "2.5", "-1e+20")
  std::string low, high;  // kRange, both included
  char tag = 0;           // kTagged
  std::string text;       // kText
};

// The variable as the syntax names and reads it.
struct DataVariable {
  std::string name;  // in the data
  bool textual = false;
  // Per code of the variable's scales: how it appears in the data; empty
  // for a code without a value there (it cannot be matched).
  std::vector<std::optional<DataValue>> values;  // parallel to VariableScales::codes
  // "1: stimme zu" per code, for value labels.
  std::vector<std::string> captions;
};

DataVariable DataVariableOf(const ReportModel& model, const VariableScales& scales);

// The value label of a scale step: the captions of its codes joined by
// ", ", e.g. "1: stimme zu, 2: stimme eher zu".
std::string StepLabel(const DataVariable& data, const VariableScales& scales, int scale, int value);

// The variable label of a new variable, e.g. "q1 x q2: second scale of q1".
std::string NewVariableLabel(const ReportModel& model, const PairScales& pair,
                             const VariableScales& scales, int scale);

// Text cut to at most `limit` bytes without splitting a UTF-8 character;
// a cut text ends in "...".
std::string CutText(const std::string& text, std::size_t limit);

// Bytes that are not valid UTF-8 replaced by "?", for syntax files that
// must be UTF-8.
std::string ValidUtf8(const std::string& text);

}  // namespace report

#endif  // REPORT_DATA_VALUES_H_
