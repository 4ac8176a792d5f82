/*
 * Turns CSV or TSV bytes into a Dataset. They pass through a Utf8Decoder and, chunk by chunk,
 * through CsvParser to libcsv, whose callbacks hand fields and row ends to CsvCases; the first row
 * makes the columns, later rows fill a builder for each selected one. The first chunk settles the
 * separator before anything is parsed. Finish must follow the last chunk: it delivers a last row
 * that has no line break, then has the collected texts converted to numbers or dates.
 */
#include "import/csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "import/code_mapping.h"
#include "import/errors.h"
#include "import/text_encoding.h"

namespace survey_import {

namespace {

int IsBlankOnly(unsigned char c) { return c == CSV_SPACE ? 1 : 0; }

// libcsv reports fields and rows through C callbacks, which must not
// throw: a failure is noted here and raised once csv_parse returns.
class CsvCases {
 public:
  explicit CsvCases(const ImportOptions& options) : options_(options) {}

  static void OnField(void* field, std::size_t size, void* data) {
    static_cast<CsvCases*>(data)->Field(std::string_view(static_cast<const char*>(field), size));
  }
  static void OnRow(int, void* data) { static_cast<CsvCases*>(data)->RowEnd(); }

  // True after a ragged row or the last wanted case; Field and RowEnd then ignore what libcsv
  // still reports from the rest of the chunk.
  bool Stopped() const { return !error_.empty() || full_; }
  void set_delimiter(char delimiter) { delimiter_ = delimiter; }
  const std::string& error() const { return error_; }
  bool sawHeader() const { return header_done_; }
  Dataset Take();

 private:
  void Field(std::string_view field);
  void RowEnd();

  // Held by reference, so the caller's options must outlive this object.
  const ImportOptions& options_;
  char delimiter_ = ',';
  Dataset dataset_;
  // One per column, null where the column is not selected.
  std::vector<std::unique_ptr<ColumnBuilder>> builders_;
  bool header_done_ = false;
  bool full_ = false;
  // Index of the next field in the current row; at the row's end, the number of its fields.
  std::size_t field_ = 0;
  std::int64_t row_ = 0;  // rows ended so far, the header included
  std::string error_;
};

void CsvCases::Field(std::string_view field) {
  if (Stopped()) return;
  if (!header_done_) {
    Column column;
    column.name = std::string(field);
    column.textual = true;
    dataset_.columns.push_back(std::move(column));
  } else if (field_ < builders_.size() && builders_[field_]) {
    // NA and "." are how R, Stata and SAS write no answer, in any column.
    if (field == "NA" || field == ".") {
      // The callback cannot tell quoted from bare fields, so a quoted NA is missing too.
      builders_[field_]->AddMissing();
    } else {
      builders_[field_]->AddText(field, false);
    }
  }
  // Unselected and surplus fields count as well, since RowEnd checks the width of the whole row.
  ++field_;
}

void CsvCases::RowEnd() {
  if (Stopped()) return;
  ++row_;
  if (!header_done_) {
    header_done_ = true;
    for (std::size_t k = 0; k < dataset_.columns.size(); ++k) {
      Column& column = dataset_.columns[k];
      // A blank name becomes its position counted from 1, "column3" for the third, before
      // IsSelected is asked about it.
      if (column.name.find_first_not_of(" \t") == std::string::npos) {
        column.name = "column" + std::to_string(k + 1);
      }
      column.selected = IsSelected(options_, column.name);
    }
    // The columns vector is complete: pointers into it stay valid now.
    builders_.resize(dataset_.columns.size());
    for (std::size_t k = 0; k < dataset_.columns.size(); ++k) {
      if (dataset_.columns[k].selected) {
        builders_[k] = std::make_unique<ColumnBuilder>(
            &dataset_.columns[k],
            ValueLimit(options_.maxCategories, options_.bands,
                       DeclaredMissing(options_, dataset_.columns[k].name).size()));
      }
    }
  } else {
    // With three header columns, a first case of two fields gives "row 2 has 2 fields, the header
    // has 3".
    if (field_ != dataset_.columns.size()) {
      error_ = "row " + std::to_string(row_) + " has " + std::to_string(field_) +
               (field_ == 1 ? " field" : " fields") + ", the header has " +
               std::to_string(dataset_.columns.size());
      return;
    }
    ++dataset_.caseCount;
    // With maxCases at 2, the second case sets full_ and later rows are dropped; 0 sets no limit.
    if (options_.maxCases > 0 && dataset_.caseCount >= options_.maxCases) full_ = true;
  }
  field_ = 0;
}

// To be called once, as the dataset is moved out. Missing texts are declared while the values are
// still texts, because ConvertNumericText passes over declared ones: 1, 2 and a declared "none"
// still make a numeric column.
Dataset CsvCases::Take() {
  builders_.clear();
  // A file separated by semicolons comes from a locale that writes 1,5.
  DecimalMark mark = options_.decimalComma ? DecimalMark::kComma
                     : delimiter_ == ';'   ? DecimalMark::kPointOrComma
                                           : DecimalMark::kPoint;
  for (Column& column : dataset_.columns) {
    if (!column.selected) continue;
    DeclareMissing(DeclaredMissing(options_, column.name), &column);
    ConvertNumericText(&column, mark);
    ConvertIsoDates(&column);
  }
  return std::move(dataset_);
}

}  // namespace

// A given separator wins, then the tab dialect, then the counts: the header a;b;c,d has two
// semicolons against one comma, so ';' is taken. A header of a single name gets ','.
char DelimiterFor(std::string_view start, CsvDialect dialect, char given) {
  if (given != 0) return given;
  if (dialect == CsvDialect::kTab) return '\t';
  // The header row, read as far as it reaches in this chunk; separators
  // inside quotes do not count.
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : start) {
    if (c == '"') {
      // A doubled quote flips this twice and so leaves it as it was.
      quoted = !quoted;
    } else if (!quoted && (c == '\r' || c == '\n')) {
      break;
    } else if (!quoted) {
      commas += c == ',';
      semicolons += c == ';';
      tabs += c == '\t';
    }
  }
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

namespace {

// Feeds chunks of one file to libcsv.
class CsvParser {
 public:
  CsvParser(CsvDialect dialect, const ImportOptions& options)
      : dialect_(dialect), options_(options), cases_(options) {
    // CSV_STRICT makes csv_parse stop at a misplaced quote; CSV_STRICT_FINI makes csv_fini fail on
    // one left open.
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) throw ImportError("out of memory");
  }
  ~CsvParser() { csv_free(&parser_); }
  // parser_ owns a buffer that csv_free releases; a copy would release it a second time.
  CsvParser(const CsvParser&) = delete;
  CsvParser& operator=(const CsvParser&) = delete;

