/*
 * Reads SPSS, Stata and SAS files into a Dataset with the ReadStat library. ReadStatFile opens the
 * path and calls ReadStatInput, which reads a regular file through the platform and hands a pipe,
 * once it is in memory, to ReadStatBytes. Either way the end of a Stata file is checked first;
 * then a parser runs whose callbacks fill one ReadContext with declared counts, columns, cells and
 * value labels. Collect comes after the parse: it turns a failure or missing cases into an
 * ImportError, pads the columns, joins them with their value labels by set name and moves them
 * into the Dataset.
 */
#include "import/readstat_reader.h"

#include <readstat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "import/code_mapping.h"
#include "import/errors.h"
#include "import/readstat_io.h"
#include "import/readstat_text.h"
#include "import/text_encoding.h"

namespace survey_import {

namespace {

// Used for the text keys of value labels, so that "ja" and "ja" padded with blanks are the same
// key.
std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// State shared by the callbacks of one parse, which get it as their `data` pointer. `columns`,
// `builders` and `labelSetOf` grow together and are indexed by ReadStat's variable index;
// `labelSets` is kept apart under the set names, and Collect joins the two once everything has
// been read. The options and the progress line are borrowed and must outlive the parse.
struct ReadContext {
  const ImportOptions* options = nullptr;
  text::ProgressLine* progress = nullptr;
  InputFormat format = InputFormat::kSav;
  std::int64_t fileBytes = 0;
  std::size_t labelNameBound = 9;  // until the file says its version
  // A deque, so that builders keep pointing at their columns while
  // variables are still being added.
  std::deque<Column> columns;
  std::vector<std::unique_ptr<ColumnBuilder>> builders;  // null: not selected
  std::vector<std::string> labelSetOf;
  std::map<std::string, ValueLabels> labelSets;
  std::int64_t declaredRows = -1;  // -1: the file does not say
  std::int64_t declaredVariables = 0;
  std::int64_t casesSeen = 0;
  int weightIndex = -1;
  std::string errorText;
};

// The bound set here cuts label set names both in OnVariable and in OnValueLabel. The two must use
// the same one, or a name cut in one place would not be found under the other.
int OnMetadata(readstat_metadata_t* metadata, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  context->declaredRows = readstat_get_row_count(metadata);
  context->declaredVariables = readstat_get_var_count(metadata);
  if (context->format == InputFormat::kDta) {
    context->labelNameBound = StataLabelNameWidth(readstat_get_file_format_version(metadata));
  } else {
    context->labelNameBound = kReadStatNameBound;
  }
  return READSTAT_HANDLER_OK;
}

int OnVariable(int index, readstat_variable_t* variable, const char* valLabels, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  auto slot = static_cast<std::size_t>(index);
  // Index 4 on an empty context makes five slots. The three containers are resized together, so a
  // slot that exists in one exists in all.
  if (context->columns.size() <= slot) {
    context->columns.resize(slot + 1);
    context->builders.resize(slot + 1);
    context->labelSetOf.resize(slot + 1);
  }
  const ImportOptions& options = *context->options;
  Column& column = context->columns[slot];
  column.name = ReadStatText(readstat_variable_get_name(variable), kReadStatNameBound);
  column.label = ReadStatText(readstat_variable_get_label(variable), kReadStatLabelBound);
  column.textual = readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_STRING;
  if (!column.textual) {
    column.time = TimeScaleOf(context->format,
                              ReadStatText(readstat_variable_get_format(variable), kReadStatFormatBound));
  }
  // Selection looks at name and label, so both are filled in first. An unselected variable keeps
  // its Column, which still reaches the Dataset, but gets no builder, and ReadStat is told to skip
  // its values.
  column.selected = IsSelected(options, column.name, column.label);
  context->labelSetOf[slot] = ReadStatText(valLabels, context->labelNameBound);
  if (!column.selected) return READSTAT_HANDLER_SKIP_VARIABLE;
  column.cells.reserve(CellsToReserve(context->declaredRows, options.maxCases,
                                      context->fileBytes, context->declaredVariables));
  // The builder keeps a pointer to the column, so the column must not move while values arrive.
  // The number of missing values declared for this variable goes into its limit.
  context->builders[slot] = std::make_unique<ColumnBuilder>(
      &column, ValueLimit(options.maxCategories, options.bands,
                          DeclaredMissing(options, column.name).size()));
  return READSTAT_HANDLER_OK;
}

int OnFrequencyWeight(readstat_variable_t* variable, void* data) {
  static_cast<ReadContext*>(data)->weightIndex = readstat_variable_get_index(variable);
  return READSTAT_HANDLER_OK;
}

// Handles one cell: the variable's builder is first padded up to this case and then gets one
// entry. Tagged missing values are asked for before system missing ones, so that their tag is
// kept. A variable without a builder is passed over.
int OnValue(int obsIndex, readstat_variable_t* variable, readstat_value_t value, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  auto slot = static_cast<std::size_t>(readstat_variable_get_index(variable));
  if (slot >= context->builders.size() || !context->builders[slot]) return READSTAT_HANDLER_OK;
  ColumnBuilder& builder = *context->builders[slot];
  // Cells are appended; a case that a format leaves out gets no value.
  builder.PadTo(obsIndex);
  // `obsIndex` counts from 0, so case 0 makes one case seen. Collect compares the total with the
  // number the file declares.
  if (obsIndex + 1 > context->casesSeen) context->casesSeen = obsIndex + 1;
  if (readstat_value_is_tagged_missing(value)) {
    builder.AddTagged(readstat_value_tag(value));
  } else if (readstat_value_is_system_missing(value)) {
    builder.AddMissing();
  } else if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
    builder.AddText(ReadStatText(readstat_string_value(value), kReadStatValueBound),
                    readstat_value_is_defined_missing(value, variable) != 0);
  } else {
    builder.AddNumber(readstat_double_value(value),
                      readstat_value_is_defined_missing(value, variable) != 0);
  }
  return READSTAT_HANDLER_OK;
}

// Sorts a label by the kind of its value into the tags, texts or numbers of its set; one for a
// system missing value is dropped. A repeated value overwrites the earlier label.
int OnValueLabel(const char* valLabels, readstat_value_t value, const char* label, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  ValueLabels& labels = context->labelSets[ReadStatText(valLabels, context->labelNameBound)];
  std::string text = ReadStatText(label, kReadStatValueLabelBound);
  if (readstat_value_is_tagged_missing(value)) {
    labels.tags[readstat_value_tag(value)] = text;
  } else if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
    labels.texts[TrimTrailingBlanks(ReadStatText(readstat_string_value(value), kReadStatValueLabelBound))] =
        text;
  } else if (!readstat_value_is_system_missing(value)) {
    double key = readstat_double_value(value);
    // NaN compares equal to nothing, itself included, and cannot serve as a key; -0.0 is stored as
    // 0.0.
    if (!std::isnan(key)) labels.numbers[key == 0.0 ? 0.0 : key] = text;
  }
  return READSTAT_HANDLER_OK;
}

