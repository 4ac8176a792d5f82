/*
 * Turns codebook CSV and label text into lookup tables and checks a codebook against the results
 * of a run. ParseCodebook lets ParseCsv collect the rows, finds its columns by header name and
 * then walks the rows once, so a variable's row has to come before its code rows. The fit checks
 * run while results are being read: CheckCodebookFitsRun comes first, and CheckCodebookFitsPair,
 * called for each pair, relies on it having passed. Bad input leaves as a ReportError that names
 * the file and, where there is one, the line.
 */
#include "report/results/codebook.h"

#include <csv.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>
#include <vector>

#include "report/results/input_file.h"
#include "report/report_error.h"
#include "report/results/results_reader.h"
#include "text/utf8.h"

namespace report {

namespace {

using Row = std::vector<std::string>;

// libcsv reports through C callbacks; rows are collected with the line
// each one began on.
struct CsvRows {
  std::vector<Row> rows;
  std::vector<std::int64_t> lines;
  Row current;
  std::int64_t line = 1;       // the line the parser is on
  std::int64_t rowStart = 1;   // the line the current row began on
  bool rowOpen = false;

  // Called once a field is complete. The first field of a row marks the row as open and settles
  // its line; the bytes are copied because libcsv reuses its buffer.
  static void OnField(void* field, std::size_t size, void* data) {
    auto* self = static_cast<CsvRows*>(data);
    if (!self->rowOpen) {
      self->rowOpen = true;
      self->lineOfRow = self->rowStart;
    }
    self->current.emplace_back(static_cast<const char*>(field), size);
  }
  static void OnRow(int, void* data) {
    auto* self = static_cast<CsvRows*>(data);
    self->rows.push_back(std::move(self->current));
    self->lines.push_back(self->lineOfRow);
    self->current.clear();
    self->rowOpen = false;
  }
  std::int64_t lineOfRow = 1;
};

// Judges by the first line alone. A semicolon must outnumber the commas and at least equal the
// tabs, a tab must outnumber both, and anything else gives a comma. The header
// name;original_name;label has 2 semicolons and no comma, so it gives a semicolon; one comma and
// one semicolon give a comma, as does an empty text.
char DelimiterOf(std::string_view text) {
  std::string_view header = text.substr(0, text.find_first_of("\r\n"));
  const auto commas = std::count(header.begin(), header.end(), ',');
  const auto semicolons = std::count(header.begin(), header.end(), ';');
  const auto tabs = std::count(header.begin(), header.end(), '\t');
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

// Parses the CSV text line by line of input, so that every row knows the
// line it starts on (a quoted field may span lines).
void ParseCsv(std::string_view text, const std::string& path, CsvRows* rows) {
  csv_parser parser;
  // Strict mode refuses stray quotes, and CSV_STRICT_FINI makes csv_fini fail when the text ends
  // inside a quoted field.
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    throw ReportError(path, 0, "out of memory");
  }
  csv_set_delim(&parser, static_cast<unsigned char>(DelimiterOf(text)));
  std::size_t start = 0;
  bool failed = false;
  while (start < text.size() && !failed) {
    std::size_t stop = text.find('\n', start);
    // The newline stays in its chunk, as the parser needs it to end a row; a last line without one
    // runs to the end of the text.
    stop = stop == std::string_view::npos ? text.size() : stop + 1;
    if (!rows->rowOpen) rows->rowStart = rows->line;
    std::string_view chunk = text.substr(start, stop - start);
    if (csv_parse(&parser, chunk.data(), chunk.size(), CsvRows::OnField, CsvRows::OnRow, rows) !=
        chunk.size()) {
      failed = true;
      break;
    }
    start = stop;
    ++rows->line;
  }
  if (!failed && csv_fini(&parser, CsvRows::OnField, CsvRows::OnRow, rows) != 0) failed = true;
  std::string reason = failed ? csv_strerror(csv_error(&parser)) : "";
  csv_free(&parser);
  if (failed) {
    const std::int64_t line = rows->rowOpen ? rows->lineOfRow : rows->line;
    throw ReportError(path, line,
                      (line == 1 ? "not a merovant-import codebook: " : "not a readable CSV file: ") +
                          reason);
  }
}

// The whole text must be used up: 12a, a leading space and a plus sign fail, 1000 and -1 are out
// of range, and 007 gives 7. After a false return *code may have been changed.
bool ParseCode(const std::string& text, int* code) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *code);
  return ec == std::errc() && ptr == text.data() + text.size() && *code >= 0 && *code <= 999;
}

// An empty field counts as 0, so a codebook without a cases column still parses.
bool ParseCount(const std::string& text, std::int64_t* count) {
  if (text.empty()) {
    *count = 0;
    return true;
  }
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *count);
  return ec == std::errc() && ptr == text.data() + text.size() && *count >= 0;
}

const std::set<std::string>& CodeStatuses() {
  static const std::set<std::string> statuses = {"code",    "special",   "dropped",
                                                 "missing", "no answer", "unused label"};
  return statuses;
}

