// CSV in, CSV out: libcsv reads the file in chunks, as the import does
// (the same separator rule, "NA" and "." as no answer, a ";" file taking
// decimal commas); each row is written back field by field, quoted where
// its text needs it, with the new fields after it. The bytes of the fields
// are passed through as they are, so the file keeps its encoding (the new
// names and values are ASCII), its byte order mark and its line ends.
#include <csv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "import/csv_reader.h"
#include "report/csv_table.h"
#include "report/report_error.h"
#include "report/scaled_writers.h"
#include "text/csv_field.h"

namespace report {

namespace {

// With tabs as delimiters a tab must not count as a blank: libcsv strips blanks around unquoted
// fields, and by default it takes both space and tab for blanks.
int IsBlankOnly(unsigned char c) { return c == CSV_SPACE ? 1 : 0; }

// Builds each output row in row_ while libcsv delivers its fields. The first row is the header and
// settles which fields feed which new columns; each later row is a case.
class CsvRewriter {
 public:
  CsvRewriter(const ReportModel& model, const std::vector<ScaledColumn>& columns,
              const std::string& path, bool tabs, OutputStream& out)
      : model_(model), columns_(columns), path_(path), tabs_(tabs), out_(out) {}

  // Needs the first chunk, before any parsing: the byte order mark must go out ahead of the
  // header, and the caller hands the delimiter found here to libcsv.
  void Start(std::string_view start) {
    if (start.substr(0, 3) == "\xEF\xBB\xBF") out_.Append("\xEF\xBB\xBF");
    if (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF") {
      throw ReportError(path_, 0, "is UTF-16 text; its scaled copy needs it saved as UTF-8");
    }
    delimiter_ = survey_import::DelimiterFor(
        start, tabs_ ? survey_import::CsvDialect::kTab : survey_import::CsvDialect::kComma, 0);
    commaDecimals_ = delimiter_ == ';';
    // The first newline decides for the whole copy: "a;b\r\n" gives "\r\n", and a chunk without a
    // newline gives "\n".
    const std::size_t newline = start.find('\n');
    lineEnd_ = newline != std::string_view::npos && newline > 0 && start[newline - 1] == '\r'
                   ? "\r\n" : "\n";
  }
  char delimiter() const { return delimiter_; }

  static void OnField(void* field, std::size_t size, void* data) {
    auto* self = static_cast<CsvRewriter*>(data);
    self->Guard([&] { self->Field(std::string_view(static_cast<const char*>(field), size)); });
  }
  static void OnRow(int, void* data) {
    auto* self = static_cast<CsvRewriter*>(data);
    self->Guard([&] { self->RowEnd(); });
  }

  void Rethrow() {
    if (failure_) std::rethrow_exception(failure_);
  }
  bool failed() const { return failure_ != nullptr; }

  // An empty file reaches neither Start nor RowEnd, so headerDone_ is still false here.
  void Finish() {
    if (!headerDone_) throw ReportError(path_, 0, "has no header row: the file is empty");
    CheckCaseCount(*model_.codebook, cases_, path_);
  }

