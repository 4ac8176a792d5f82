// The merovant-import command line.
#ifndef IMPORT_OPTIONS_H_
#define IMPORT_OPTIONS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace survey_import {

enum class MissingRule { kSpecial, kDrop };
enum class NameRule { kShort, kOriginal };

struct ImportOptions {
  std::string input;
  std::string outDir;
  std::vector<std::string> select;   // patterns; empty: every variable
  std::vector<std::string> exclude;  // patterns
  int maxCategories = 20;
  int bands = 0;  // 0: variables with more values are skipped
  MissingRule missing = MissingRule::kSpecial;
  NameRule names = NameRule::kShort;
  std::int64_t maxCases = 0;  // 0: every case
};

enum class CommandAction { kRun, kHelp, kVersion, kUsageError };

struct CommandLine {
  CommandAction action = CommandAction::kRun;
  ImportOptions options;
  std::string error;  // what was wrong, for kUsageError
};

// Options may come before, between or after the two operands; "--"
// ends the options; "--opt VALUE" and "--opt=VALUE" are the same.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

// `pattern` against `name`, ASCII letters compared without case (SPSS
// names are case-insensitive); "*" stands for any run of characters.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Whether a variable named `name` is imported by these options'
// --select and --exclude lists.
bool IsSelected(const ImportOptions& options, std::string_view name);

}  // namespace survey_import

#endif  // IMPORT_OPTIONS_H_