// Gathers the details that Collect may add to its message. Each message is cut at 500 characters,
// one that is blank throughout is dropped, and several are joined by "; ".
void OnError(const char* message, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  if (message == nullptr) return;
  // The library's details may quote bytes of the file: keep printable
  // ASCII only, so the message reads the same on every terminal.
  std::string text;
  for (const char* c = message; *c != '\0' && text.size() < 500; ++c) {
    auto byte = static_cast<unsigned char>(*c);
    text += byte >= 0x20 && byte < 0x7F ? *c : ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return;
  if (!context->errorText.empty()) context->errorText += "; ";
  context->errorText += text;
}

int OnProgress(double fraction, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  if (context->progress != nullptr) context->progress->ShowFraction("reading", fraction);
  return READSTAT_HANDLER_OK;
}

// "an SPSS file", "a Stata file", ...
const char* FormatName(InputFormat format) {
  switch (format) {
    case InputFormat::kSav:
      return "an SPSS file";
    case InputFormat::kPor:
      return "an SPSS portable file";
    case InputFormat::kDta:
      return "a Stata file";
    case InputFormat::kSas7bdat:
      return "a SAS file";
    case InputFormat::kXpt:
      return "a SAS transport file";
    default:
      return "a survey file";
  }
}

// ReadStat converts texts to UTF-8 from the encoding a file names, but
// hands over the bytes of a file that names none or names it wrongly: such
// texts would reach the codebook and labels as they are.
void CheckTexts(const Column& column) {
  // Throws at the first text that is not UTF-8. The variable's name goes into the message only if
  // it is UTF-8 itself; otherwise "a variable" stands for it.
  auto check = [&column](const std::string& text, const char* what) {
    if (!IsUtf8(text)) {
      throw ImportError(std::string("holds text that is not UTF-8 (") + what + " of " +
                        (IsUtf8(column.name) ? column.name : "a variable") +
                        "); name its encoding with --encoding, e.g. --encoding windows-1252");
    }
  };
  check(column.name, "the name");
  check(column.label, "the label");
  for (const Value& value : column.values) {
    check(value.text, "a value");
    check(value.label, "a value label");
  }
  for (const UnusedLabel& unused : column.unusedLabels) {
    check(unused.value, "a value");
    check(unused.label, "a value label");
  }
}

struct ParserDeleter {
  void operator()(readstat_parser_t* parser) const { readstat_parser_free(parser); }
};
using Parser = std::unique_ptr<readstat_parser_t, ParserDeleter>;

// A file held in memory, handed to ReadStat through its I/O handlers.
struct MemoryInput {
  std::string_view bytes;
  // Never more than the size of `bytes`: MemorySeek and MemoryRead keep it so, and MemoryRead
  // relies on it when it subtracts the two unsigned numbers.
  std::size_t position = 0;
};

int MemoryOpen(const char*, void*) { return 0; }
int MemoryClose(void*) { return 0; }

readstat_off_t MemorySeek(readstat_off_t offset, readstat_io_flags_t whence, void* io) {
  auto* input = static_cast<MemoryInput*>(io);
  readstat_off_t base = whence == READSTAT_SEEK_SET   ? 0
                        : whence == READSTAT_SEEK_CUR ? static_cast<readstat_off_t>(input->position)
                                                      : static_cast<readstat_off_t>(input->bytes.size());
  readstat_off_t target = base + offset;
  // The end itself is a valid position; a refused seek leaves the position unchanged.
  if (target < 0 || target > static_cast<readstat_off_t>(input->bytes.size())) return -1;
  input->position = static_cast<std::size_t>(target);
  return target;
}

ssize_t MemoryRead(void* buffer, size_t length, void* io) {
  auto* input = static_cast<MemoryInput*>(io);
  // With 10 bytes left and 64 asked for, n is 10; at the end it is 0, and nothing is copied.
  std::size_t n = std::min(length, input->bytes.size() - input->position);
  if (n > 0) std::memcpy(buffer, input->bytes.data() + input->position, n);
  input->position += n;
  return static_cast<ssize_t>(n);
}

readstat_error_t MemoryUpdate(long, readstat_progress_handler progress, void* user, void* io) {
  auto* input = static_cast<MemoryInput*>(io);
  if (progress == nullptr || input->bytes.empty()) return READSTAT_OK;
  double fraction = static_cast<double>(input->position) / static_cast<double>(input->bytes.size());
  return progress(fraction, user) == READSTAT_HANDLER_OK ? READSTAT_OK
                                                         : READSTAT_ERROR_USER_ABORT;
}

// Sets what both kinds of input have in common; the caller still has to install the I/O handlers
// and their context before Parse. The parser is owned from the first line on, so a throw for an
// unknown encoding frees it. A `maxCases` of 0 sets no row limit, and an empty encoding leaves the
// choice to ReadStat.
Parser MakeParser(const ImportOptions& options) {
  Parser parser(readstat_parser_init());
  if (!parser) throw ImportError("out of memory");
  readstat_set_metadata_handler(parser.get(), OnMetadata);
  readstat_set_variable_handler(parser.get(), OnVariable);
  readstat_set_fweight_handler(parser.get(), OnFrequencyWeight);
  readstat_set_value_handler(parser.get(), OnValue);
  readstat_set_value_label_handler(parser.get(), OnValueLabel);
  readstat_set_error_handler(parser.get(), OnError);
  readstat_set_progress_handler(parser.get(), OnProgress);
  if (options.maxCases > 0) {
    readstat_set_row_limit(parser.get(), static_cast<long>(options.maxCases));
  }
  if (!options.encoding.empty() &&
      readstat_set_file_character_encoding(parser.get(), options.encoding.c_str()) != READSTAT_OK) {
    throw ImportError("unknown encoding '" + options.encoding + "'");
  }
  return parser;
}

// The path is only of use to the open handler. The handlers installed in this reader ignore it, so
// the callers pass an empty string.
readstat_error_t Parse(readstat_parser_t* parser, InputFormat format, const char* path,
                       ReadContext* context) {
  switch (format) {
    case InputFormat::kSav:
      return readstat_parse_sav(parser, path, context);
    case InputFormat::kPor:
      return readstat_parse_por(parser, path, context);
    case InputFormat::kDta:
      return readstat_parse_dta(parser, path, context);
    case InputFormat::kSas7bdat:
      return readstat_parse_sas7bdat(parser, path, context);
    case InputFormat::kXpt:
      return readstat_parse_xport(parser, path, context);
    default:
      throw ImportError("not a ReadStat format");
  }
}

// Bytes of a file at an offset: from memory or from an open file.
using ByteReader = std::function<std::string(std::int64_t offset, std::size_t length)>;

[[noreturn]] void StataTruncated(const char* what) {
  throw ImportError(std::string("cannot be read as a Stata file: it is truncated or damaged (") +
                    what + ")");
}

// The bytes are taken from the most significant down: 02 01 is 513 big-endian and 258
// little-endian. The result holds at most four bytes.
std::uint32_t Unsigned(std::string_view bytes, bool bigEndian) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    auto byte = static_cast<unsigned char>(bytes[bigEndian ? k : bytes.size() - 1 - k]);
    value = (value << 8) | byte;
  }
  return value;
}

