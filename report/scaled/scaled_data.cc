/*
 * Plans the scale columns added to a copy of the survey, recodes single cells into them and picks
 * the writer for the input's format. WriteScaledFile settles the format from the extension, takes
 * the columns from the R syntax plan, opens the output and hands all three to the CSV or the
 * ReadStat writer. ScaledColumn::ValueOf then turns a source cell into a step. The two checks
 * compare the data with the codebook, first by variable names and, once the cases are counted, by
 * their number.
 */
#include "report/scaled/scaled_data.h"

#include <charconv>
#include <memory>
#include <set>

#include "report/report_error.h"
#include "report/scaled/scaled_writers.h"
#include "report/syntax/syntax_plan.h"

namespace report {

namespace {

// Does not report a failed parse, which would leave 0. The texts it gets come from DataValue,
// where data_values.cc puts only what it has parsed whole or printed from an integer.
double NumberOf(const std::string& text) {
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Strips spaces but no tabs; a text of nothing but spaces becomes empty.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A single number becomes a band whose ends are equal, so Fits needs one comparison for both
// kinds: 2.5 is kept as 2.5 to 2.5.
ScaledColumn::Match MatchOf(const DataValue& value, int step) {
  ScaledColumn::Match match;
  match.value = step;
  switch (value.kind) {
    case ValueKind::kNumber:
      match.kind = CellValue::Kind::kNumber;
      match.low = match.high = NumberOf(value.number);
      break;
    case ValueKind::kRange:
      match.kind = CellValue::Kind::kNumber;
      match.low = NumberOf(value.low);
      match.high = NumberOf(value.high);
      break;
    case ValueKind::kTagged:
      match.kind = CellValue::Kind::kTagged;
      match.tag = value.tag;
      break;
    case ValueKind::kText:
      match.kind = CellValue::Kind::kText;
      match.text = value.text;
      break;
  }
  return match;
}

// Kinds must agree before values are compared, so the text "3" does not fit the number 3, and a
// missing cell fits nothing. Only the cell loses its trailing blanks; leading blanks count, and
// the match text is compared as it stands.
bool Fits(const ScaledColumn::Match& match, const CellValue& cell) {
  if (match.kind != cell.kind) return false;
  switch (cell.kind) {
    case CellValue::Kind::kNumber: return cell.number >= match.low && cell.number <= match.high;
    case CellValue::Kind::kText: return WithoutTrailingBlanks(cell.text) == match.text;
    case CellValue::Kind::kTagged: return cell.tag == match.tag;
    case CellValue::Kind::kMissing: return false;
  }
  return false;
}

}  // namespace

std::optional<int> ScaledColumn::ValueOf(const CellValue& cell) const {
  // recode.R assigns step after step, so a value two steps list takes the
  // later one.
  std::optional<int> value;
  // The loop must not stop at the first fit. If step 0 lists the band 1..3 and step 1 the value 3,
  // a cell of 3 takes 0 first and then 1, which is the result.
  for (const Match& match : matches) {
    if (Fits(match, cell)) value = match.value;
  }
  return value;
}

std::vector<ScaledColumn> PlanScaledColumns(const ReportModel& model) {
  std::vector<ScaledColumn> columns;
  for (const PairPlan& pair : PlanSyntax(model, "R").pairs) {
    for (const NewVariable& variable : pair.variables) {
      ScaledColumn column;
      column.name = variable.name;
      column.label = variable.label;
      column.source = variable.source;
      for (const RecodeStep& step : variable.steps) {
        column.steps.push_back({step.value, step.label});
        for (const DataValue& value : step.matches) {
          // Matches are appended step by step in the plan's order, which ValueOf depends on when
          // two steps overlap. Each match carries its step's value, so recoding does not need
          // `steps`, which hold the labels.
          column.matches.push_back(MatchOf(value, step.value));
        }
      }
      columns.push_back(std::move(column));
    }
  }
  return columns;
}

// Gives nothing for blank text and for whatever does not parse to its end. With decimal commas
// "2,5" is read as 2.5 and "2.5" still passes, but "1.5,2" is refused because it has both signs.
std::optional<double> CsvNumber(std::string_view text, bool commaDecimals) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  std::string pointed(text);
  if (commaDecimals) {
    const std::size_t comma = pointed.find(',');
    if (comma != std::string::npos) {
      if (pointed.find('.') != std::string::npos) return std::nullopt;
      // Only the first comma becomes a point; a second one stays, stops the parse and so refuses
      // "1,2,3".
      pointed[comma] = '.';
    }
  }
  const char* begin = pointed.data();
  const char* end = begin + pointed.size();
  // from_chars accepts a minus sign but no plus, so a plus is skipped by hand.
  if (*begin == '+') ++begin;
  // from_chars would take "inf" and "nan", which no survey code is.
  if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.' || *begin == '-')) {
    return std::nullopt;
  }
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

void CheckDataFitsCodebook(const Codebook& codebook, const std::vector<std::string>& names,
                           const std::string& dataPath) {
  // Variables listed without a name in the codebook still belong to the survey, so their original
  // names count as known. Names are compared as sets, which leaves the file free to have its
  // columns in another order. Missing names are reported before added ones.
  std::set<std::string> inCodebook(codebook.unnamedOriginalNames.begin(),
                                   codebook.unnamedOriginalNames.end());
  for (const CodebookVariable& variable : codebook.variables) inCodebook.insert(variable.originalName);
  const std::set<std::string> inData(names.begin(), names.end());
  for (const std::string& name : inCodebook) {
    if (inData.count(name) == 0) {
      throw ReportError(dataPath, 0,
                        "is not the file of the codebook " + codebook.path + ": it has no variable " +
                            name);
    }
  }
  for (const std::string& name : names) {
    if (inCodebook.count(name) == 0) {
      throw ReportError(dataPath, 0,
                        "is not the file of the codebook " + codebook.path + ": its variable " +
                            name + " is not in the codebook");
    }
  }
}

void CheckCaseCount(const Codebook& codebook, std::int64_t cases, const std::string& dataPath) {
  // The first imported variable settles the question: the case counts of its codes must add up to
  // the number of cases read. A codebook without an imported variable passes unchecked.
  for (const CodebookVariable& variable : codebook.variables) {
    if (variable.status != "imported") continue;
    std::int64_t counted = 0;
    for (const CodebookCode& code : variable.codes) counted += code.cases;
    if (counted != cases) {
      throw ReportError(dataPath, 0,
                        "is not the file of the codebook " + codebook.path + ": it has " +
                            std::to_string(cases) + " cases, the codebook counted " +
                            std::to_string(counted) + " (an import with --cases reads fewer)");
    }
    return;
  }
}

namespace {

// Takes what follows the last dot of the whole path, so a dot in a directory name can yield
// something like "d/survey", which matches no known format. Lower-casing covers A to Z, whatever
// the locale, so "SAV" is read as "sav".
std::string ExtensionOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

}  // namespace

// An unknown extension is not explained here but gives nothing, as a writable one does;
// ScaledFormatOf is what refuses it.
std::optional<std::string> ScaledCopySkipped(const std::string& dataPath) {
  const std::string extension = ExtensionOf(dataPath);
  if (extension != "por" && extension != "xpt") return std::nullopt;
  return std::string(extension == "por" ? "an SPSS portable file" : "a SAS transport file") +
         " is not copied (the copy is written from .sav, .zsav, .dta, .sas7bdat, .csv and"
         " .tsv files): save the survey as one of them and give that file to --data";
}

ScaledFormat ScaledFormatOf(const std::string& dataPath) {
  const std::string extension = ExtensionOf(dataPath);
  if (extension == "sav" || extension == "zsav") return ScaledFormat::kSav;
  if (extension == "dta") return ScaledFormat::kDta;
  if (extension == "sas7bdat") return ScaledFormat::kSas7bdat;
  if (extension == "csv") return ScaledFormat::kCsv;
  if (extension == "tsv") return ScaledFormat::kTsv;
  throw ReportError(dataPath, 0,
                    "cannot be scaled: give a .sav, .zsav, .dta, .sas7bdat, .csv or .tsv file");
}

std::string ScaledFileName(ScaledFormat format) {
  switch (format) {
    case ScaledFormat::kDta: return "scaled.dta";
    case ScaledFormat::kCsv: return "scaled.csv";
    case ScaledFormat::kTsv: return "scaled.tsv";
    // A SAS data file is copied as an SPSS file. The cases are spelled out without a default, so
    // that a compiler can warn when a new format is not handled.
    case ScaledFormat::kSav:
    case ScaledFormat::kSas7bdat: break;
  }
  return "scaled.sav";
}

void WriteScaledFile(const ReportModel& model, const std::string& dataPath, OutputStage& out,
                     text::Platform& platform) {
  const ScaledFormat format = ScaledFormatOf(dataPath);
  const std::vector<ScaledColumn> columns = PlanScaledColumns(model);
  // The stream is opened after the format check and the planning, so an extension that is refused
  // leaves no output begun.
  std::unique_ptr<OutputStream> stream = out.OpenStream(ScaledFileName(format));
  if (format == ScaledFormat::kCsv || format == ScaledFormat::kTsv) {
    WriteScaledCsv(model, columns, dataPath, format == ScaledFormat::kTsv, *stream, platform);
  } else {
    WriteScaledReadStat(model, columns, dataPath, format, *stream, platform);
  }
  // Reached only when the writer returns normally; an exception leaves the stream without Close.
  stream->Close();
}

void WriteScaledData(const ReportModel& model, const ReportOptions& options, OutputStage& out,
                     text::Platform& platform) {
  if (options.dataPath.empty()) return;
  WriteScaledFile(model, options.dataPath, out, platform);
}

}  // namespace report