  // False once no more input is wanted (an error, or --cases reached).
  bool Feed(std::string_view chunk) {
    if (first_) {
      first_ = false;
      // A byte order mark left in place would become part of the first column's name.
      if (chunk.substr(0, 3) == "\xEF\xBB\xBF") chunk.remove_prefix(3);
      char delimiter = DelimiterFor(chunk, dialect_, options_.separator);
      csv_set_delim(&parser_, static_cast<unsigned char>(delimiter));
      cases_.set_delimiter(delimiter);
      // Where tabs separate fields, only blanks count as padding.
      if (delimiter == '\t') csv_set_space_func(&parser_, IsBlankOnly);
    }
    std::size_t used = csv_parse(&parser_, chunk.data(), chunk.size(), CsvCases::OnField,
                                 CsvCases::OnRow, &cases_);
    // libcsv takes fewer bytes than given when it meets malformed input. A ragged row noted
    // earlier in the chunk is reported instead, as it comes first in the file.
    if (used != chunk.size() && cases_.error().empty()) Fail();
    RaiseError();
    return !cases_.Stopped();
  }

  Dataset Finish() {
    // After a stop at maxCases the text may end inside a quoted field, which csv_fini would report
    // as an error.
    if (!cases_.Stopped()) {
      // A last row without a line break arrives through the callbacks here, so a ragged row can
      // still turn up.
      if (csv_fini(&parser_, CsvCases::OnField, CsvCases::OnRow, &cases_) != 0 ||
          csv_error(&parser_) != CSV_SUCCESS) {
        if (cases_.error().empty()) Fail();
      }
      RaiseError();
    }
    if (!cases_.sawHeader()) throw ImportError("no header row: the file is empty");
    return cases_.Take();
  }

