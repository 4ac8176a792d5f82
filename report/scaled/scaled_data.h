// scaled.<ext>: the original survey with the scale variables of every
// retained pair added. This part knows what the new columns are and how a
// case's value of the source variable becomes a scale value; the format
// writers (scaled_writer_*.cc) stream the file through and call it per case.
//
// The new columns are the syntax files' own (names, labels, recode steps),
// so a case gets here exactly the value that recode.R gives it on the same
// file: user-missing values are matched as values, tagged missing values by
// their tag, texts without their trailing blanks, numbers by equality.
#ifndef REPORT_SCALED_DATA_H_
#define REPORT_SCALED_DATA_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/platform.h"

#include "report/options.h"
#include "report/output_stage.h"
#include "report/results/results_model.h"

namespace report {

// One cell of the source data as the readers hand it over.
struct CellValue {
  enum class Kind { kMissing, kNumber, kText, kTagged };
  Kind kind = Kind::kMissing;
  double number = 0.0;
  std::string_view text;
  char tag = 0;
};

struct ScaledStep {
  int value = 0;
  std::string label;
};

// One new column: a scale of one variable of a retained pair.
struct ScaledColumn {
  std::string name;
  std::string label;
  std::string source;             // the data's variable it is recoded from
  std::vector<ScaledStep> steps;  // the value labels, ascending

  // What the recode gives the case whose source cell is `cell`: 0, 1, 2, or
  // nothing (missing).
  std::optional<int> ValueOf(const CellValue& cell) const;

  struct Match {
    CellValue::Kind kind = CellValue::Kind::kNumber;
    double low = 0.0, high = 0.0;  // numbers: low == high
    std::string text;
    char tag = 0;
    int value = 0;
  };
  std::vector<Match> matches;  // in the syntax's order: the first that fits decides
};

// The new columns of every retained pair, in the syntax files' order.
std::vector<ScaledColumn> PlanScaledColumns(const ReportModel& model);

// A number cell of a CSV file as the import read it: a decimal number with a
// point, or with a comma where `commaDecimals`.
std::optional<double> CsvNumber(std::string_view text, bool commaDecimals);

// Throws ReportError naming `dataPath` unless the data are those the
// codebook was made from: the same variable names and as many cases as the
// codebook counted. `cases` < 0: not known yet (checked by CheckCaseCount
// once the data were read).
void CheckDataFitsCodebook(const Codebook& codebook, const std::vector<std::string>& names,
                           const std::string& dataPath);
void CheckCaseCount(const Codebook& codebook, std::int64_t cases, const std::string& dataPath);

// Why no scaled copy is written of `dataPath`, for the survey formats the
// import reads but the copy cannot be written in (.por, .xpt); nothing for
// any other. The report is then written without it.
std::optional<std::string> ScaledCopySkipped(const std::string& dataPath);

// Writes scaled.<ext> when --data names a file, else nothing. Not one of
// OutputWriters(): its file's name follows the input's format.
void WriteScaledData(const ReportModel& model, const ReportOptions& options, OutputStage& out,
                     text::Platform& platform = text::RealPlatform());

}  // namespace report

#endif  // REPORT_SCALED_DATA_H_
