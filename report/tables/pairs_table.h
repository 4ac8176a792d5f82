// pairs.csv: one row per pair examined, with its decision and why, the
// structure test of every pass and the correlation check. It is written as
// the results file is read, a row per pair record.
#ifndef REPORT_PAIRS_TABLE_H_
#define REPORT_PAIRS_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "report/tables/csv_table.h"
#include "report/options.h"
#include "report/output_stage.h"
#include "report/results/results_model.h"

namespace report {

class PairsTable {
 public:
  // The header row, with the columns `model` has names and labels for (a
  // codebook, a label text).
  PairsTable(const ReportModel& model, bool spreadsheet);
  // The next pair's row; `model` as given to the constructor.
  void Add(const ReportModel& model, const PairRecord& pair);
  // The rows added since the last Take.
  std::string Take() { return table_.Take(); }

 private:
  CsvTable table_;
  std::int64_t number_ = 0;
};

// The table of the pairs kept whole in `model` (records made by hand).
std::string PairsTableText(const ReportModel& model, bool spreadsheet);

// The decision of a pair in words, e.g. "pass 3: chi-square below twice
// the degrees of freedom".
std::string DecisionReason(const PairRecord& pair);
std::string DecisionReason(const Results& results, const PairOutcome& pair);

}  // namespace report

#endif  // REPORT_PAIRS_TABLE_H_
