/*
 * Builds the texts of the files an import writes and returns them as strings; nothing here touches
 * the disk. A variable arrives as its Column, with name, label and cells, and its VariableCodes,
 * with width, codes and outcome, and the two are combined into case lines, list records, label
 * lines or codebook rows. Labels pass through OneLine or CSV quoting on the way, so that a line
 * break in one cannot start a new record. The functions share no state and can be called in any
 * order.
 */
#include "import/output_files.h"

#include <charconv>

#include "import/text_encoding.h"
#include "text/csv_field.h"

namespace survey_import {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The longest value, -9223372036854775808, has 20 characters, so 24 bytes are enough and the
// conversion cannot fail. to_chars writes no terminating zero, which is why the end pointer bounds
// the append.
void AppendInt(std::string* out, std::int64_t value) {
  char buffer[24];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out->append(buffer, ptr);
}

std::string IntText(std::int64_t value) {
  std::string text;
  AppendInt(&text, value);
  return text;
}

// Labels become one line of a text file: no line breaks or other control
// characters in them.
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    // Each control byte becomes one blank, so the length in bytes stays and CR LF turns into two
    // blanks. The unsigned cast keeps the bytes of UTF-8 characters, 0x80 and up, from comparing
    // as negative and being blanked.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return line;
}

const char* KindText(CodeKind kind) {
  switch (kind) {
    case CodeKind::kValid:
      return "code";
    case CodeKind::kSpecial:
      return "special";
    case CodeKind::kDropped:
      return "dropped";
  }
  return "";
}

// An empty field still gets its separator, so the columns after it stay in place.
void AppendRow(std::string* out, char separator, const std::vector<std::string>& fields) {
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out->push_back(separator);
    text::AppendCsvField(fields[k], separator, out);
  }
  out->append(kLineEnd);
}

const char* StatusText(Outcome outcome) {
  switch (outcome) {
    case Outcome::kImported:
      return "imported";
    case Outcome::kSkipped:
      return "skipped";
    case Outcome::kNotSelected:
      return "not selected";
    case Outcome::kWeight:
      return "weight";
  }
  return "";
}

}  // namespace

// A negative code from CaseCode means no answer and leaves the line empty, so that lines and cases
// stay in step. `codes.width` must be at least the number of digits of the largest code: the
// padding is width minus length, cast to unsigned. With width 3, code 40 becomes one blank and
// "40".
std::string CaseFileText(const Column& column, const VariableCodes& codes, std::int64_t caseCount) {
  std::string text;
  text.reserve(static_cast<std::size_t>(caseCount) * static_cast<std::size_t>(codes.width + 2));
  char digits[8];
  for (std::int64_t k = 0; k < caseCount; ++k) {
    int code = CaseCode(column, codes, static_cast<std::size_t>(k));
    if (code >= 0) {
      auto [ptr, ec] = std::to_chars(digits, digits + sizeof digits, code);
      auto length = static_cast<int>(ptr - digits);
      text.append(static_cast<std::size_t>(codes.width - length), ' ');
      text.append(digits, ptr);
    }
    text.append(kLineEnd);
  }
  return text;
}

std::string QuotableText(std::string_view text) {
  std::string quotable = OneLine(text);
  for (char& c : quotable) {
    if (c == '"') c = '\'';
  }
  return quotable;
}

std::string RemarkText(const Column& column) {
  if (column.label.empty()) return column.name;
  return column.name + ": " + column.label;
}

// `column` and `codes` of each entry are dereferenced unchecked and must be set.
std::string VariableListText(const std::vector<ImportedVariable>& variables) {
  std::string text;
  for (const ImportedVariable& variable : variables) {
    text += variable.name;
    text += ",1,";
    AppendInt(&text, variable.codes->width);
    text += ',';
    AppendInt(&text, variable.codes->specialCode);
    text += ',';
    AppendInt(&text, variable.codes->topCode);
    text += ",\"";
    text += QuotableText(RemarkText(*variable.column));
    text += '"';
    text += kLineEnd;
  }
  return text;
}

std::string AnswersText(std::size_t variableCount, std::int64_t caseCount) {
  std::string text = "d:VARS.TXT";
  text += kLineEnd;
  AppendInt(&text, static_cast<std::int64_t>(variableCount));
  text += kLineEnd;
  AppendInt(&text, caseCount);
  text += kLineEnd;
  text += "1";
  text += kLineEnd;
  return text;
}

std::string LabelsText(const std::vector<ImportedVariable>& variables) {
  std::string text;
  for (const ImportedVariable& variable : variables) {
    const Column& column = *variable.column;
    std::string line = "V " + variable.name + " ";
    std::string label = OneLine(column.label.empty() ? column.name : column.label);
    // The prefix counts towards the record: "V A1 " takes 5 bytes and leaves 111 for the label. A
    // prefix of 116 bytes or more leaves 0 instead of wrapping round below zero.
    std::size_t room = kLabelRecordLength > line.size() ? kLabelRecordLength - line.size() : 0;
    line.append(label, 0, Utf8CutLength(label, room));
    text += line;
    text += kLineEnd;
  }
  return text;
}

// `columns`, `codes` and `names` run in parallel: index k is the same variable in all three, so
// the other two must be at least as long as `columns`.
std::string CodebookText(const std::vector<Column>& columns,
                         const std::vector<VariableCodes>& codes,
                         const std::vector<std::string>& names, CodebookFlavour flavour) {
  const char separator = flavour == CodebookFlavour::kSpreadsheet ? ';' : ',';
  std::string text = flavour == CodebookFlavour::kSpreadsheet ? "\xEF\xBB\xBF" : "";
  auto row = [&text, separator](const std::vector<std::string>& fields) {
    AppendRow(&text, separator, fields);
  };
  row({"name", "original_name", "label", "status", "reason", "kind", "code", "value",
       "value_label", "cases"});
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const Column& column = columns[k];
    const VariableCodes& variable = codes[k];
    const std::string& name = names[k];
    // Stays empty for a variable that is not imported, which is not the same as "0". Dropped
    // values are no answers: 5 cases with a code and 2 dropped ones give 5.
    std::string answered;
    if (variable.outcome == Outcome::kImported) {
      std::int64_t cases = 0;
      for (const CodeEntry& entry : variable.codes) {
        if (entry.kind != CodeKind::kDropped) cases += entry.cases;
      }
      answered = IntText(cases);
    }
    std::string status = StatusText(variable.outcome);
    if (variable.outcome == Outcome::kImported && variable.fewCategories) {
      status += ", fewer than three categories";
    }
    row({name, column.name, column.label, status, variable.reason,
         "variable", "", "", "", answered});
    if (variable.outcome != Outcome::kImported) continue;
    for (const CodeEntry& entry : variable.codes) {
      row({name, column.name, "", "", "", KindText(entry.kind),
           entry.code >= 0 ? IntText(entry.code) : "", entry.value, entry.label,
           IntText(entry.cases)});
    }
    for (const UnusedLabel& unused : column.unusedLabels) {
      row({name, column.name, "", "", "", "unused label", "", unused.value, unused.label, "0"});
    }
    if (variable.missingCases > 0) {
      row({name, column.name, "", "", "", "no answer", "", "", "",
           IntText(variable.missingCases)});
    }
  }
  return text;
}

std::string CsvField(std::string_view text, char separator) {
  std::string field;
  text::AppendCsvField(text, separator, &field);
  return field;
}

}  // namespace survey_import
