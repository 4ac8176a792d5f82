// CSV in, CSV out: libcsv reads the file in chunks, as the import does
// (the same separator rule, "NA" and "." as no answer, a ";" file taking
// decimal commas). The bytes of the file are copied as they are, quotes,
// encoding, byte order mark, blank lines and line ends included; the new
// fields are put in before the line end of each row, quoted where the row
// quotes every one of its own fields. To know where a row ends, libcsv is
// given the bytes in pieces that end at a separator or a line-end byte: a
// row the parser ends within a piece ends at its last byte.
#include <csv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>

#include "import/csv_reader.h"
#include "report/tables/csv_table.h"
#include "report/results/input_file.h"
#include "report/report_error.h"
#include "report/scaled/scaled_writers.h"

namespace report {

namespace {

int IsBlankOnly(unsigned char c) { return c == CSV_SPACE ? 1 : 0; }

class CsvRewriter {
 public:
  CsvRewriter(const ReportModel& model, const std::vector<ScaledColumn>& columns,
              const std::string& path, bool tabs, OutputStream& out)
      : model_(model), columns_(columns), path_(path), tabs_(tabs), out_(out) {}

  void Start(std::string_view start) {
    if (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF") {
      throw ReportError(path_, 0, "is UTF-16 text; its scaled copy needs it saved as UTF-8");
    }
    delimiter_ = survey_import::DelimiterFor(
        start, tabs_ ? survey_import::CsvDialect::kTab : survey_import::CsvDialect::kComma, 0);
    commaDecimals_ = delimiter_ == ';';
  }
  char delimiter() const { return delimiter_; }

  // Parses `bytes` and copies them to the output, the new fields of a row
  // that ends in them put in before its line end.
  template <typename Parse>
  void Pass(std::string_view bytes, Parse&& parse) {
    while (!bytes.empty()) {
      std::size_t stop = 0;
      while (stop < bytes.size() && bytes[stop] != delimiter_ && bytes[stop] != '\r' &&
             bytes[stop] != '\n') {
        ++stop;
      }
      const std::string_view piece = bytes.substr(0, std::min(stop + 1, bytes.size()));
      bytes.remove_prefix(piece.size());
      NoteFieldStart(piece);
      rowEnded_ = false;
      parse(piece);
      Rethrow();
      if (rowEnded_) {
        copy_.append(piece.substr(0, piece.size() - 1));
        copy_ += newFields_;
        copy_ += piece.back();
        out_.Append(copy_);
        copy_.clear();
      } else {
        copy_.append(piece);
      }
    }
  }

  // After the last byte: a last row without a line end gets its new fields
  // at the end of the file.
  template <typename Finish>
  void PassEnd(Finish&& finish) {
    rowEnded_ = false;
    finish();
    Rethrow();
    if (rowEnded_) copy_ += newFields_;
    out_.Append(copy_);
    copy_.clear();
  }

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

  void Finish() {
    if (!headerDone_) throw ReportError(path_, 0, "has no header row: the file is empty");
    CheckCaseCount(*model_.codebook, cases_, path_);
  }