// Stata 111 to 115 files end in their value-label tables, each a length,
// a 33-byte name, 3 bytes of padding and the table; ReadStat reads a table
// cut short without a word, so the tables are walked to the file's end.
void CheckOldStataLabels(const ByteReader& read, std::int64_t size) {
  std::string header = read(0, 109);
  if (header.size() < 109) return;  // ReadStat reports a short header itself
  const int version = static_cast<unsigned char>(header[0]);
  if (version < 111 || version > 115) return;
  const bool big = header[1] == 1;
  const std::int64_t variables = Unsigned(std::string_view(header).substr(4, 2), big);
  const std::int64_t cases = Unsigned(std::string_view(header).substr(6, 4), big);
  std::string types = read(109, static_cast<std::size_t>(variables));
  if (static_cast<std::int64_t>(types.size()) != variables) StataTruncated("descriptors");
  std::int64_t record = 0;
  for (char type : types) {
    auto code = static_cast<unsigned char>(type);
    // Adds up the bytes one case takes in the data: 251 to 255 are numeric types, and a code up to
    // 244 is itself the width, that of a string. Types 251, 255 and 20 make 1 + 8 + 20 = 29 bytes.
    record += code == 251 ? 1 : code == 252 ? 2 : code == 253 || code == 254 ? 4
              : code == 255 ? 8 : code <= 244 ? code : 0;
  }
  const std::int64_t formatWidth = version < 114 ? 12 : 49;
  // Skips everything of fixed size before the expansion fields: the header, then per variable its
  // type, name, format, label set name and label, and a sort list with one entry more than there
  // are variables. Version 115 with 10 variables gives 109 + 10 * 197 + 2 * 11 = 2101.
  std::int64_t at = 109 + variables * (1 + 33 + formatWidth + 33 + 81) + 2 * (variables + 1);
  // Expansion fields: a type byte and a 4-byte length, ended by zeros.
  while (true) {
    std::string field = read(at, 5);
    if (field.size() < 5) StataTruncated("expansion fields");
    std::int64_t length = Unsigned(std::string_view(field).substr(1, 4), big);
    at += 5;
    // Only a zero type with a zero length ends the list; a zero length under another type is an
    // empty field, and the walk goes on.
    if (field[0] == 0 && length == 0) break;
    at += length;
    if (at > size) StataTruncated("expansion fields");
  }
  // The end of the data follows from cases times record: 100 cases of 29 bytes move on by 2900.
  at += cases * record;
  if (at > size) StataTruncated("data");
  while (at < size) {
    std::string table = read(at, 4);
    // The length, name and padding of a table are 4 + 33 + 3 = 40 bytes; a file that ends inside
    // them is truncated.
    if (table.size() < 4 || at + 40 > size) StataTruncated("value labels");
    at += 40 + Unsigned(table, big);
    if (at > size) StataTruncated("value labels");
  }
}