// Any other word gives kCode, so a row with a code and an unfamiliar status is kept as an ordinary
// code.
CodeStatus StatusOf(const std::string& word) {
  if (word == "special") return CodeStatus::kSpecial;
  if (word == "dropped") return CodeStatus::kDropped;
  if (word == "missing" || word == "no answer") return CodeStatus::kMissing;
  return CodeStatus::kCode;
}

// An imported variable's status may carry a note for the reader after a
// comma ("imported, fewer than three categories"); what counts here is that
// it was imported.
std::string WithoutNote(const std::string& status) {
  const std::string imported = "imported, ";
  return status.compare(0, imported.size(), imported) == 0 ? "imported" : status;
}

}  // namespace

Codebook ParseCodebook(std::string_view bytes, const std::string& path) {
  // A byte order mark left in place would become part of the first column name, and that column
  // would not be found.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  CsvRows csv;
  ParseCsv(bytes, path, &csv);
  if (csv.rows.empty()) throw ReportError(path, 0, "is empty, not a codebook");

  const Row& header = csv.rows[0];
  for (const std::string& name : header) {
    if (!text::IsUtf8(name)) throw ReportError(path, 1, "not a merovant-import codebook: its header is not UTF-8 text");
  }
  // Tries the names in the order given and returns the index of the first that the header has. An
  // absent optional column gives -1, which field() below reads as empty text; an absent required
  // one is reported under its first name.
  auto column = [&](std::initializer_list<const char*> names, bool required) -> std::ptrdiff_t {
    for (const char* name : names) {
      auto it = std::find(header.begin(), header.end(), name);
      if (it != header.end()) return it - header.begin();
    }
    if (required) {
      throw ReportError(path, 1, std::string("not a merovant-import codebook: no column \"") +
                                     *names.begin() + "\"");
    }
    return -1;
  };
  const auto nameAt = column({"name"}, true);
  const auto originalAt = column({"original_name"}, true);
  const auto labelAt = column({"label"}, false);
  // Newer codebooks say in "kind" what a row is and keep "status" for the
  // variable's; older ones said both in "status".
  const auto statusAt = column({"status", "kind"}, true);
  const auto kindAt = column({"kind"}, false);
  const auto reasonAt = column({"reason"}, false);
  const auto codeAt = column({"code"}, true);
  const auto valueAt = column({"value"}, true);
  const auto valueLabelAt = column({"value_label"}, false);
  const auto casesAt = column({"cases"}, false);

  Codebook codebook;
  codebook.path = path;
  for (std::size_t r = 1; r < csv.rows.size(); ++r) {
    const Row& row = csv.rows[r];
    const std::int64_t line = csv.lines[r];
    if (row.size() == 1 && row[0].empty()) continue;  // a blank line
    // Equal lengths make each column index valid in each row, so field() needs no range check.
    if (row.size() != header.size()) {
      throw ReportError(path, line, "has " + std::to_string(row.size()) +
                                        " fields, the header has " +
                                        std::to_string(header.size()));
    }
    // Its texts reach tables and syntax files that are UTF-8 throughout.
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (!text::IsUtf8(row[k])) {
        throw ReportError(path, line, "its \"" + header[k] +
                                          "\" is not UTF-8 text (merovant-import writes UTF-8:"
                                          " was the codebook saved in another encoding?)");
      }
    }
    auto field = [&](std::ptrdiff_t at) {
      return at < 0 ? std::string() : row[static_cast<std::size_t>(at)];
    };
    const std::string name = field(nameAt);
    // With a kind column, a row of kind special has the status special whatever its status column
    // says, and a row of kind variable takes the status column, where "imported, fewer than three
    // categories" becomes imported. Without one, the status column serves for both.
    const std::string kind = kindAt >= 0 ? field(kindAt) : field(statusAt);
    const std::string status =
        WithoutNote(kindAt >= 0 && kind != "variable" ? kind : field(statusAt));
    const std::string codeText = field(codeAt);
    // A value label that no case holds names no code.
    if (kind == "unused label") continue;
    // A filled code field or a code word as kind is enough, so a missing row without a code still
    // counts as a code row.
    const bool codeRow = !codeText.empty() || CodeStatuses().count(kind) > 0;
    // A variable that was not imported has no name and no case file.
    if (name.empty() && !codeRow && status != "imported") {
      codebook.unnamedOriginalNames.push_back(field(originalAt));
      continue;
    }
    if (name.empty()) throw ReportError(path, line, "a row without a name");
    if (!codeRow) {
      if (codebook.byName.count(name) > 0) {
        throw ReportError(path, line, "variable " + name + " is listed twice");
      }
      CodebookVariable variable;
      variable.name = name;
      variable.originalName = field(originalAt);
      variable.label = field(labelAt);
      variable.status = status;
      variable.reason = field(reasonAt);
      // The size before push_back is the index the new variable gets; an index stays valid when
      // the vector grows.
      codebook.byName[name] = codebook.variables.size();
      codebook.variables.push_back(std::move(variable));
      continue;
    }
    auto owner = codebook.byName.find(name);
    if (owner == codebook.byName.end()) {
      throw ReportError(path, line, "a code of " + name + " before its variable row");
    }
    CodebookCode code;
    code.status = StatusOf(status);
    if (!codeText.empty()) {
      int value = 0;
      if (!ParseCode(codeText, &value)) {
        throw ReportError(path, line, "code \"" + codeText + "\" is not a whole number 0..999");
      }
      code.code = value;
    } else if (code.status == CodeStatus::kCode || code.status == CodeStatus::kSpecial) {
      throw ReportError(path, line, "a " + status + " row without its code");
    }
    code.value = field(valueAt);
    code.valueLabel = field(valueLabelAt);
    if (!ParseCount(field(casesAt), &code.cases)) {
      throw ReportError(path, line, "cases \"" + field(casesAt) + "\" is not a count");
    }
    CodebookVariable& variable = codebook.variables[owner->second];
    if (code.code && variable.FindCode(*code.code) != nullptr) {
      throw ReportError(path, line, "code " + codeText + " of " + name + " is listed twice");
    }
    variable.codes.push_back(std::move(code));
  }
  return codebook;
}

