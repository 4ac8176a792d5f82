// The format writers of scaled.<ext>, each streaming the original file
// through, case by case, with the new columns added (scaled_data.h).
#ifndef REPORT_SCALED_WRITERS_H_
#define REPORT_SCALED_WRITERS_H_

#include <string>
#include <vector>

#include "report/output_stage.h"
#include "report/results/results_model.h"
#include "report/scaled/scaled_data.h"

namespace report {

enum class ScaledFormat { kSav, kDta, kSas7bdat, kCsv, kTsv };

// By the extension of `dataPath`; throws ReportError for any other.
ScaledFormat ScaledFormatOf(const std::string& dataPath);

// "scaled.sav", "scaled.dta", "scaled.csv" or "scaled.tsv".
std::string ScaledFileName(ScaledFormat format);

// Reads `dataPath` and writes scaled.<ext> to `out`. Throws ReportError when
// the file cannot be read, does not fit the codebook, or cannot be written.
void WriteScaledFile(const ReportModel& model, const std::string& dataPath, OutputStage& out,
                     text::Platform& platform = text::RealPlatform());

// SPSS, Stata and SAS files through ReadStat: read twice, once for what the
// file declares and once for its cases.
void WriteScaledReadStat(const ReportModel& model, const std::vector<ScaledColumn>& columns,
                         const std::string& dataPath, ScaledFormat format, OutputStream& out,
                         text::Platform& platform);

// CSV files (`tabs`: TSV): the header and every row as read, the new fields
// appended, in the file's separator, line ends and encoding.
void WriteScaledCsv(const ReportModel& model, const std::vector<ScaledColumn>& columns,
                    const std::string& dataPath, bool tabs, OutputStream& out,
                    text::Platform& platform);

}  // namespace report

#endif  // REPORT_SCALED_WRITERS_H_
