/*
 * Runs command lines through the reader and compares flat lists of strings. Read plays the part of
 * a program: it loops over Next, asks ValueOf where an option takes a value, and records each
 * result in a spelling that tells options, values and operands apart.
 */
#include "text/command_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text {
namespace {

// Each word as the reader hands it on: "-name" an option without a value,
// "-name=value" one with its value (given with '=' or as the next word),
// "-name!" one whose value is missing, "operand" an operand.
std::vector<std::string> Read(const std::vector<std::string>& args, bool dashesEndOptions,
                              const std::vector<std::string>& valued) {
  std::vector<std::string> seen;
  CommandWords words(args, dashesEndOptions);
  while (std::optional<CommandWord> word = words.Next()) {
    if (!word->isOption) {
      seen.push_back(word->name);
      continue;
    }
    // An option written with '=' counts as taking a value even when it is not listed; ValueOf then
    // returns that text without moving on.
    bool takesValue = word->value.has_value();
    for (const std::string& name : valued) takesValue = takesValue || word->name == name;
    if (!takesValue) {
      // The name still has its own two dashes, so the option "--flag" is recorded as "---flag" and
      // differs from an operand "--flag".
      seen.push_back("-" + word->name);
      continue;
    }
    // This may use up the next word, hence the early exit above for plain flags: "--out --flag in"
    // becomes "---out=--flag" and then "in".
    std::optional<std::string> value = words.ValueOf(*word);
    seen.push_back("-" + word->name + (value ? "=" + *value : "!"));
  }
  return seen;
}

struct Case {
  const char* label;
  std::vector<std::string> args;
  bool dashesEndOptions;
  std::vector<std::string> seen;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

class CommandWordsTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandWordsTest, SplitsOptionsValuesAndOperands) {
  const Case& c = GetParam();
  // Only "--out" is listed as taking a value, so "--flag" never swallows the word behind it.
  EXPECT_EQ(Read(c.args, c.dashesEndOptions, {"--out"}), c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandWordsTest,
    ::testing::Values(
        Case{"value after the first equals sign",
             {"--out=a=b", "--out=", "--flag"},
             true,
             {"---out=a=b", "---out=", "---flag"}},
        Case{"next word is the value even when it looks like an option",
             {"--out", "--flag", "in"},
             true,
             {"---out=--flag", "in"}},
        Case{"value missing at the end of the line", {"in", "--out"}, true, {"in", "---out!"}},
        Case{"single dash and empty words are operands",
             {"-", "-x", "", "x=1"},
             true,
             {"-", "-x", "", "x=1"}},
        Case{"double dash ends the options",
             {"--flag", "--", "--out", "--", "x"},
             true,
             {"---flag", "--out", "--", "x"}},
        Case{"double dash stays an option where it ends nothing",
             {"--", "--flag"},
             false,
             {"---", "---flag"}}));

// Each word after the first fails one condition of Is: "--help=x" has a value, "help" is an
// operand and "--helpme" has another name.
TEST(CommandWordTest, IsMatchesOnlyTheBareFlag) {
  CommandWords words({"--help", "--help=x", "help", "--helpme"}, true);
  std::vector<bool> matches;
  while (std::optional<CommandWord> word = words.Next()) matches.push_back(word->Is("--help"));
  // The parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(matches, (std::vector<bool>{true, false, false, false}));
}

}  // namespace
}  // namespace text