Codebook ReadCodebook(const std::string& path, text::Platform& platform) {
  return ParseCodebook(ReadInputFile(path, platform), path);
}

void CheckCodebookFitsRun(const Codebook& codebook, const Results& results) {
  for (const VariableRecord& variable : results.run.variables) {
    const CodebookVariable* entry = codebook.Find(variable.name);
    if (entry == nullptr) {
      throw ReportError(codebook.path, 0,
                        "does not fit " + results.path + ": it has no variable " + variable.name +
                            " (is it the codebook of that import?)");
    }
    if (entry->status != "imported") {
      throw ReportError(codebook.path, 0,
                        "does not fit " + results.path + ": variable " + variable.name + " is " +
                            entry->status + ", not imported");
    }
  }
}

void CheckCodebookFitsPair(const Codebook& codebook, const Results& results,
                           const PairRecord& pair) {
  // Codes of the passes that count the variables' own codes must be codes
  // of the codebook, or the syntax would miss them.
  for (const PassRecord& pass : pair.passes) {
    if (pass.codesAreScaleValues) continue;
    // Neither lookup is tested for null: the pass must name a variable of the run, and
    // CheckCodebookFitsRun must have found each of those in the codebook.
    const VariableRecord* scaled = results.run.Variable(pass.scaled);
    const CodebookVariable* entry = codebook.Find(scaled->name);
    for (int code : pass.codesBefore) {
      if (entry->FindCode(code) == nullptr) {
        throw ReportError(codebook.path, 0,
                          "does not fit " + results.path + ": variable " + scaled->name +
                              " has no code " + std::to_string(code) + ", which pass " +
                              std::to_string(pass.pass) + " of pair " + pair.nameI + ", " +
                              pair.nameJ + " met");
      }
    }
  }
}

// The handlers keep a reference to the codebook, so it has to outlive them.
ResultsHandlers CodebookChecks(const Codebook& codebook) {
  ResultsHandlers handlers;
  handlers.run = [&codebook](const Results& results) { CheckCodebookFitsRun(codebook, results); };
  handlers.pair = [&codebook](const Results& results, const PairRecord& pair) {
    CheckCodebookFitsPair(codebook, results, pair);
  };
  return handlers;
}

// Traced on V A x: the rest after V is cut to "A x", the name ends at its first space, and the
// label is x. Blank lines are skipped but still counted in line numbers.
LabelTexts ParseLabelTexts(std::string_view bytes, const std::string& path) {
  LabelTexts labels;
  labels.path = path;
  std::int64_t line = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    ++line;
    std::size_t stop = bytes.find('\n', start);
    std::string_view text =
        bytes.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start);
    start = stop == std::string_view::npos ? bytes.size() : stop + 1;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.find_first_not_of(" \t") == std::string_view::npos) continue;
    // The first capital V of the line is taken, whatever stands before it, and only a space or the
    // line's end may follow.
    std::size_t v = text.find('V');
    if (v == std::string_view::npos || (v + 1 < text.size() && text[v + 1] != ' ')) {
      throw ReportError(path, line, "not a label line (V NAME LABEL)");
    }
    std::string_view rest = text.substr(v + 1);
    // When only spaces are left, find_first_not_of gives npos; min turns that into the whole
    // length, so the name is empty and refused below.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    std::size_t nameEnd = rest.find(' ');
    std::string name(rest.substr(0, nameEnd));
    if (name.empty()) throw ReportError(path, line, "a label line without a name");
    // Only the one space after the name is dropped; further spaces stay in the label.
    std::string_view label = nameEnd == std::string_view::npos ? "" : rest.substr(nameEnd + 1);
    // A name given twice keeps its last label.
    labels.byName[name] = std::string(label);
  }
  return labels;
}

LabelTexts ReadLabelTexts(const std::string& path, text::Platform& platform) {
  return ParseLabelTexts(ReadInputFile(path, platform), path);
}

}  // namespace report