// Stata 117 and later frame the file in <stata_dta> tags; the value
// labels come last, and ReadStat reads a table cut short without a word.
void CheckStataEnd(const ByteReader& read, std::int64_t size) {
  constexpr std::string_view kOpen = "<stata_dta>", kClose = "</stata_dta>";
  if (read(0, kOpen.size()) != kOpen) {
    CheckOldStataLabels(read, size);
    return;
  }
  // Stays at 0 for a file shorter than the end tag; the bytes read then cannot equal the tag, and
  // the file is reported as truncated.
  std::int64_t from = std::max<std::int64_t>(size - static_cast<std::int64_t>(kClose.size()), 0);
  if (read(from, kClose.size()) != kClose) StataTruncated("no end tag");
}

// Tries the directories of PATH in turn for an executable `program`; empty entries are skipped.
// For "/a:/b", `end` is 2 and three characters go, the colon included. The last entry has no
// colon, so `end` is the whole size and nothing is left, which ends the loop.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    const std::size_t end = std::min(dirs.find(':'), dirs.size());
    const std::string dir(dirs.substr(0, end));
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    dirs.remove_prefix(std::min(end + 1, dirs.size()));
  }
  return false;
}

// The reading library refuses many portable files, those of the current
// PSPP among them; PSPP's system files it reads, so PSPP's own conversion
// is the way round.
std::string PortableFileHint(const std::string& input) {
  std::string hint =
      "; this reader does not take every portable file (those the current PSPP writes, for "
      "one): ";
  if (!OnPath("pspp-convert")) {
    return hint + "save the data as an SPSS .sav file (with PSPP: pspp-convert FILE.por "
                  "FILE.sav) and import that";
  }
  std::string sav = input;
  const std::size_t dot = sav.rfind('.');
  // The ending is cut only if the dot is in the last part of the path: data/x.por becomes
  // data/x.sav, while data.v2/x becomes data.v2/x.sav.
  if (dot != std::string::npos && sav.find('/', dot) == std::string::npos) sav.erase(dot);
  sav += ".sav";
  return hint + "convert it with pspp-convert " + input + " " + sav + " and import the .sav file";
}

