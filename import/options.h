// The merovant-import command line.
#ifndef IMPORT_OPTIONS_H_
#define IMPORT_OPTIONS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/option_reader.h"
#include "text/progress.h"

namespace survey_import {

enum class MissingRule { kSpecial, kDrop };
enum class NameRule { kShort, kOriginal };
enum class CodebookFlavour { kCsv, kSpreadsheet };

// How the text answers of one variable are ordered (--order): the listed
// texts first, in the order given.
struct TextOrder {
  std::vector<std::string> texts;
  std::string file;  // "@FILE" given: a value-label file, read into texts at the start
};

struct ImportOptions {
  std::string input;
  std::string outDir;
  std::vector<std::string> select;       // name patterns; empty (with selectLabel): every variable
  std::vector<std::string> selectLabel;  // label patterns
  std::vector<std::string> exclude;      // name patterns
  int maxCategories = 20;
  int bands = 0;  // 0: variables with more values are skipped
  MissingRule missing = MissingRule::kSpecial;
  NameRule names = NameRule::kShort;
  std::int64_t maxCases = 0;  // 0: every case
  // CSV only: the field separator, 0 to take it from the header row.
  char separator = 0;
  bool decimalComma = false;
  // The character encoding of the input, for iconv; empty: UTF-8 for CSV,
  // what the file says for the other formats.
  std::string encoding;
  // Values declared missing in every variable, and per variable (by name,
  // ASCII case ignored when looked up).
  std::vector<std::string> missingValues;
  std::map<std::string, std::vector<std::string>> missingValuesOf;
  // Text orders per variable name.
  std::map<std::string, TextOrder> orders;
  std::string weight;  // the weight variable's name, for formats that do not mark it
  CodebookFlavour codebook = CodebookFlavour::kCsv;
  // --progress, --no-progress: the reading and writing line on stderr.
  text::ProgressChoice progress = text::ProgressChoice::kAuto;
};

using text::CommandAction;
using CommandLine = text::ParsedCommand<ImportOptions>;

// Options may come before, between or after the two operands; "--"
// ends the options; "--opt VALUE" and "--opt=VALUE" are the same.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The program's name, synopsis and what its help shows.
text::ProgramTexts Texts();
// The --help text.
std::string UsageText();

// `pattern` against `name`, ASCII letters compared without case (SPSS
// names are case-insensitive); "*" stands for any run of characters.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Whether a variable named `name` with label `label` is imported by these
// options' --select, --select-label and --exclude lists.
bool IsSelected(const ImportOptions& options, std::string_view name, std::string_view label = {});

// Where a selected variable stands in the order --select and
// --select-label give: the index of the first pattern that takes it, name
// patterns before label patterns; 0 for every variable without them.
std::size_t SelectionRank(const ImportOptions& options, std::string_view name,
                          std::string_view label);

// The missing values declared for the variable `name` (both forms).
std::vector<std::string> DeclaredMissing(const ImportOptions& options, std::string_view name);

// The --order of the variable `name`, if there is one.
const TextOrder* OrderOf(const ImportOptions& options, std::string_view name);

}  // namespace survey_import

#endif  // IMPORT_OPTIONS_H_
