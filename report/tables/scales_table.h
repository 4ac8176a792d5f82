// scales.csv: per retained pair and per variable, one row per code with its
// original value and label and its values on the three scales.
#ifndef REPORT_SCALES_TABLE_H_
#define REPORT_SCALES_TABLE_H_

#include <string>

#include "report/options.h"
#include "report/output_stage.h"
#include "report/results/results_model.h"

namespace report {

std::string ScalesTableText(const ReportModel& model, bool spreadsheet);
void WriteScalesTable(const ReportModel& model, const ReportOptions& options, OutputStage& out);

}  // namespace report

#endif  // REPORT_SCALES_TABLE_H_