// Finishes a parse: reports its failure, or checks the number of cases and builds the Dataset. It
// moves the columns out of the context, so a context can be collected only once.
Dataset Collect(ReadContext& context, readstat_error_t error) {
  const InputFormat format = context.format;
  const ImportOptions& options = *context.options;
  if (error != READSTAT_OK) {
    std::string reason = std::string("cannot be read as ") + FormatName(format) + ": " +
                         readstat_error_message(error);
    // Portable-file details quote the damaged bytes: they say nothing a
    // user could act on.
    if (!context.errorText.empty() && format != InputFormat::kPor) {
      reason += " (" + context.errorText + ")";
    }
    if (format == InputFormat::kPor) reason += PortableFileHint(options.input);
    throw ImportError(reason);
  }
  if (context.columns.empty()) {
    throw ImportError(std::string("cannot be read as ") + FormatName(format) +
                      ": it has no variables");
  }

  std::int64_t expected = context.declaredRows;
  // A limit lowers what the file has to deliver: with 500 cases declared and a limit of 100, only
  // fewer than 100 count as an early end. A negative count, from a file that does not say,
  // switches the check off.
  if (expected >= 0 && options.maxCases > 0 && options.maxCases < expected) {
    expected = options.maxCases;
  }
  bool anySelected = false;
  for (const auto& builder : context.builders) anySelected = anySelected || builder != nullptr;
  // Without a selected variable no value is delivered, so only the header
  // knows the number of cases.
  std::int64_t cases = anySelected ? context.casesSeen : std::max<std::int64_t>(expected, 0);
  if (anySelected && expected >= 0 && cases < expected) {
    throw ImportError(std::string("cannot be read as ") + FormatName(format) + ": it ends after " +
                      std::to_string(cases) + " of its " + std::to_string(expected) + " cases");
  }

  Dataset dataset;
  dataset.caseCount = cases;
  dataset.columns.reserve(context.columns.size());
  // A column whose last cases brought no value is still short here; padding brings the selected
  // columns to the same number of cells.
  for (std::size_t k = 0; k < context.columns.size(); ++k) {
    if (context.builders[k]) context.builders[k]->PadTo(cases);
  }
  // The builders point at the columns and have to go before the columns are moved.
  context.builders.clear();
  for (std::size_t k = 0; k < context.columns.size(); ++k) {
    Column& column = context.columns[k];
    column.weight = static_cast<int>(k) == context.weightIndex;
    auto labels = context.labelSets.find(context.labelSetOf[k]);
    // An empty name means that the variable has no label set, and a name without a set is no
    // error. Several variables can name the same set, so it stays in the map.
    if (!context.labelSetOf[k].empty() && labels != context.labelSets.end()) {
      AttachValueLabels(labels->second, &column);
    }
    // Comes after the labels are attached, so that they are checked as well, and before the move
    // empties the column.
    CheckTexts(column);
    dataset.columns.push_back(std::move(column));
  }
  return dataset;
}

