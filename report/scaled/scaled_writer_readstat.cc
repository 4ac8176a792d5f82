// SPSS, Stata and SAS files in, SPSS or Stata files out, both through
// ReadStat. The first reading collects what the file declares (variables
// with their formats, labels and missing values, value labels, notes); the
// writer is set up from it and the second reading hands each case's values
// straight to the writer, so memory does not grow with the cases. Stata
// keeps its value labels after the data, which is why the reading is done
// twice rather than once.
#include <readstat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/readstat_io.h"
#include "import/readstat_text.h"
#include "report/results/input_file.h"
#include "report/scaled/data_values.h"
#include "report/report_error.h"
#include "report/scaled/scaled_writers.h"
#include "report/syntax/syntax_files.h"
#include "text/utf8.h"

namespace report {

namespace {

// A value the file declares (a labelled value, a missing value), copied out
// of ReadStat's callback.
struct DeclaredValue {
  // Says which of the fields below holds the value: `text` for a string, `number` otherwise, and
  // neither when `tag` is set.
  readstat_type_t type = READSTAT_TYPE_DOUBLE;
  double number = 0.0;
  std::string text;
  // Zero means the value is not tagged; LabelSetFor tests it before it looks at the number or the
  // text.
  char tag = 0;  // a tagged missing value
};

// Copies a value while the callback that handed it over still runs, since ReadStat's string
// pointers are not to be kept after it returns. The tag is tested first: a tagged missing value
// has a numeric type but no number to read, so `number` stays 0 and `text` empty.
DeclaredValue Declared(readstat_value_t value) {
  DeclaredValue declared;
  declared.type = readstat_value_type(value);
  if (readstat_value_is_tagged_missing(value)) {
    declared.tag = readstat_value_tag(value);
  } else if (declared.type == READSTAT_TYPE_STRING) {
    declared.text = survey_import::ReadStatText(readstat_string_value(value),
                                                survey_import::kReadStatValueBound);
  } else {
    declared.number = readstat_double_value(value);
  }
  return declared;
}

// One variable as the first reading found it. Its place in SourceFile::variables is ReadStat's
// index for it, and the writer's lists of variables and time kinds are kept in the same order.
struct SourceVariable {
  std::string name;
  std::string label;
  std::string format;
  std::string labelSet;  // the name of its value labels, empty for none
  readstat_type_t type = READSTAT_TYPE_DOUBLE;
  // In bytes, as ReadStat reports it. Zero for a text marks Stata's strL, which AddSourceVariables
  // refuses.
  std::size_t storageWidth = 0;
  int displayWidth = 0;
  readstat_measure_t measure = READSTAT_MEASURE_UNKNOWN;
  readstat_alignment_t alignment = READSTAT_ALIGNMENT_UNKNOWN;
  std::vector<std::pair<DeclaredValue, DeclaredValue>> missingRanges;
  // Empty after the reading; AddNewVariables fills it, and Insert goes through it after writing
  // the variable's own value.
  std::vector<std::size_t> columns;  // the new columns recoded from it
};

// Filled by the handlers below during the first reading and used by ScaledFileWriter during the
// second, so that labels, notes and the row count are known before the first case is written.
struct SourceFile {
  ScaledFormat format = ScaledFormat::kSav;
  // How far a label-set name may be read: its field's width in a Stata
  // file, known once the file says its version.
  std::size_t labelNameBound = survey_import::kReadStatNameBound;
  // Below zero means the header gives no count. ReadDeclarations then replaces it with a counted
  // one, so the writer gets a real number.
  std::int64_t rows = -1;
  long version = 0;
  readstat_compress_t compression = READSTAT_COMPRESS_NONE;
  std::string fileLabel;
  time_t timestamp = 0;
  std::vector<SourceVariable> variables;
  // By set name, each set's labels in the order they were read. Variables refer to a set by its
  // name, and several may share one.
  std::map<std::string, std::vector<std::pair<DeclaredValue, std::string>>> labelSets;
  std::vector<std::string> notes;
  // An index into `variables`, or -1 for a file without a weight.
  int weightIndex = -1;
  std::int64_t rowsCounted = 0;  // when the header gives no count
};

// ReadStat calls this before the variable and value-label handlers, so `labelNameBound` is settled
// by the time they read a set name with it.
int OnMetadata(readstat_metadata_t* metadata, void* context) {
  auto* file = static_cast<SourceFile*>(context);
  file->rows = readstat_get_row_count(metadata);
  file->version = readstat_get_file_format_version(metadata);
  file->compression = readstat_get_compression(metadata);
  file->fileLabel = survey_import::ReadStatText(readstat_get_file_label(metadata),
                                                survey_import::kReadStatLabelBound);
  if (file->format == ScaledFormat::kDta) {
    file->labelNameBound = survey_import::StataLabelNameWidth(file->version);
  }
  file->timestamp = readstat_get_modified_time(metadata);
  // The creation time stands in for a missing modification time. If both are 0, SetFileDetails
  // sets no time on the copy.
  if (file->timestamp == 0) file->timestamp = readstat_get_creation_time(metadata);
  return READSTAT_HANDLER_OK;
}

// Collects one variable. The texts are copied because ReadStat owns the strings it passes.
// Variables are appended in the order of the calls and none is skipped, which keeps a position in
// the list equal to ReadStat's index.
int OnVariable(int, readstat_variable_t* variable, const char* labelSet, void* context) {
  auto* file = static_cast<SourceFile*>(context);
  SourceVariable source;
  using survey_import::ReadStatText;
  source.name = ReadStatText(readstat_variable_get_name(variable), survey_import::kReadStatNameBound);
  source.label =
      ReadStatText(readstat_variable_get_label(variable), survey_import::kReadStatLabelBound);
  source.format =
      ReadStatText(readstat_variable_get_format(variable), survey_import::kReadStatFormatBound);
  // Read with the same bound as in OnValueLabel: a name cut at one length here and at another
  // there would no longer find its set.
  source.labelSet = ReadStatText(labelSet, file->labelNameBound);
  source.type = readstat_variable_get_type(variable);
  source.storageWidth = readstat_variable_get_storage_width(variable);
  source.displayWidth = readstat_variable_get_display_width(variable);
  source.measure = readstat_variable_get_measure(variable);
  source.alignment = readstat_variable_get_alignment(variable);
  // A single missing value also comes as a range, with both ends equal; AddSourceVariables tells
  // the two apart again.
  for (int k = 0; k < readstat_variable_get_missing_ranges_count(variable); ++k) {
    source.missingRanges.emplace_back(Declared(readstat_variable_get_missing_range_lo(variable, k)),
                                      Declared(readstat_variable_get_missing_range_hi(variable, k)));
  }
  file->variables.push_back(std::move(source));
  return READSTAT_HANDLER_OK;
}

// Called once for each label, not for each set, so the set's entry is made by the first label and
// extended by the later ones. The sets may arrive after the variables that name them, which is why
// the two are joined by name only once the reading is over.
int OnValueLabel(const char* labelSet, readstat_value_t value, const char* label, void* context) {
  auto* file = static_cast<SourceFile*>(context);
  file->labelSets[survey_import::ReadStatText(labelSet, file->labelNameBound)].emplace_back(
      Declared(value),
      survey_import::ReadStatText(label, survey_import::kReadStatValueLabelBound));
  return READSTAT_HANDLER_OK;
}

int OnNote(int, const char* note, void* context) {
  static_cast<SourceFile*>(context)->notes.push_back(
      survey_import::ReadStatText(note, survey_import::kReadStatNoteBound));
  return READSTAT_HANDLER_OK;
}

// Keeps the index rather than the pointer: the variable belongs to the parser, which is gone by
// the time the copy is set up.
int OnWeight(readstat_variable_t* variable, void* context) {
  static_cast<SourceFile*>(context)->weightIndex = readstat_variable_get_index(variable);
  return READSTAT_HANDLER_OK;
}

// The answer OK keeps a variable in the reading; a handler may also ask ReadStat to skip one. Used
// where the declarations are already known and just the values are wanted.
int OnAnyVariable(int, readstat_variable_t*, const char*, void*) { return READSTAT_HANDLER_OK; }

// Called for each cell, so it keeps the highest case number rather than adding one per call. `obs`
// starts at 0: with 3 variables and 10 cases there are 30 calls, the last ones with obs 9, which
// leaves a count of 10.
int OnValueCounting(int obs, readstat_variable_t*, readstat_value_t, void* context) {
  auto* file = static_cast<SourceFile*>(context);
  if (obs + 1 > file->rowsCounted) file->rowsCounted = obs + 1;
  return READSTAT_HANDLER_OK;
}

// The file is read through the platform; a read that fails is reported
// with its reason, which ReadStat's own error would not give.
readstat_error_t Parse(readstat_parser_t* parser, const std::string& path, ScaledFormat format,
                       void* context, text::Platform& platform) {
  OpenedInputFile input(path, platform);
  // Lives on this stack frame while the parser is given its address, so a parser set up here must
  // not parse again after the function has returned.
  survey_import::PlatformReading reading{&platform, input.file(), 0, 0};
  survey_import::ReadThroughPlatform(parser, &reading);
  // Stays as it is for the CSV and TSV formats, which have no ReadStat parser: a call with one of
  // them ends in an error rather than in an empty result.
  readstat_error_t error = READSTAT_ERROR_PARSE;
  switch (format) {
    case ScaledFormat::kSav: error = readstat_parse_sav(parser, "", context); break;
    case ScaledFormat::kDta: error = readstat_parse_dta(parser, "", context); break;
    case ScaledFormat::kSas7bdat: error = readstat_parse_sas7bdat(parser, "", context); break;
    case ScaledFormat::kCsv:
    case ScaledFormat::kTsv: break;
  }
  // Comes before the parser's error is returned, because a failed read also makes the parser stop,
  // with a more general error.
  if (reading.error != 0) input.FailRead(reading.error);
  return error;
}

// Frees the parser on every way out, including the exceptions thrown by Parse and by the checks
// after it.
struct ParserHandle {
  readstat_parser_t* parser = readstat_parser_init();
  ~ParserHandle() { readstat_parser_free(parser); }
};

// The copy is written in UTF-8 and read back as UTF-8: a text the reading
// library handed over unconverted, in another encoding, would make a file
// that no longer opens. Such an input is refused before anything is written.
void RequireUtf8(const std::string& text, const std::string& path, const std::string& where) {
  if (!text::IsUtf8(text)) {
    throw ReportError(path, 0, "holds text that is not UTF-8 (" + where +
                                   "); its scaled copy could not be read back");
  }
}

// Covers the texts known before writing begins. The cells' own texts are seen only in the second
// reading, so Insert checks those one at a time.
void RequireUtf8Texts(const SourceFile& file, const std::string& path) {
  RequireUtf8(file.fileLabel, path, "the file label");
  for (const std::string& note : file.notes) RequireUtf8(note, path, "a note");
  for (const SourceVariable& source : file.variables) {
    RequireUtf8(source.name, path, "a variable name");
    // Goes through ValidUtf8 because the name ends up in an error message, as do the set names
    // below.
    const std::string where = "variable " + ValidUtf8(source.name);
    RequireUtf8(source.label, path, "the label of " + where);
    RequireUtf8(source.format, path, "the format of " + where);
    RequireUtf8(source.labelSet, path, "the value labels of " + where);
    for (const auto& [low, high] : source.missingRanges) {
      RequireUtf8(low.text, path, "a missing value of " + where);
      RequireUtf8(high.text, path, "a missing value of " + where);
    }
  }
  // Goes through all sets read, including those no variable refers to, though LabelSetFor writes a
  // set only when a variable uses it.
  for (const auto& [name, labels] : file.labelSets) {
    RequireUtf8(name, path, "the name of a value-label set");
    for (const auto& [value, label] : labels) {
      RequireUtf8(value.text, path, "a labelled value of " + ValidUtf8(name));
      RequireUtf8(label, path, "a value label of " + ValidUtf8(name));
    }
  }
}

// The first reading: runs the handlers above over the file, settles the row count and refuses
// texts that are not UTF-8. What it returns holds copies and no pointers into ReadStat, so the
// parser can be freed here.
SourceFile ReadDeclarations(const std::string& path, ScaledFormat format,
                            text::Platform& platform) {
  SourceFile file;
  // Must be set before the parse, since OnMetadata looks at it to choose the bound for label-set
  // names.
  file.format = format;
  ParserHandle handle;
  readstat_set_metadata_handler(handle.parser, OnMetadata);
  readstat_set_variable_handler(handle.parser, OnVariable);
  readstat_set_value_label_handler(handle.parser, OnValueLabel);
  readstat_set_note_handler(handle.parser, OnNote);
  readstat_set_fweight_handler(handle.parser, OnWeight);
  readstat_error_t error = Parse(handle.parser, path, format, &file, platform);
  if (error == READSTAT_OK && file.rows < 0) {
    // The header leaves the count open: count the cases first, since the
    // writer needs it before the first case.
    ParserHandle counter;
    // A fresh parser with only these two handlers: run again with the first one's, the
    // declarations would be added to `file` a second time.
    readstat_set_variable_handler(counter.parser, OnAnyVariable);
    readstat_set_value_handler(counter.parser, OnValueCounting);
    error = Parse(counter.parser, path, format, &file, platform);
    file.rows = file.rowsCounted;
  }
  // Reports a failure of either reading; an error in the first one skips the counting.
  if (error != READSTAT_OK) throw ReportError(path, 0, readstat_error_message(error));
  RequireUtf8Texts(file, path);
  return file;
}

// SAS keeps dates in days and date-times in seconds since 1960, SPSS both
// in seconds since 1582-10-14; times of day are seconds in both.
enum class SasTime { kNone, kDate, kDateTime, kTime };

// Finds the kind of time from a format's name, read up to its first digit or dot and in upper
// case: "date9." gives DATE and "DATETIME20.3" gives DATETIME. Width and decimals play no part. A
// name not in the table gives kNone, and the variable's numbers are then copied unchanged.
SasTime SasTimeOf(const std::string& format) {
  std::string name;
  for (char c : format) {
    if ((c >= '0' && c <= '9') || c == '.') break;
    name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  static const std::map<std::string, SasTime> kinds = {
      {"DATE", SasTime::kDate},        {"DDMMYY", SasTime::kDate},   {"MMDDYY", SasTime::kDate},
      {"YYMMDD", SasTime::kDate},      {"E8601DA", SasTime::kDate},  {"IS8601DA", SasTime::kDate},
      {"WEEKDATE", SasTime::kDate},    {"WORDDATE", SasTime::kDate}, {"MONYY", SasTime::kDate},
      {"DATETIME", SasTime::kDateTime}, {"E8601DT", SasTime::kDateTime},
      {"IS8601DT", SasTime::kDateTime}, {"TIME", SasTime::kTime},    {"HHMM", SasTime::kTime},
      {"E8601TM", SasTime::kTime},     {"TOD", SasTime::kTime},
  };
  auto it = kinds.find(name);
  return it == kinds.end() ? SasTime::kNone : it->second;
}

// Seconds from 1582-10-14 to 1960-01-01.
constexpr double kSpssSecondsAt1960 = 11903760000.0;

// Moves a SAS time to SPSS's starting point. The SAS date 1 (1960-01-02) becomes 1 * 86400 +
// 11903760000 = 11903846400; a date-time is already in seconds and gets just the offset. Times of
// day and plain numbers pass through, so Insert can call this for every number it writes to an
// SPSS file.
double SpssTimeOfSas(SasTime time, double value) {
  switch (time) {
    case SasTime::kDate: return value * 86400.0 + kSpssSecondsAt1960;
    case SasTime::kDateTime: return value + kSpssSecondsAt1960;
    case SasTime::kTime:
    case SasTime::kNone: break;
  }
  return value;
}

// The widths fit the texts SPSS shows: dd-mmm-yyyy takes 11 characters, the same with hh:mm:ss
// takes 20, and hh:mm:ss alone takes 8.
const char* SpssFormatOf(SasTime time) {
  switch (time) {
    case SasTime::kDate: return "DATE11";
    case SasTime::kDateTime: return "DATETIME20";
    case SasTime::kTime: return "TIME8";
    case SasTime::kNone: break;
  }
  return "";
}

constexpr long kFirstUtf8Stata = 118;

// A text variable's width in an SPSS file. ReadStat reports the bytes it is
// stored in, whole 8-byte units (an A1 text reads as 8, an A255 as 256);
// its print format holds the width itself (AHEX shows two digits a byte).
std::size_t SpssTextWidth(const SourceVariable& source) {
  // Examples: A1 stored in 8 bytes gives 1, and AHEX20 stored in 16 bytes gives 20 / 2 = 10. A
  // format of another kind, or one without a usable number, gives the stored width.
  std::string_view format = source.format;
  std::size_t perByte = 1;
  // Tested before the plain A, which AHEX also begins with.
  if (format.substr(0, 4) == "AHEX") {
    format.remove_prefix(4);
    perByte = 2;
  } else if (format.substr(0, 1) == "A") {
    format.remove_prefix(1);
  } else {
    return source.storageWidth;
  }
  std::size_t width = 0;
  auto [end, error] = std::from_chars(format.data(), format.data() + format.size(), width);
  // The number is taken only if it makes up the whole rest of the format, is not zero, is even for
  // AHEX and does not exceed the stored bytes. Otherwise the stored width is used, which may be
  // too wide but cuts no text.
  if (error != std::errc() || end != format.data() + format.size() || width == 0 ||
      width % perByte != 0 || width / perByte > source.storageWidth) {
    return source.storageWidth;
  }
  return width / perByte;
}

// An SPSS file keeps measurement levels, display widths and alignments in
// one record, which older files lack; ReadStat then reports no level and
// the print format's width. The copy always has the record, so it states
// what such a file shows without it: numbers Scale and 8 columns wide,
// texts Nominal and as wide as they are, up to 32.
struct SpssDisplay {
  readstat_measure_t measure = READSTAT_MEASURE_UNKNOWN;
  int displayWidth = 0;
};

// An unknown measure is taken as the sign that the record is missing; with a known one everything
// is kept as read. From an SPSS file without it, an A40 text becomes Nominal and 32 wide, an A5
// text 5 wide, a number Scale and 8 wide. A SAS variable gets a measure in the same way but keeps
// the display width it was read with.
SpssDisplay SpssDisplayOf(const SourceVariable& source, std::size_t width, bool fromSpss) {
  SpssDisplay display{source.measure, source.displayWidth};
  if (source.measure != READSTAT_MEASURE_UNKNOWN) return display;
  const bool textual = source.type == READSTAT_TYPE_STRING;
  display.measure = textual ? READSTAT_MEASURE_NOMINAL : READSTAT_MEASURE_SCALE;
  if (fromSpss) display.displayWidth = textual ? static_cast<int>(std::min<std::size_t>(width, 32)) : 8;
  return display;
}

// What is written: the file's own format, or SPSS for SAS.
bool WritesStata(ScaledFormat format) { return format == ScaledFormat::kDta; }

// Builds the copy: the source variables first, in their order, then one new variable for each
// scaled column. ReadStat calls back in both directions, OnValue with the cells read and OnBytes
// with the bytes to write, and both run inside C code. An exception is therefore stored in
// `failure_` and thrown again once control is back in a method here.
class ScaledFileWriter {
 public:
  // Keeps references to its arguments, so they must outlive the writer. `file` is not const
  // because AddNewVariables notes in it which new columns each variable feeds.
  ScaledFileWriter(const std::vector<ScaledColumn>& columns, SourceFile& file, ScaledFormat format,
                   const std::string& path, OutputStream& out, text::Platform& platform)
      : columns_(columns), file_(file), format_(format), path_(path), out_(out),
        platform_(platform) {
    writer_ = readstat_writer_init();
  }
  ~ScaledFileWriter() { readstat_writer_free(writer_); }
  // The class owns `writer_`; a copy would free it a second time.
  ScaledFileWriter(const ScaledFileWriter&) = delete;
  ScaledFileWriter& operator=(const ScaledFileWriter&) = delete;

  // The order is fixed: variables, label sets and file details have to be in place before writing
  // begins, because ReadStat writes the header from them at that point. Only then may the second
  // reading start, whose cells Insert passes on as they come. A file with no cases gets no calls
  // of Insert and comes out with its declarations alone.
  void Write() {
    readstat_set_data_writer(writer_, OnBytes);
    // Goes first of the three: AddNewVariables adds its variables behind these, and SetFileDetails
    // picks the weight from `sourceVariables_`.
    AddSourceVariables();
    AddNewVariables();
    SetFileDetails();
    const readstat_error_t begun =
        WritesStata(format_) ? readstat_begin_writing_dta(writer_, this, static_cast<long>(file_.rows))
                             : readstat_begin_writing_sav(writer_, this, static_cast<long>(file_.rows));
    Check(begun, "cannot be written");
    ParserHandle handle;
    readstat_set_variable_handler(handle.parser, OnAnyVariable);
    readstat_set_value_handler(handle.parser, OnValue);
    const readstat_error_t parsed = Parse(handle.parser, path_, format_, this, platform_);
    // Before the parser's result is looked at: when OnValue fails, the parser merely reports that
    // it was aborted, and the stored exception holds the real reason.
    Rethrow();
    if (parsed != READSTAT_OK) throw ReportError(path_, 0, readstat_error_message(parsed));
    // Writes what follows the data, such as Stata's value labels. ReadStat also returns an error
    // here if fewer rows were written than announced at the start.
    Check(readstat_end_writing(writer_), "cannot be written");
    Rethrow();
  }

 private:
  void Check(readstat_error_t error, const std::string& what) {
    // A failed OnBytes reaches the caller as a general ReadStat write error, so the exception
    // stored there is thrown in its place.
    Rethrow();
    if (error != READSTAT_OK) {
      throw ReportError(path_, 0, "its scaled copy " + what + ": " + readstat_error_message(error));
    }
  }
  void Rethrow() {
    if (failure_) std::rethrow_exception(failure_);
  }

  // Passes ReadStat's output on to `out_`. No exception may cross the C code that calls this; the
  // -1, being different from `size`, tells ReadStat that the write failed and makes it stop.
  static ssize_t OnBytes(const void* data, size_t size, void* context) {
    auto* self = static_cast<ScaledFileWriter*>(context);
    try {
      self->out_.Append(std::string_view(static_cast<const char*>(data), size));
      return static_cast<ssize_t>(size);
    } catch (...) {
      self->failure_ = std::current_exception();
      return -1;
    }
  }

  // The same rule as in OnBytes, on the reading side: the abort ends the parse at this cell. If
  // the output fails in the middle of a row, OnBytes stores the exception, Check throws it again
  // inside Insert, and it is caught and stored here once more until Write throws it.
  static int OnValue(int obs, readstat_variable_t* variable, readstat_value_t value, void* context) {
    auto* self = static_cast<ScaledFileWriter*>(context);
    try {
      self->Insert(obs, readstat_variable_get_index(variable), value);
      return READSTAT_HANDLER_OK;
    } catch (...) {
      self->failure_ = std::current_exception();
      return READSTAT_HANDLER_ABORT;
    }
  }

  // Makes a label set in the writer when the first variable needs it and returns the same one to
  // the others. Returns null if the variable names no set, or one for which the file held no
  // labels.
  readstat_label_set_t* LabelSetFor(const SourceVariable& source) {
    if (source.labelSet.empty()) return nullptr;
    auto labels = file_.labelSets.find(source.labelSet);
    if (labels == file_.labelSets.end()) return nullptr;
    const bool textual = source.type == READSTAT_TYPE_STRING;
    // A ReadStat set holds either texts or numbers, so the key adds the kind to the name: a set
    // named by both a text and a numeric variable is made once for each.
    const std::string key = source.labelSet + (textual ? "\x01s" : "\x01n");
    if (auto made = labelSets_.find(key); made != labelSets_.end()) return made->second;
    readstat_label_set_t* set = readstat_add_label_set(
        writer_, textual ? READSTAT_TYPE_STRING : WritesStata(format_) ? READSTAT_TYPE_INT32 : READSTAT_TYPE_DOUBLE,
        source.labelSet.c_str());
    for (const auto& [value, label] : labels->second) {
      if (value.tag != 0) {
        // SPSS has no tagged missing values, so their labels are left out there; Insert writes
        // such values as system missing.
        if (WritesStata(format_)) readstat_label_tagged_value(set, value.tag, label.c_str());
      } else if (textual) {
        readstat_label_string_value(set, value.text.c_str(), label.c_str());
      } else if (WritesStata(format_)) {
        // Stata's value labels belong to 32-bit integers, while Declared keeps every number as a
        // double.
        readstat_label_int32_value(set, static_cast<std::int32_t>(value.number), label.c_str());
      } else {
        readstat_label_double_value(set, value.number, label.c_str());
      }
    }
    labelSets_[key] = set;
    return set;
  }

  void AddSourceVariables() {
    for (const SourceVariable& source : file_.variables) {
      // The type written: a Stata file keeps its own, which Insert relies on when it chooses the
      // call for a number.
      readstat_type_t type = source.type;
      // SPSS stores every number as a double.
      if (!WritesStata(format_) && type != READSTAT_TYPE_STRING) type = READSTAT_TYPE_DOUBLE;
      // Stata's long texts (strL) are read with no width, and ReadStat's
      // writer does not make readable strL files: refused before writing.
      if (WritesStata(format_) && type == READSTAT_TYPE_STRING && source.storageWidth == 0) {
        throw ReportError(path_, 0,
                          "cannot be scaled: its variable " + source.name +
                              " holds long texts (strL), which ReadStat cannot write back");
      }
      // Only a text from an SPSS file has a print format that gives its width; SAS and Stata texts
      // use the stored width as it is.
      const std::size_t width = format_ == ScaledFormat::kSav && type == READSTAT_TYPE_STRING
                                    ? SpssTextWidth(source)
                                    : source.storageWidth;
      readstat_variable_t* variable =
          readstat_add_variable(writer_, source.name.c_str(), type, width);
      if (!source.label.empty()) readstat_variable_set_label(variable, source.label.c_str());
      SasTime time = SasTime::kNone;
      if (format_ == ScaledFormat::kSas7bdat) {
        // SAS formats mean nothing to SPSS but for dates and times.
        time = type == READSTAT_TYPE_STRING ? SasTime::kNone : SasTimeOf(source.format);
        // Without a date or time format the shifted numbers would show in SPSS as plain counts of
        // seconds.
        if (time != SasTime::kNone) readstat_variable_set_format(variable, SpssFormatOf(time));
      } else if (!source.format.empty()) {
        readstat_variable_set_format(variable, source.format.c_str());
      }
      // Added for every variable, kNone included, so that `sasTimes_` can be read with the same
      // index as `sourceVariables_`.
      sasTimes_.push_back(time);
      const SpssDisplay display =
          WritesStata(format_) ? SpssDisplay{source.measure, source.displayWidth}
                               : SpssDisplayOf(source, width, format_ == ScaledFormat::kSav);
      if (display.measure != READSTAT_MEASURE_UNKNOWN) readstat_variable_set_measure(variable, display.measure);
      if (source.alignment != READSTAT_ALIGNMENT_UNKNOWN) {
        readstat_variable_set_alignment(variable, source.alignment);
      }
      if (display.displayWidth > 0) readstat_variable_set_display_width(variable, display.displayWidth);
      for (const auto& [low, high] : source.missingRanges) {
        // A text missing value is a single value, so its low end is enough. For numbers, equal
        // ends such as 9 and 9 make one missing value, while 97 and 99 make a range.
        if (low.type == READSTAT_TYPE_STRING) {
          readstat_variable_add_missing_string_value(variable, low.text.c_str());
        } else if (low.number == high.number) {
          readstat_variable_add_missing_double_value(variable, low.number);
        } else {
          readstat_variable_add_missing_double_range(variable, low.number, high.number);
        }
      }
      if (readstat_label_set_t* set = LabelSetFor(source)) {
        readstat_variable_set_label_set(variable, set);
        // ReadStat writes the values of a long text's labels at its stored
        // width, a multiple of 8, which PSPP refuses for any other width.
        if (!WritesStata(format_) && type == READSTAT_TYPE_STRING && width > 8 && width % 8 != 0) {
          std::cerr << "merovant-report: note: " << path_ << ": the value labels of "
                    << ValidUtf8(source.name) << " (a text of " << width
                    << " bytes) are written as ReadStat writes them, which PSPP ignores;"
                    << " R haven reads them\n";
        }
      }
      sourceVariables_.push_back(variable);
    }
  }

  // Adds the new variables and ties each to its source by name. Must run after AddSourceVariables,
  // so that the new ones stand behind the file's own.
  void AddNewVariables() {
    std::map<std::string, std::size_t> byName;
    for (std::size_t k = 0; k < file_.variables.size(); ++k) byName[file_.variables[k].name] = k;
    const bool stata = WritesStata(format_);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const ScaledColumn& column = columns_[c];
      auto source = byName.find(column.source);
      if (source == byName.end()) {
        throw ReportError(path_, 0, "has no variable " + column.source + " to scale");
      }
      // Insert finds its work here: when a cell of this source arrives, the columns listed are
      // computed from it.
      file_.variables[source->second].columns.push_back(c);
      // A Stata byte holds at most 100 and Insert narrows the scaled value to it, so the steps of
      // a column have to stay within that range.
      readstat_variable_t* variable = readstat_add_variable(
          writer_, column.name.c_str(), stata ? READSTAT_TYPE_INT8 : READSTAT_TYPE_DOUBLE, 0);
      const std::string label = CutText(ValidUtf8(column.label),
                                        stata ? kStataVariableLabelLimit : kSpssVariableLabelLimit);
      readstat_variable_set_label(variable, label.c_str());
      readstat_variable_set_format(variable, stata ? "%8.0g" : "F1.0");
      readstat_variable_set_measure(variable, READSTAT_MEASURE_ORDINAL);
      // Each new column has a label set of its own, named after the column.
      readstat_label_set_t* set = readstat_add_label_set(
          writer_, stata ? READSTAT_TYPE_INT32 : READSTAT_TYPE_DOUBLE, column.name.c_str());
      for (const ScaledStep& step : column.steps) {
        // Cut only for SPSS, which limits the length of a value label; Stata gets the whole text.
        const std::string text = stata ? ValidUtf8(step.label)
                                       : CutText(ValidUtf8(step.label), kSpssValueLabelLimit);
        if (stata) {
          readstat_label_int32_value(set, step.value, text.c_str());
        } else {
          readstat_label_double_value(set, step.value, text.c_str());
        }
      }
      readstat_variable_set_label_set(variable, set);
      // Keeps `newVariables_[c]` the variable for `columns_[c]`.
      newVariables_.push_back(variable);
    }
  }

  void SetFileDetails() {
    if (!file_.fileLabel.empty()) readstat_writer_set_file_label(writer_, file_.fileLabel.c_str());
    if (file_.timestamp != 0) readstat_writer_set_file_timestamp(writer_, file_.timestamp);
    for (const std::string& note : file_.notes) readstat_add_note(writer_, note.c_str());
    // Passes over the -1 of a file without a weight, and an index beyond the variables written.
    if (file_.weightIndex >= 0 && static_cast<std::size_t>(file_.weightIndex) < sourceVariables_.size()) {
      readstat_writer_set_fweight_variable(writer_, sourceVariables_[static_cast<std::size_t>(file_.weightIndex)]);
    }
    if (WritesStata(format_)) {
      // Before format 118 Stata files hold 8-bit texts, which ReadStat reads
      // into UTF-8 but writes back unconverted: those files come out in 118,
      // the first format with UTF-8 texts (Stata 14).
      long version = file_.version < kFirstUtf8Stata ? kFirstUtf8Stata : file_.version;
      // A file of format 117 asks for 118 and one of 119 for 119; if the setter refuses the
      // number, 118 is used.
      if (readstat_writer_set_file_format_version(writer_, static_cast<std::uint8_t>(version)) !=
          READSTAT_OK) {
        version = kFirstUtf8Stata;
        readstat_writer_set_file_format_version(writer_, static_cast<std::uint8_t>(version));
      }
      // The user is told only when the format changes, since an older Stata may then be unable to
      // open the copy.
      if (version != file_.version) {
        std::cerr << "merovant-report: note: " << path_ << " is Stata format " << file_.version
                  << "; scaled.dta is format " << version << " (Stata 14 and later), which keeps"
                  << " its texts in UTF-8\n";
      }
    } else {
      // .zsav comes out as a .sav, rows compressed like most .sav files.
      readstat_writer_set_compression(writer_, file_.compression == READSTAT_COMPRESS_NONE
                                                   ? READSTAT_COMPRESS_NONE
                                                   : READSTAT_COMPRESS_ROWS);
    }
  }

  // Takes one cell of the second reading. The cells come case by case and in variable order, so
  // index 0 opens a row and the last index closes it. The cell is written to its own variable and,
  // as a CellValue, turned into the new columns that depend on it; nothing is kept for the next
  // call.
  void Insert(int obs, int index, readstat_value_t value) {
    if (index == 0) {
      // `obs` starts at 0, so with 200 rows announced the case with obs 200 is one too many. It is
      // refused before its row is opened, because the count already stands in the header.
      if (obs >= file_.rows) throw ReportError(path_, 0, "has more cases than its header says");
      Check(readstat_begin_row(writer_), "cannot be written");
    }
    const auto at = static_cast<std::size_t>(index);
    const readstat_variable_t* variable = sourceVariables_[at];
    const SourceVariable& source = file_.variables[at];
    CellValue cell;
    std::string text;  // the cell's text, which `cell` points into
    readstat_error_t error = READSTAT_OK;
    const readstat_type_t type = readstat_value_type(value);
    if (readstat_value_is_tagged_missing(value)) {
      cell.kind = CellValue::Kind::kTagged;
      cell.tag = readstat_value_tag(value);
      // The tag is lost in an SPSS copy, but `cell` still has it, so the recoding can treat one
      // tag differently from another.
      error = WritesStata(format_) ? readstat_insert_tagged_missing_value(writer_, variable, cell.tag)
                                   : readstat_insert_missing_value(writer_, variable);
    } else if (readstat_value_is_system_missing(value)) {
      // `cell` stays as it was constructed, and the new columns are computed from that.
      error = readstat_insert_missing_value(writer_, variable);
    } else if (type == READSTAT_TYPE_STRING) {
      text = survey_import::ReadStatText(readstat_string_value(value),
                                         survey_import::kReadStatValueBound);
      cell.kind = CellValue::Kind::kText;
      cell.text = text;
      RequireUtf8(text, path_,
                  "a value of " + ValidUtf8(source.name) + " in case " + std::to_string(obs + 1));
      error = readstat_insert_string_value(writer_, variable, text.c_str());
    } else {
      cell.kind = CellValue::Kind::kNumber;
      cell.number = readstat_double_value(value);
      if (!WritesStata(format_)) {
        // Only the copied value is moved to SPSS's time; the recoding below works with the number
        // as the SAS file holds it.
        error = readstat_insert_double_value(writer_, variable, SpssTimeOfSas(sasTimes_[at], cell.number));
      } else {
        // ReadStat accepts a value only through the call for its variable's declared type. The
        // types here are those AddSourceVariables passed on, so integers and floats go back in the
        // type they were read in, not by way of a double.
        switch (readstat_variable_get_type(variable)) {
          case READSTAT_TYPE_INT8:
            error = readstat_insert_int8_value(writer_, variable, readstat_int8_value(value));
            break;
          case READSTAT_TYPE_INT16:
            error = readstat_insert_int16_value(writer_, variable, readstat_int16_value(value));
            break;
          case READSTAT_TYPE_INT32:
            error = readstat_insert_int32_value(writer_, variable, readstat_int32_value(value));
            break;
          case READSTAT_TYPE_FLOAT:
            error = readstat_insert_float_value(writer_, variable, readstat_float_value(value));
            break;
          default:
            error = readstat_insert_double_value(writer_, variable, cell.number);
            break;
        }
      }
    }
    // Cases are counted from 1 in messages, from 0 in `obs`.
    Check(error, "cannot take the value of " + source.name + " in case " + std::to_string(obs + 1));
    // The values are inserted by variable, not by position, so a new column is filled as soon as
    // its source arrives although it stands at the end of the row.
    for (std::size_t c : source.columns) {
      const std::optional<int> scaled = columns_[c].ValueOf(cell);
      const readstat_variable_t* target = newVariables_[c];
      // No scaled value means missing in the new column, whatever the source cell held.
      if (!scaled) {
        error = readstat_insert_missing_value(writer_, target);
      } else if (WritesStata(format_)) {
        error = readstat_insert_int8_value(writer_, target, static_cast<std::int8_t>(*scaled));
      } else {
        error = readstat_insert_double_value(writer_, target, *scaled);
      }
      Check(error, "cannot be written");
    }
    // Closes the row after the last source variable. Each new column depends on one of the source
    // variables, so all of them have been filled by then; closing before the loop above would lose
    // those that come from the last one.
    if (at + 1 == sourceVariables_.size()) Check(readstat_end_row(writer_), "cannot be written");
  }

  const std::vector<ScaledColumn>& columns_;
  SourceFile& file_;
  ScaledFormat format_;
  const std::string& path_;
  OutputStream& out_;
  text::Platform& platform_;
  readstat_writer_t* writer_ = nullptr;
  // This list and the next hold pointers owned by `writer_`. This one follows the order of
  // `file_.variables`, the next that of `columns_`.
  std::vector<readstat_variable_t*> sourceVariables_;
  std::vector<readstat_variable_t*> newVariables_;
  std::vector<SasTime> sasTimes_;
  // The sets already made, by name and kind as LabelSetFor builds the key; the new columns' own
  // sets are not among them.
  std::map<std::string, readstat_label_set_t*> labelSets_;
  // Set by the two callbacks and thrown by Rethrow; empty as long as nothing has failed.
  std::exception_ptr failure_;
};

}  // namespace

// Reads the declarations, compares variable names and case count with the codebook, and only then
// lets the writer produce output, so a data file that does not match is refused before a byte
// reaches `out`.
void WriteScaledReadStat(const ReportModel& model, const std::vector<ScaledColumn>& columns,
                         const std::string& dataPath, ScaledFormat format, OutputStream& out,
                         text::Platform& platform) {
  SourceFile file = ReadDeclarations(dataPath, format, platform);
  std::vector<std::string> names;
  for (const SourceVariable& variable : file.variables) names.push_back(variable.name);
  CheckDataFitsCodebook(*model.codebook, names, dataPath);
  // `file.rows` is usable here even if the header gave no count, since ReadDeclarations has then
  // counted the cases.
  CheckCaseCount(*model.codebook, file.rows, dataPath);
  // Declared after `file`, which it refers to, so it is destroyed first.
  ScaledFileWriter writer(columns, file, format, dataPath, out, platform);
  writer.Write();
}

}  // namespace report