 private:
  void Fail() {
    failure_ = std::string("malformed CSV: ") + csv_strerror(csv_error(&parser_)) +
               " (a quote inside an unquoted field, text after a closing quote, or a quote "
               "left open)";
  }
  void RaiseError() {
    if (!failure_.empty()) throw ImportError(failure_);
    if (!cases_.error().empty()) throw ImportError("ragged rows: " + cases_.error());
  }

  csv_parser parser_{};
  CsvDialect dialect_;
  const ImportOptions& options_;
  CsvCases cases_;
  bool first_ = true;
  std::string failure_;
};

}  // namespace

Dataset ReadCsvText(std::string_view bytes, CsvDialect dialect, const ImportOptions& options) {
  Utf8Decoder decoder(options.encoding);
  CsvParser parser(dialect, options);
  if (!bytes.empty()) parser.Feed(decoder.Feed(bytes));
  decoder.Finish();
  return parser.Finish();
}

// Streamed from the file in blocks for libcsv, which never opens files.
Dataset ReadCsvInput(const OpenedInput& input, CsvDialect dialect, const ImportOptions& options,
                     text::ProgressLine* progress) {
  constexpr std::size_t kBlockBytes = 1 << 20;
  // A pipe has no length: no progress then.
  const std::int64_t total = input.file().length;
  Utf8Decoder decoder(options.encoding);
  CsvParser parser(dialect, options);
  std::string block;
  std::int64_t done = 0;
  bool wanted = true;
  while (wanted) {
    CheckRead(input.platform().ReadNext(input.file().fd, kBlockBytes, &block));
    if (block.empty()) {
      // An empty block is the end of the input. A stop at maxCases leaves the loop without this
      // call, since the input was not read to its end.
      decoder.Finish();
      break;
    }
    done += static_cast<std::int64_t>(block.size());
    std::string_view text = decoder.Feed(block);
    // The first Feed call settles the separator, so it must not be spent on an empty text.
    if (!text.empty()) wanted = parser.Feed(text);
    if (progress != nullptr && total > 0) {
      progress->ShowFraction("reading", static_cast<double>(done) / static_cast<double>(total));
    }
  }
  return parser.Finish();
}

Dataset ReadCsvFile(const std::string& path, CsvDialect dialect, const ImportOptions& options,
                    text::ProgressLine* progress, text::Platform& platform) {
  OpenedInput input(platform, path);
  return ReadCsvInput(input, dialect, options, progress);
}

TextOrder ReadOrderFile(const std::string& path, text::Platform& platform) {
  // Default options keep the survey's own selection and limits away from this file; separator 0
  // lets DelimiterFor judge by its header.
  ImportOptions plain;
  plain.separator = 0;
  Dataset rows;
  try {
    rows = ReadCsvFile(path, CsvDialect::kComma, plain, nullptr, platform);
  } catch (const ImportError& error) {
    throw ImportError("--order file " + path + ": " + error.what());
  }
  // The header row names the two columns; the first holds codes, the
  // second the texts, which are ordered by their codes.
  if (rows.columns.size() != 2 || rows.columns[0].textual) {
    // A first column without any value, as in a file with a header alone, is still textual and
    // ends here too.
    throw ImportError("--order file " + path + ": needs two columns, codes and texts");
  }
  const Column& codes = rows.columns[0];
  const Column& texts = rows.columns[1];
  std::vector<std::pair<double, std::string>> entries;
  for (std::size_t k = 0; k < codes.cells.size(); ++k) {
    // Cells of both columns run parallel, so k is one row; a row lacking its code or its text is
    // passed over.
    if (codes.cells[k] == kNoValue || texts.cells[k] == kNoValue) continue;
    // The second column may have turned numeric as well, and a number's text member is empty;
    // ValueText writes it out.
    entries.emplace_back(codes.values[codes.cells[k]].number,
                         ValueText(texts.values[texts.cells[k]]));
  }
  // Rows 2,yes and 1,no give the order no, yes. The sort is stable, so texts with equal codes keep
  // their order in the file.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  TextOrder order;
  for (auto& entry : entries) order.texts.push_back(std::move(entry.second));
  return order;
}

}  // namespace survey_import
