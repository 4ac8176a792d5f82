/*
 * Checks the option reader through a small made-up program whose callbacks log what they are
 * given. Each table row goes through Read, which builds the rules, runs ReadOptions and returns
 * both its outcome and the log. Comparing the two shows not only which word ended the reading but
 * also what had been handed over by then. The usage text and the count parser are plain functions
 * and are tested directly.
 */
#include "text/option_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text {
namespace {

// A program with a valued option --out, a flag --flag, a checked option
// --count (refuses "bad") and, when asked, operands (refuses "nope").
struct Reading {
  OptionReading outcome;
  std::vector<std::string> taken;  // "--out=a", "--flag", "operand", in order
};

// The callbacks built here hold a reference to the log inside the local `reading`, so they must
// not outlive this call. ReadOptions runs them before it returns, which is what makes that enough.
Reading Read(const std::vector<std::string>& args, bool withOperands) {
  Reading reading;
  std::vector<std::string>& taken = reading.taken;
  // Builds a callback that logs under the given name and accepts everything. The inner lambda
  // copies `name`, because the parameter is gone by the time the callback runs.
  auto record = [&taken](std::string name) {
    return [&taken, name](const std::string& value) {
      // A flag gets an empty value and is logged by its bare name. So is "--out=", which is why
      // that row expects "--out" and not "--out=".
      taken.push_back(value.empty() ? name : name + "=" + value);
      return std::string();
    };
  };
  OptionRule count{"--count", true, [&taken](const std::string& value) {
                     // Refuses before logging, so a refused value does not appear in `taken`.
                     if (value == "bad") return std::string("--count 'bad' is no number");
                     taken.push_back("--count=" + value);
                     return std::string();
                   }};
  // Replaces the default "a value", so that a missing value reads "--count needs a number" while
  // --out keeps the default wording.
  count.needs = "a number";
  std::vector<OptionRule> rules = {{"--out", true, record("--out")},
                                   {"--flag", false, record("--flag")},
                                   count};
  // Stays empty unless operands are asked for; an empty std::function converts to false, and that
  // is how ReadOptions knows to refuse operands.
  OperandRule operands;
  if (withOperands) {
    operands = [&taken](const std::string& word) {
      if (word == "nope") return std::string("'nope' is refused");
      taken.push_back(word);
      return std::string();
    };
  }
  reading.outcome = ReadOptions(args, rules, operands);
  return reading;
}

struct Case {
  const char* label;
  std::vector<std::string> args;
  bool withOperands;
  CommandAction action;
  std::string problem;
  // Includes what was accepted before the reading stopped: "--flag --version x" expects "--flag"
  // here, although the outcome is kVersion.
  std::vector<std::string> taken;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be shown as raw bytes instead of its label.
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

class OptionReaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(OptionReaderTest, ReadsLeftToRightAndStopsAtTheFirstProblem) {
  const Case& c = GetParam();
  Reading reading = Read(c.args, c.withOperands);
  EXPECT_EQ(reading.outcome.action, c.action);
  EXPECT_EQ(reading.outcome.problem, c.problem);
  EXPECT_EQ(reading.taken, c.taken);
}

using A = CommandAction;

// No name generator is passed, so the tests are numbered; the labels contain spaces and commas,
// which test names may not. In the row "a -- --help --" only the first "--" ends the options: the
// words after it, the second "--" included, arrive as operands.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionReaderTest,
    ::testing::Values(
        Case{"nothing", {}, false, A::kRun, "", {}},
        Case{"both forms, the later value kept last",
             {"--out", "a", "--flag", "--out=b"}, false, A::kRun, "",
             {"--out=a", "--flag", "--out=b"}},
        Case{"a value may begin with dashes", {"--out", "--help"}, false, A::kRun, "",
             {"--out=--help"}},
        Case{"an empty value after =", {"--out="}, false, A::kRun, "", {"--out"}},
        Case{"help ends the reading", {"--help", "--bogus"}, false, A::kHelp, "", {}},
        Case{"version ends the reading", {"--flag", "--version", "x"}, false, A::kVersion, "",
             {"--flag"}},
        Case{"a problem before help wins", {"--bogus", "--help"}, false, A::kUsageError,
             "unknown option --bogus", {}},
        Case{"a value is checked as it is read", {"--count", "bad", "--help"}, false,
             A::kUsageError, "--count 'bad' is no number", {}},
        Case{"help takes no value", {"--help=1"}, false, A::kUsageError,
             "--help takes no value", {}},
        Case{"version takes no value", {"--version="}, false, A::kUsageError,
             "--version takes no value", {}},
        Case{"a flag takes no value", {"--flag=yes"}, false, A::kUsageError,
             "--flag takes no value", {}},
        Case{"an unknown option with a value", {"--bogus=1"}, false, A::kUsageError,
             "unknown option --bogus", {}},
        Case{"a missing value", {"--flag", "--out"}, false, A::kUsageError, "--out needs a value",
             {"--flag"}},
        Case{"a missing value, said as the rule says", {"--count"}, false, A::kUsageError,
             "--count needs a number", {}},
        Case{"no operands: a word", {"x"}, false, A::kUsageError, "unexpected argument 'x'", {}},
        Case{"no operands: a single dash word", {"-h"}, false, A::kUsageError,
             "unknown option -h", {}},
        Case{"no operands: a lone dash", {"-"}, false, A::kUsageError,
             "unexpected argument '-'", {}},
        Case{"no operands: two dashes are no end of options", {"--", "x"}, false,
             A::kUsageError, "unknown option --", {}},
        Case{"no operands: an empty word", {""}, false, A::kUsageError, "unexpected argument ''",
             {}},
        Case{"operands between options", {"a", "--flag", "-", "--out", "o", "b"}, true, A::kRun,
             "", {"a", "--flag", "-", "--out=o", "b"}},
        Case{"two dashes end the options", {"a", "--", "--help", "--"}, true, A::kRun, "",
             {"a", "--help", "--"}},
        Case{"an operand refused", {"a", "nope", "--help"}, true, A::kUsageError,
             "'nope' is refused", {"a"}}));

TEST(UsageErrorTextTest, NamesTheProblemThenTheSynopsisThenWhereToLook) {
  ProgramTexts texts{"prog", "Usage: prog [--out DIR]\n       prog --help | --version\n",
                     "the options"};
  // The synopsis brings its own final newline. UsageErrorText adds none before "Try", so a
  // synopsis without one would run into that line.
  EXPECT_EQ(UsageErrorText(texts, "unknown option --bogus"),
            "prog: unknown option --bogus\n"
            "Usage: prog [--out DIR]\n"
            "       prog --help | --version\n"
            "Try 'prog --help' for the options.\n");
}

TEST(CountValueTest, PlainDigitsWithinOneToMost) {
  struct Case {
    const char* text;
    int most;
    std::optional<int> value;
  };
  // 257 parses but exceeds its limit of 256, while 1000000000 is turned away for its ten digits
  // before any is read. "0256" passes because leading zeros do not change the value.
  for (const Case& c : std::vector<Case>{{"1", 256, 1},
                                         {"256", 256, 256},
                                         {"0256", 256, 256},
                                         {"257", 256, std::nullopt},
                                         {"0", 256, std::nullopt},
                                         {"", 256, std::nullopt},
                                         {"+3", 256, std::nullopt},
                                         {"3 ", 256, std::nullopt},
                                         {"9999", 9999, 9999},
                                         {"999999999", 999999999, 999999999},
                                         {"1000000000", 999999999, std::nullopt}}) {
    EXPECT_EQ(CountValue(c.text, c.most), c.value) << c.text;
  }
}

}  // namespace
}  // namespace text
