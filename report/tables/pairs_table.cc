/*
 * Builds the table of examined pairs row by row and puts each decision into words. The PairsTable
 * constructor writes the header, Add appends one row per pair, and Take hands out what has
 * gathered, so a long table need not be held whole. Header and Add derive their optional columns
 * from the same two conditions on the model, which therefore must not change between the calls.
 * Both DecisionReason overloads end in DecisionWords, so they phrase a decision alike.
 */
#include "report/tables/pairs_table.h"

#include <vector>

#include "report/tables/csv_table.h"
#include "report/variable_names.h"

namespace report {

namespace {

// A value the record lacks becomes an empty field, not a zero; the two helpers below follow the
// same rule.
std::string OptionalReal(const CsvTable& table, const std::optional<float>& value) {
  return value ? table.Decimal(ShortestText(*value)) : std::string();
}

std::string OptionalInt(const std::optional<std::int64_t>& value) {
  return value ? IntegerText(*value) : std::string();
}

std::string CoefficientText(const CsvTable& table, const CoefficientRecord& r) {
  return r.text ? table.Decimal(*r.text) : std::string();
}

// The words of a decision: the pair's reason word, and its last pass's
// number, reason word, text and rejection.
std::string DecisionWords(bool retained, const std::string& reason, int pass,
                          const std::string& passReason, const std::string& passReasonText,
                          const std::string& rejection) {
  // The order counts: a retained pair needs no reason, and the two correlation reasons belong to
  // the check and not to a pass. Whatever is left is reported as a failure of the last pass.
  if (retained) return "six passes and the correlation check passed";
  if (reason == "correlations_differ") return "r12, r34 and r56 differ in magnitude";
  if (reason == "correlation_undefined") {
    return "a scale is constant over the counted cases: no correlation";
  }
  std::string text = "pass " + std::to_string(pass) + ": ";
  // The readable text is preferred and the bare reason word is the fallback. Pass 3 with the text
  // T and the rejection R gives "pass 3: T (R)".
  text += passReasonText.empty() ? passReason : passReasonText;
  if (!rejection.empty()) text += " (" + rejection + ")";
  return text;
}

// The columns must match Add field by field. There are 36 without names and labels, 38 with a
// label text only, and 40 with a codebook, which brings both original names and labels.
std::vector<std::string> Header(const ReportModel& model) {
  const bool names = model.codebook.has_value();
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
  return header;
}

}  // namespace

// Needs at least one pass in the record, even for a retained pair, because the last pass is read
// before the decision is looked at.
std::string DecisionReason(const PairRecord& pair) {
  const PassRecord& last = pair.passes.back();
  return DecisionWords(pair.retained, pair.reason, last.pass, last.reason, last.reasonText,
                       last.rejection);
}

// For outcomes that refer to their words through `results` instead of carrying the pass records;
// Word looks each one up.
std::string DecisionReason(const Results& results, const PairOutcome& pair) {
  return DecisionWords(pair.retained, results.Word(pair.reason), pair.deepestPass,
                       results.Word(pair.passReason), results.Word(pair.passReasonText),
                       results.Word(pair.rejection));
}

PairsTable::PairsTable(const ReportModel& model, bool spreadsheet) : table_(spreadsheet) {
  table_.Row(Header(model));
}

void PairsTable::Add(const ReportModel& model, const PairRecord& pair) {
  const bool names = model.codebook.has_value();
  const bool labels = names || model.labels.has_value();
  // Numbers run from 1 in the order of the calls and count dropped pairs too. Take does not reset
  // them, so the numbering goes on across the pieces of a table.
  std::vector<std::string> row = {IntegerText(++number_), IntegerText(pair.i), IntegerText(pair.j),
                                  pair.nameI, pair.nameJ};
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
    // Null means the record has no such pass. Its four fields, outcome, chi-square, df and
    // threshold, are then filled with blanks to keep later columns under their headings.
    const PassRecord* pass = pair.Pass(p);
    if (pass == nullptr) {
      row.insert(row.end(), 4, std::string());
      continue;
    }
    row.push_back(pass->passed ? "passed" : "failed");
    row.push_back(OptionalReal(table_, pass->chiSquare));
    row.push_back(OptionalInt(pass->df));
    row.push_back(OptionalReal(table_, pass->threshold));
  }
  // Without a correlation check the three coefficients stay blank, for the same alignment.
  if (pair.check) {
    row.push_back(CoefficientText(table_, pair.check->r12));
    row.push_back(CoefficientText(table_, pair.check->r34));
    row.push_back(CoefficientText(table_, pair.check->r56));
  } else {
    row.insert(row.end(), 3, std::string());
  }
  row.push_back(pair.retained ? "yes" : "no");
  table_.Row(row);
}

// Takes the text at the end, header included, as nothing was taken before.
std::string PairsTableText(const ReportModel& model, bool spreadsheet) {
  PairsTable table(model, spreadsheet);
  for (const PairRecord& pair : model.results.pairs) table.Add(model, pair);
  return table.Take();
}

}  // namespace report
