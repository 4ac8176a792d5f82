/*
 * Walks a command line once, word by word, and hands each accepted value or operand to the
 * caller's callbacks; the first non-empty text they return becomes a usage error. ReadOptions
 * drives the loop, and the helpers above it look up rules and word the refusals. Callbacks run as
 * their words are met, so those before a problem, --help or --version have already taken effect
 * when the reading ends.
 */
#include "text/option_reader.h"

#include <optional>

#include "text/command_words.h"

namespace text {

namespace {

const OptionRule* FindRule(const std::vector<OptionRule>& options, const std::string& name) {
  for (const OptionRule& rule : options) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

std::string UnexpectedWord(const std::string& word) {
  // The size test keeps front() off an empty word and leaves a lone "-" to be quoted as an
  // argument.
  if (word.size() > 1 && word.front() == '-') return "unknown option " + word;
  return "unexpected argument '" + word + "'";
}

OptionReading Refusal(std::string problem) {
  return OptionReading{CommandAction::kUsageError, std::move(problem)};
}

}  // namespace

OptionReading ReadOptions(const std::vector<std::string>& args,
                          const std::vector<OptionRule>& options, const OperandRule& operands) {
  CommandWords words(args, /*dashesEndOptions=*/static_cast<bool>(operands));
  while (std::optional<CommandWord> word = words.Next()) {
    const std::string& name = word->name;
    std::string problem;
    if (!word->isOption) {
      problem = operands ? operands(name) : UnexpectedWord(name);
    } else if (name == "--help" || name == "--version") {
      // Presence counts, not content: "--version=" carries an empty value and is refused too.
      if (word->value) return Refusal(name + " takes no value");
      return OptionReading{name == "--help" ? CommandAction::kHelp : CommandAction::kVersion, {}};
    } else if (const OptionRule* rule = FindRule(options, name); rule == nullptr) {
      problem = "unknown option " + name;
    } else if (!rule->takesValue) {
      problem = word->value ? name + " takes no value" : rule->take(std::string());
    } else if (std::optional<std::string> value = words.ValueOf(*word)) {
      problem = rule->take(*value);
    } else {
      problem = name + " needs " + rule->needs;
    }
    if (!problem.empty()) return Refusal(std::move(problem));
  }
  return OptionReading{};
}

std::optional<int> CountValue(std::string_view text, int most) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
  // overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > most) return std::nullopt;
  return value;
}

std::string UsageErrorText(const ProgramTexts& texts, std::string_view problem) {
  std::string program(texts.program);
  return program + ": " + std::string(problem) + "\n" + texts.synopsis + "Try '" + program +
         " --help' for " + std::string(texts.helpShows) + ".\n";
}

}  // namespace text