// The whole of a file that can be read in order only.
std::string ReadAll(const OpenedInput& input) {
  std::string bytes;
  std::string block;
  while (true) {
    CheckRead(input.platform().ReadNext(input.file().fd, 1 << 16, &block));
    // Only an empty block marks the end: a pipe may give fewer than the 65536 bytes asked for
    // while more are still to come.
    if (block.empty()) return bytes;
    bytes += block;
  }
}

}  // namespace

// Bounds the reservation by the size of the file, so that a wrong count in a header cannot demand
// huge memory: 1000000 declared cases in a file of 4000 bytes with 20 variables reserve 200 cells.
// An unknown count of -1 gives 0. A column can still grow beyond what is reserved.
std::size_t CellsToReserve(std::int64_t declaredRows, std::int64_t maxCases,
                           std::int64_t fileBytes, std::int64_t variables) {
  std::int64_t expected = declaredRows;
  if (maxCases > 0 && maxCases < expected) expected = maxCases;
  std::int64_t perVariable = fileBytes / std::max<std::int64_t>(variables, 1);
  return static_cast<std::size_t>(std::max<std::int64_t>(std::min(expected, perVariable), 0));
}

// Derives from a display format what the numbers of a variable count and from which day. Names are
// compared in upper case, while `time.format` keeps the spelling of the file; a format that
// matches nothing leaves the kind at its default. Epoch days count from 1970-01-01, which makes
// 1960-01-01 day -3653.
TimeScale TimeScaleOf(InputFormat format, std::string_view displayFormat) {
  std::string name(displayFormat);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  TimeScale time;
  time.format = std::string(displayFormat);
  auto starts = [&name](std::string_view prefix) { return name.rfind(prefix, 0) == 0; };
  if (format == InputFormat::kDta) {
    constexpr std::int64_t kStataEpoch = -3653;  // 1960-01-01
    time.epochDay = kStataEpoch;
    // %tc counts milliseconds and %td days. Both are asked for before the bare %t, which would
    // match them too and turn them into periods.
    if (starts("%TC")) {
      time.kind = TimeKind::kDateTime;
      time.secondsPerUnit = 0.001;
    } else if (starts("%TD") || starts("%D")) {
      time.kind = TimeKind::kDate;
    } else if (starts("%T")) {
      // Weeks, months, quarters, half years, years: periods, shown as numbers.
      time.kind = TimeKind::kDate;
      time.secondsPerUnit = 0.0;
    }
    return time;
  }
  // SPSS and SAS name formats by words; the width and decimals follow.
  while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) ||
                           name.back() == '.')) {
    // DATE11 and DATETIME20. become DATE and DATETIME; digits inside a name stay, so E8601DA10
    // becomes E8601DA.
    name.pop_back();
  }
  auto among = [&name](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (format == InputFormat::kSav || format == InputFormat::kPor) {
    time.epochDay = -141428;  // 1582-10-14, in seconds
    // SPSS keeps dates in seconds as well as times: 12219379200 is 141428 * 86400 and so means
    // 1970-01-01.
    time.secondsPerUnit = 1.0;
    if (among({"DATE", "ADATE", "EDATE", "SDATE", "JDATE", "MOYR", "QYR", "WKYR"})) {
      time.kind = TimeKind::kDate;
    } else if (among({"DATETIME", "YMDHMS", "DATETIMEMS"})) {
      time.kind = TimeKind::kDateTime;
    } else if (among({"TIME", "DTIME", "MTIME"})) {
      time.kind = TimeKind::kTime;
    }
    return time;
  }
  if (format == InputFormat::kSas7bdat || format == InputFormat::kXpt) {
    // SAS counts days in a date but seconds in a datetime or a time, so only those two branches
    // set the unit to 1.0.
    time.epochDay = -3653;  // 1960-01-01
    if (among({"DATE", "DAY", "DDMMYY", "MMDDYY", "YYMMDD", "E8601DA", "B8601DA", "MONYY",
               "WEEKDATE", "WORDDATE", "NLDATE", "YYMMDDN", "DDMMYYN", "MMDDYYN", "JULIAN",
               "YYMON", "EURDFDE"})) {
      time.kind = TimeKind::kDate;
    } else if (among({"DATETIME", "E8601DT", "B8601DT", "NLDATM", "DATEAMPM"})) {
      time.kind = TimeKind::kDateTime;
      time.secondsPerUnit = 1.0;
    } else if (among({"TIME", "HHMM", "E8601TM", "B8601TM", "TOD", "TIMEAMPM", "NLTIME"})) {
      time.kind = TimeKind::kTime;
      time.secondsPerUnit = 1.0;
    }
  }
  return time;
}

