// The command line of every program, read from one table of its options.
// Words are read left to right: --help and --version end the reading where
// they stand, an option's value is checked as it is read, and the first
// problem ends the reading as a usage error naming the word. "--name=VALUE"
// and "--name VALUE" are the same; a value is the next word even when it
// begins with "--".
#ifndef TEXT_OPTION_READER_H_
#define TEXT_OPTION_READER_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

enum class CommandAction { kRun, kHelp, kVersion, kUsageError };

// The exit code of a usage error, in every program.
inline constexpr int kExitUsage = 2;

// One option of a program. `take` gets the value (empty for an option
// without one) and returns what is wrong with it, or the empty text.
struct OptionRule {
  std::string name;  // "--jobs"
  bool takesValue = false;
  std::function<std::string(const std::string& value)> take;
  // What the option is said to need when its value is missing.
  std::string needs = "a value";
};

// Takes an operand (a word not read as an option or its value); returns
// what is wrong with it, or the empty text.
using OperandRule = std::function<std::string(const std::string& operand)>;

struct OptionReading {
  CommandAction action = CommandAction::kRun;
  std::string problem;  // for kUsageError: what is wrong, naming the word
};

// Reads `args` by `options` (--help and --version are every program's and
// are not listed). With `operands`, "--" ends the options, so that names
// beginning with "--" can be given; without it, any operand is an
// unexpected argument (or an unknown option when it begins with '-').
OptionReading ReadOptions(const std::vector<std::string>& args,
                          const std::vector<OptionRule>& options,
                          const OperandRule& operands = {});

// A program's parsed command line: what to do and, for a run, its options.
template <typename Options>
struct ParsedCommand {
  CommandAction action = CommandAction::kRun;
  Options options;
  std::string problem;  // for kUsageError

  void Take(OptionReading reading) {
    action = reading.action;
    problem = std::move(reading.problem);
  }
  // Makes this a usage error; for the checks made after the reading.
  ParsedCommand& Refuse(std::string why) {
    action = CommandAction::kUsageError;
    problem = std::move(why);
    return *this;
  }
};

// The texts a program shows outside a run.
struct ProgramTexts {
  std::string_view program;  // "merovant"
  // The "Usage:" lines, shown with a usage error and at the top of the help.
  std::string synopsis;
  // What --help shows beyond the synopsis, for the "Try" line: "the options".
  std::string_view helpShows;
};

// An option's count: plain decimal digits making a number from 1 to
// `most` (at most nine digits); none for anything else.
std::optional<int> CountValue(std::string_view text, int most);

// The text on standard error for a usage error: the problem, the synopsis
// and where to look further.
std::string UsageErrorText(const ProgramTexts& texts, std::string_view problem);

}  // namespace text

#endif  // TEXT_OPTION_READER_H_
