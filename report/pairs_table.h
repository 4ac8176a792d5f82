// pairs.csv: one row per pair examined, with its decision and why, the
// structure test of every pass and the correlation check.
#ifndef REPORT_PAIRS_TABLE_H_
#define REPORT_PAIRS_TABLE_H_

#include <string>

#include "report/options.h"
#include "report/output_stage.h"
#include "report/results_model.h"

namespace report {

std::string PairsTableText(const ReportModel& model, bool spreadsheet);

// The decision of a pair in words, e.g. "pass 3: chi-square below twice
// the degrees of freedom".
std::string DecisionReason(const PairRecord& pair);

void WritePairsTable(const ReportModel& model, const ReportOptions& options, OutputStage& out);

}  // namespace report

#endif  // REPORT_PAIRS_TABLE_H_
