/*
 * Builds the whole CSV text in memory and hands it to the output stage in one write.
 * PairsTableText first fixes the columns from what the model holds, then adds one row per pair in
 * the order of the results. Header and rows are assembled separately, so both must test the same
 * conditions in the same order; values that are absent become empty fields to keep the later
 * columns in place.
 */
#include "report/pairs_table.h"

#include <vector>

#include "report/csv_table.h"
#include "report/variable_names.h"

namespace report {

namespace {

// An absent value gives an empty field, which keeps it distinct from a measured 0.
std::string OptionalReal(const CsvTable& table, const std::optional<float>& value) {
  return value ? table.Decimal(ShortestText(*value)) : std::string();
}

std::string OptionalInt(const std::optional<std::int64_t>& value) {
  return value ? IntegerText(*value) : std::string();
}

// Uses the text held in the record instead of formatting a number again.
std::string CoefficientText(const CsvTable& table, const CoefficientRecord& r) {
  return r.text ? table.Decimal(*r.text) : std::string();
}

}  // namespace

// The order of the tests matters: a retained pair and the two correlation reasons are settled
// before the passes are looked at. What remains is explained by the last pass on record, so such a
// pair must have at least one.
std::string DecisionReason(const PairRecord& pair) {
  if (pair.retained) return "six passes and the correlation check passed";
  if (pair.reason == "correlations_differ") return "r12, r34 and r56 differ in magnitude";
  if (pair.reason == "correlation_undefined") {
    return "a scale is constant over the counted cases: no correlation";
  }
  const PassRecord& last = pair.passes.back();
  std::string text = "pass " + std::to_string(last.pass) + ": ";
  // The worded reason is preferred and the short code is the fallback. A rejection, if there is
  // one, follows in brackets.
  text += last.reasonText.empty() ? last.reason : last.reasonText;
  if (!last.rejection.empty()) text += " (" + last.rejection + ")";
  return text;
}

std::string PairsTableText(const ReportModel& model, bool spreadsheet) {
  CsvTable table(spreadsheet);
  const bool names = model.codebook.has_value();
  // A codebook brings the label columns as well, while labels alone add no original names. The
  // table has 36 columns with neither, 38 with labels only and 40 with a codebook.
  const bool labels = names || model.labels.has_value();
  std::vector<std::string> header = {"pair", "i", "j", "name_i", "name_j"};
  if (names) header.insert(header.end(), {"original_name_i", "original_name_j"});
  if (labels) header.insert(header.end(), {"label_i", "label_j"});
  header.insert(header.end(), {"deepest_pass", "decision", "reason"});
  for (int p = 1; p <= 6; ++p) {
    const std::string prefix = "pass" + std::to_string(p) + "_";
    for (const char* item : {"outcome", "chi_square", "df", "threshold"}) header.push_back(prefix + item);
  }
  header.insert(header.end(), {"r12", "r34", "r56", "retained"});
  table.Row(header);

  for (std::size_t k = 0; k < model.results.pairs.size(); ++k) {
    const PairRecord& pair = model.results.pairs[k];
    // The pair number counts from 1 in the order of the results.
    std::vector<std::string> row = {IntegerText(static_cast<std::int64_t>(k + 1)),
                                    IntegerText(pair.i), IntegerText(pair.j), pair.nameI,
                                    pair.nameJ};
    if (names) {
      row.push_back(OriginalName(model, pair.nameI));
      row.push_back(OriginalName(model, pair.nameJ));
    }
    if (labels) {
      row.push_back(VariableLabel(model, pair.nameI));
      row.push_back(VariableLabel(model, pair.nameJ));
    }
    row.insert(row.end(), {IntegerText(pair.deepestPass), pair.retained ? "retained" : "dropped",
                           DecisionReason(pair)});
    for (int p = 1; p <= 6; ++p) {
      const PassRecord* pass = pair.Pass(p);
      if (pass == nullptr) {
        // Four empty fields stand for a pass without a record, one for each item in the header
        // loop; a new item there needs another one here.
        row.insert(row.end(), 4, std::string());
        continue;
      }
      row.push_back(pass->passed ? "passed" : "failed");
      row.push_back(OptionalReal(table, pass->chiSquare));
      row.push_back(OptionalInt(pass->df));
      row.push_back(OptionalReal(table, pass->threshold));
    }
    if (pair.check) {
      row.push_back(CoefficientText(table, pair.check->r12));
      row.push_back(CoefficientText(table, pair.check->r34));
      row.push_back(CoefficientText(table, pair.check->r56));
    } else {
      // Without a correlation check the three coefficients stay empty, so the last column still
      // lines up.
      row.insert(row.end(), 3, std::string());
    }
    row.push_back(pair.retained ? "yes" : "no");
    table.Row(row);
  }
  return table.text();
}

void WritePairsTable(const ReportModel& model, const ReportOptions& options, OutputStage& out) {
  out.Write("pairs.csv", PairsTableText(model, options.excel));
}

}  // namespace report