 private:
  // An exception must not unwind through libcsv's C code. The first one is kept, later callbacks
  // do nothing, and the caller raises it with Rethrow once libcsv has returned.
  template <typename F>
  void Guard(F&& action) {
    if (failure_) return;
    try {
      action();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  void Put(std::string_view text) {
    if (field_ > 0) row_ += delimiter_;
    text::AppendCsvField(text, delimiter_, &row_);
  }

  // Fields beyond the header's width have no entry in sources_ and are not scaled; RowEnd then
  // refuses the row.
  void Field(std::string_view text) {
    if (!headerDone_) {
      names_.emplace_back(text);
    } else if (field_ < sources_.size()) {
      for (std::size_t c : sources_[field_]) scaled_[c] = Scale(c, text);
    }
    Put(text);
    ++field_;
  }

  // No value leaves the new field empty. A column with a text match gets the field as it stands,
  // so "1" stays text; for the others a field that is no number has no value.
  std::optional<int> Scale(std::size_t c, std::string_view text) const {
    CellValue cell;
    if (text.find_first_not_of(" \t") == std::string_view::npos || text == "NA" || text == ".") {
      return std::nullopt;
    }
    if (textual_[c]) {
      cell.kind = CellValue::Kind::kText;
      cell.text = text;
    } else if (std::optional<double> number = CsvNumber(text, commaDecimals_)) {
      cell.kind = CellValue::Kind::kNumber;
      cell.number = *number;
    } else {
      return std::nullopt;
    }
    return columns_[c].ValueOf(cell);
  }

  // rows_ counts the header as row 1, so the first case is row 2 in the message, while cases_
  // starts after the header.
  void RowEnd() {
    ++rows_;
    if (!headerDone_) {
      StartColumns();
    } else if (field_ != names_.size()) {
      throw ReportError(path_, 0, "row " + std::to_string(rows_) + " has " +
                                      std::to_string(field_) + " fields, the header has " +
                                      std::to_string(names_.size()));
    } else {
      ++cases_;
      for (const std::optional<int>& value : scaled_) {
        row_ += delimiter_;
        // One character per value, which must therefore lie in 0 to 9: 3 becomes '0' + 3, the
        // character "3".
        if (value) row_ += static_cast<char>('0' + *value);
      }
      std::fill(scaled_.begin(), scaled_.end(), std::nullopt);
    }
    row_ += lineEnd_;
    // The row goes out in one piece after its field count was checked, so a row of the wrong
    // length is not written in part.
    out_.Append(row_);
    row_.clear();
    field_ = 0;
  }

  // row_ already holds the header fields as read, so a name filled in here serves the codebook
  // check and the lookup but is not written: an empty third name is "column3" in names_ and stays
  // empty in the copy.
  void StartColumns() {
    headerDone_ = true;
    for (std::size_t k = 0; k < names_.size(); ++k) {
      // The import names a column without a name by its place.
      if (names_[k].find_first_not_of(" \t") == std::string::npos) {
        names_[k] = "column" + std::to_string(k + 1);
      }
    }
    CheckDataFitsCodebook(*model_.codebook, names_, path_);
    std::map<std::string, std::size_t> byName;
    for (std::size_t k = 0; k < names_.size(); ++k) byName[names_[k]] = k;
    sources_.resize(names_.size());
    // Names are appended in the order of columns_, which is also the order of scaled_, so RowEnd's
    // values fall under their own names.
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      sources_[byName.at(columns_[c].source)].push_back(c);
      bool textual = false;
      for (const ScaledColumn::Match& match : columns_[c].matches) {
        textual = textual || match.kind == CellValue::Kind::kText;
      }
      textual_.push_back(textual);
      row_ += delimiter_;
      row_ += columns_[c].name;
    }
    scaled_.assign(columns_.size(), std::nullopt);
  }

  // Borrowed from the caller, like the columns, the path and the output; all must outlive the
  // rewriter.
  const ReportModel& model_;
  const std::vector<ScaledColumn>& columns_;
  const std::string& path_;
  bool tabs_;
  OutputStream& out_;
  char delimiter_ = ',';
  bool commaDecimals_ = false;
  std::string lineEnd_ = "\n";
  bool headerDone_ = false;
  std::vector<std::string> names_;
  std::vector<std::vector<std::size_t>> sources_;  // per field: the new columns from it
  std::vector<bool> textual_;                      // per new column
  std::vector<std::optional<int>> scaled_;         // the current row's new values
  std::string row_;
  // Fields seen so far in the current row, hence also the index of the next one.
  std::size_t field_ = 0;
  std::int64_t rows_ = 0;
  std::int64_t cases_ = 0;
  std::exception_ptr failure_;
};

// CSV_STRICT turns misplaced quotes into errors, and CSV_STRICT_FINI does the same for a quoted
// field still open at the end of the file.
struct CsvHandle {
  csv_parser parser{};
  CsvHandle() {
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  }
  ~CsvHandle() { csv_free(&parser); }
};

struct FileHandle {
  std::FILE* file = nullptr;
  ~FileHandle() {
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

void WriteScaledCsv(const ReportModel& model, const std::vector<ScaledColumn>& columns,
                    const std::string& dataPath, bool tabs, OutputStream& out) {
  FileHandle input;
  input.file = std::fopen(dataPath.c_str(), "rb");
  if (input.file == nullptr) throw ReportError(dataPath, 0, std::strerror(errno));
  CsvRewriter rewriter(model, columns, dataPath, tabs, out);
  CsvHandle csv;
  std::string chunk(1 << 16, '\0');
  bool first = true;
  auto malformed = [&] {
    return ReportError(dataPath, 0,
                       std::string("malformed CSV: ") + csv_strerror(csv_error(&csv.parser)));
  };
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), input.file);
    if (got == 0) {
      if (std::ferror(input.file)) throw ReportError(dataPath, 0, "cannot be read");
      break;
    }
    std::string_view bytes(chunk.data(), got);
    if (first) {
      first = false;
      rewriter.Start(bytes);
      // Start has already passed the mark on; left in, it would become part of the first column's
      // name.
      if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
      csv_set_delim(&csv.parser, static_cast<unsigned char>(rewriter.delimiter()));
      if (rewriter.delimiter() == '\t') csv_set_space_func(&csv.parser, IsBlankOnly);
    }
    const std::size_t used = csv_parse(&csv.parser, bytes.data(), bytes.size(),
                                       CsvRewriter::OnField, CsvRewriter::OnRow, &rewriter);
    // A callback's exception comes before the parser's own error, since it tells the actual cause.
    rewriter.Rethrow();
    if (used != bytes.size()) throw malformed();
  }
  // A last row without a line end is delivered here, through the same callbacks, so failures must
  // be looked for again and the case count is complete only afterwards.
  if (csv_fini(&csv.parser, CsvRewriter::OnField, CsvRewriter::OnRow, &rewriter) != 0) {
    rewriter.Rethrow();
    throw malformed();
  }
  rewriter.Rethrow();
  rewriter.Finish();
}

}  // namespace report