 private:
  template <typename F>
  void Guard(F&& action) {
    if (failure_) return;
    try {
      action();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  // Whether the field that begins with `piece` is quoted: its first byte
  // after blanks (libcsv's, which a TSV file does not count tabs among).
  // A line-end byte where no row has begun (the LF of CRLF, a blank line)
  // begins no field: the parser passes over it.
  void NoteFieldStart(std::string_view piece) {
    if (!atFieldStart_) return;
    if (field_ == 0 && (piece == "\n" || piece == "\r")) return;
    for (char c : piece) {
      if (c == ' ' || (c == '\t' && delimiter_ != '\t')) continue;
      atFieldStart_ = false;
      allQuoted_ = allQuoted_ && c == '"';
      return;
    }
    // Blanks only, up to the end of the chunk read: the field's first byte
    // is in the next one.
  }

  void Field(std::string_view text) {
    if (!headerDone_) {
      names_.emplace_back(text);
    } else if (field_ < sources_.size()) {
      for (std::size_t c : sources_[field_]) scaled_[c] = Scale(c, text);
    }
    ++field_;
    atFieldStart_ = true;
  }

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

  // One new field as the row quotes its own.
  void AddNewField(std::string_view text) {
    newFields_ += delimiter_;
    if (allQuoted_) newFields_ += '"';
    newFields_ += text;
    if (allQuoted_) newFields_ += '"';
  }

  void RowEnd() {
    ++rows_;
    newFields_.clear();
    if (!headerDone_) {
      StartColumns();
    } else if (field_ != names_.size()) {
      throw ReportError(path_, 0, "row " + std::to_string(rows_) + " has " +
                                      std::to_string(field_) + " fields, the header has " +
                                      std::to_string(names_.size()));
    } else {
      ++cases_;
      for (const std::optional<int>& value : scaled_) {
        const char digit = value ? static_cast<char>('0' + *value) : '\0';
        AddNewField(value ? std::string_view(&digit, 1) : std::string_view());
      }
      std::fill(scaled_.begin(), scaled_.end(), std::nullopt);
    }
    rowEnded_ = true;
    field_ = 0;
    atFieldStart_ = true;
    allQuoted_ = true;
  }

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
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      sources_[byName.at(columns_[c].source)].push_back(c);
      bool textual = false;
      for (const ScaledColumn::Match& match : columns_[c].matches) {
        textual = textual || match.kind == CellValue::Kind::kText;
      }
      textual_.push_back(textual);
      AddNewField(columns_[c].name);
    }
    scaled_.assign(columns_.size(), std::nullopt);
  }

  const ReportModel& model_;
  const std::vector<ScaledColumn>& columns_;
  const std::string& path_;
  bool tabs_;
  OutputStream& out_;
  char delimiter_ = ',';
  bool commaDecimals_ = false;
  bool headerDone_ = false;
  std::vector<std::string> names_;
  std::vector<std::vector<std::size_t>> sources_;  // per field: the new columns from it
  std::vector<bool> textual_;                      // per new column
  std::vector<std::optional<int>> scaled_;         // the current row's new values
  std::string copy_;       // the bytes read since the last row's end
  std::string newFields_;  // the new fields of the row that just ended
  bool rowEnded_ = false;  // set by the parser's row callback
  bool atFieldStart_ = true;
  bool allQuoted_ = true;  // every field of the row so far was quoted
  std::size_t field_ = 0;
  std::int64_t rows_ = 0;
  std::int64_t cases_ = 0;
  std::exception_ptr failure_;
};

struct CsvHandle {
  csv_parser parser{};
  CsvHandle() {
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  }
  ~CsvHandle() { csv_free(&parser); }
};

}  // namespace

void WriteScaledCsv(const ReportModel& model, const std::vector<ScaledColumn>& columns,
                    const std::string& dataPath, bool tabs, OutputStream& out,
                    text::Platform& platform) {
  OpenedInputFile input(dataPath, platform);
  CsvRewriter rewriter(model, columns, dataPath, tabs, out);
  CsvHandle csv;
  bool first = true;
  auto malformed = [&] {
    return ReportError(dataPath, 0,
                       std::string("malformed CSV: ") + csv_strerror(csv_error(&csv.parser)));
  };
  for (;;) {
    const std::string chunk = input.ReadNext(1 << 16);
    if (chunk.empty()) break;
    std::string_view bytes(chunk);
    if (first) {
      first = false;
      rewriter.Start(bytes);
      if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        out.Append(bytes.substr(0, 3));
        bytes.remove_prefix(3);
      }
      csv_set_delim(&csv.parser, static_cast<unsigned char>(rewriter.delimiter()));
      if (rewriter.delimiter() == '\t') csv_set_space_func(&csv.parser, IsBlankOnly);
    }
    rewriter.Pass(bytes, [&](std::string_view piece) {
      if (csv_parse(&csv.parser, piece.data(), piece.size(), CsvRewriter::OnField,
                    CsvRewriter::OnRow, &rewriter) != piece.size()) {
        rewriter.Rethrow();
        throw malformed();
      }
    });
  }
  rewriter.PassEnd([&] {
    if (csv_fini(&csv.parser, CsvRewriter::OnField, CsvRewriter::OnRow, &rewriter) != 0) {
      rewriter.Rethrow();
      throw malformed();
    }
  });
  rewriter.Finish();
}

}  // namespace report