Dataset ReadStatBytes(std::string_view bytes, InputFormat format, const ImportOptions& options,
                      text::ProgressLine* progress) {
  if (format == InputFormat::kDta) {
    CheckStataEnd(
        [bytes](std::int64_t offset, std::size_t length) {
          // substr throws for an offset beyond the end; the empty string tells CheckStataEnd
          // instead that nothing is there.
          if (offset < 0 || static_cast<std::size_t>(offset) >= bytes.size()) return std::string();
          return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
        },
        static_cast<std::int64_t>(bytes.size()));
  }
  ReadContext context;
  context.options = &options;
  context.progress = progress;
  context.format = format;
  context.fileBytes = static_cast<std::int64_t>(bytes.size());
  Parser parser = MakeParser(options);
  // The parser holds the address of this object as its I/O context, so it has to live until the
  // parse is over, as do the bytes it views.
  MemoryInput input{bytes, 0};
  readstat_set_open_handler(parser.get(), MemoryOpen);
  readstat_set_close_handler(parser.get(), MemoryClose);
  readstat_set_seek_handler(parser.get(), MemorySeek);
  readstat_set_read_handler(parser.get(), MemoryRead);
  readstat_set_update_handler(parser.get(), MemoryUpdate);
  readstat_set_io_ctx(parser.get(), &input);
  readstat_error_t error = Parse(parser.get(), format, "", &context);
  return Collect(context, error);
}

Dataset ReadStatInput(const OpenedInput& input, InputFormat format, const ImportOptions& options,
                      text::ProgressLine* progress) {
  const text::InputFile& file = input.file();
  // ReadStat seeks about in the file: a pipe is read into memory first.
  if (file.length < 0) {
    std::string bytes = ReadAll(input);
    if (bytes.empty()) throw ImportError("is empty");
    return ReadStatBytes(bytes, format, options, progress);
  }
  // The Stata check and the parse share this reading. The check passes offsets of its own and
  // leaves `position` at 0 for the parse.
  PlatformReading reading{&input.platform(), file, 0, 0};
  if (format == InputFormat::kDta) {
    CheckStataEnd(
        [&reading](std::int64_t offset, std::size_t length) {
          std::string bytes;
          CheckRead(ReadFileAt(*reading.platform, reading.file, offset, length, &bytes));
          return bytes;
        },
        file.length);
  }
  ReadContext context;
  context.options = &options;
  context.progress = progress;
  context.format = format;
  context.fileBytes = file.length;
  Parser parser = MakeParser(options);
  ReadThroughPlatform(parser.get(), &reading);
  readstat_error_t error = Parse(parser.get(), format, "", &context);
  // Comes before Collect, which would report ReadStat's general read error instead of the errno.
  if (reading.error != 0) CheckRead({false, reading.error});
  return Collect(context, error);
}

Dataset ReadStatFile(const std::string& path, InputFormat format, const ImportOptions& options,
                     text::ProgressLine* progress, text::Platform& platform) {
  OpenedInput input(platform, path);
  return ReadStatInput(input, format, options, progress);
}

}  // namespace survey_import
