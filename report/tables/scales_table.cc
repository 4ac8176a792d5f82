/*
 * Lists, for the pairs that ComposeScales returns, how each code of both variables is scaled.
 * ScalesTableText writes a row per pair, variable and code: the values used in the correlation
 * check, the names of the new variables and a note on special cases. With a codebook, four more
 * columns give the original name, value, value label and status; one flag governs them in both
 * header and rows, so the two must be changed together.
 */
#include "report/tables/scales_table.h"

#include <vector>

#include "report/tables/csv_table.h"
#include "report/scales.h"
#include "report/variable_names.h"

namespace report {

namespace {

const char* StatusWord(CodeStatus status) {
  switch (status) {
    case CodeStatus::kCode: return "code";
    case CodeStatus::kSpecial: return "special";
    case CodeStatus::kDropped: return "dropped";
    case CodeStatus::kMissing: return "missing";
  }
  // Reached only by a status outside the listed ones; the field is then blank.
  return "";
}

// Collects the remarks on one code, joined by "; ". A code outside the pair's cases that is also
// CASE ELSE on one scale gets both remarks, in that order; an ordinary code gets an empty note.
std::string Note(const ScaleCode& code) {
  std::string note;
  if (!code.inPairCases) note = "not among the pair's cases";
  for (int s = 0; s < kScaleCount; ++s) {
    if (!code.caseElse[static_cast<std::size_t>(s)]) continue;
    if (!note.empty()) note += "; ";
    note += std::string("CASE ELSE on the ") + ScaleWord(s) +
            " scale: the check used the run's table value, the syntax leaves it missing";
  }
  return note;
}

std::string CheckValueText(const std::optional<float>& value) {
  return value ? ShortestText(*value) : std::string();
}

}  // namespace

std::string ScalesTableText(const ReportModel& model, bool spreadsheet) {
  CsvTable table(spreadsheet);
  const bool codebook = model.codebook.has_value();
  std::vector<std::string> header = {"pair", "name_i", "name_j", "variable"};
  if (codebook) header.push_back("original_name");
  header.push_back("code");
  if (codebook) header.insert(header.end(), {"value", "value_label", "status"});
  header.insert(header.end(), {"first", "second", "third", "new_first", "new_second", "new_third",
                               "note"});
  table.Row(header);
  for (const PairScales& pair : ComposeScales(model)) {
    for (const VariableScales* scales : {&pair.i, &pair.j}) {
      // Looked up once per variable, outside the loop over codes. Null covers both a run without a
      // codebook and a variable the codebook lacks.
      const CodebookVariable* entry = codebook ? model.codebook->Find(scales->name) : nullptr;
      for (const ScaleCode& code : scales->codes) {
        std::vector<std::string> row = {IntegerText(pair.number), pair.pair->nameI,
                                        pair.pair->nameJ, scales->name};
        if (codebook) row.push_back(OriginalName(model, scales->name));
        row.push_back(IntegerText(code.code));
        if (codebook) {
          // A code the codebook does not know still gets its row, with value, label and status
          // blank, so the columns stay aligned.
          const CodebookCode* known = entry != nullptr ? entry->FindCode(code.code) : nullptr;
          row.push_back(known != nullptr ? known->value : std::string());
          row.push_back(known != nullptr ? known->valueLabel : std::string());
          row.push_back(known != nullptr ? StatusWord(known->status) : "");
        }
        // The check values and then the new names must come to three each, in scale order, to fill
        // the columns from first to new_third. The names are the same on all rows of a variable.
        for (const auto& value : code.checkValues) row.push_back(CheckValueText(value));
        for (const std::string& name : scales->newNames) row.push_back(name);
        row.push_back(Note(code));
        table.Row(row);
      }
    }
  }
  return table.text();
}

// The excel option selects the spreadsheet flavour; the file name is the same either way.
void WriteScalesTable(const ReportModel& model, const ReportOptions& options, OutputStage& out) {
  out.Write("scales.csv", ScalesTableText(model, options.excel));
}

}  // namespace report
