// The texts of the files an import writes. Every one ends its lines with
// CR LF, as merovant's own files do.
#ifndef IMPORT_OUTPUT_FILES_H_
#define IMPORT_OUTPUT_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/code_mapping.h"
#include "import/dataset.h"
#include "import/options.h"

namespace survey_import {

struct ImportedVariable {
  std::string name;  // the suffix of its case file
  const Column* column = nullptr;
  const VariableCodes* codes = nullptr;
};

// One line per case: the code right-aligned in `width` columns from
// column 1, or nothing for no answer (a field of blanks would read as 0).
std::string CaseFileText(const Column& column, const VariableCodes& codes, std::int64_t caseCount);

// `text` made safe inside a quoted list item: the list reader ends such an
// item at the next double quote or line end and the whole file at a Ctrl-Z,
// so quotes become single quotes and control characters blanks.
std::string QuotableText(std::string_view text);

// The remark of a variable: its original name, then ": " and its label.
std::string RemarkText(const Column& column);

// One six-item record per variable: name, start column 1, width, special
// code, top code, quoted remark.
std::string VariableListText(const std::vector<ImportedVariable>& variables);

// The four answers merovant asks for.
std::string AnswersText(std::size_t variableCount, std::int64_t caseCount);

// quillon's label text: "V <name> <label>" per variable. quillon takes each
// line from its first capital V, which is therefore the first character,
// and keeps kLabelRecordLength bytes of it: longer labels are cut there, at
// the start of the character that would not fit.
inline constexpr std::size_t kLabelRecordLength = 116;
std::string LabelsText(const std::vector<ImportedVariable>& variables);

// One row per input variable (name, original name, label, status, reason;
// kind "variable"), each imported one followed by a row per code, one per
// value label that no case holds, and one for its cases without an answer.
// The spreadsheet flavour starts with a UTF-8 byte order mark and
// separates fields by semicolons.
std::string CodebookText(const std::vector<Column>& columns,
                         const std::vector<VariableCodes>& codes,
                         const std::vector<std::string>& names,
                         CodebookFlavour flavour = CodebookFlavour::kCsv);

// A CSV field, quoted when it holds the separator, a quote, a line break or
// outer blanks.
std::string CsvField(std::string_view text, char separator = ',');

}  // namespace survey_import

#endif  // IMPORT_OUTPUT_FILES_H_
