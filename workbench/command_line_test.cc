/*
 * Checks how argument lists become options, and what the help text shows. Most tests run a table
 * of argument lists through ParseCommandLine and compare the resulting action, followed by the
 * stored options for a run or the exact message for a usage error. Where options are inspected,
 * the action is asserted first and the parser's own problem text is printed if it differs. The
 * last test walks the question table against HelpText, so it follows changes to the questions
 * without being edited.
 */
#include "workbench/command_line.h"

#include <gtest/gtest.h>

namespace workbench {
namespace {

// The directories are compared for kRun alone; rows with another action leave them empty.
struct ArgsCase {
  std::vector<std::string> args;
  CommandAction action;
  std::string dataDir;
  std::string outDir;
};
// GoogleTest calls this to show the parameter in its messages. The brackets make an empty argument
// visible as [] and show where one argument ends and the next begins.
void PrintTo(const ArgsCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << "[" << a << "]";
  if (c.args.empty()) *os << "no arguments";
}

class CommandLineTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLineTest, ReadsArgumentsLeftToRight) {
  const ArgsCase& c = GetParam();
  CommandLine line = ParseCommandLine(c.args);
  EXPECT_EQ(line.action, c.action);
  if (c.action == CommandAction::kRun) {
    EXPECT_EQ(line.options.dataDir, c.dataDir);
    EXPECT_EQ(line.options.outDir, c.outDir);
  }
}

// An option that needs a value takes the next argument whatever it looks like, so "--data-dir
// --help" runs with a directory named --help. "--help x" and "x --help" differ because the first
// decisive argument settles the action.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        ArgsCase{{}, CommandAction::kRun, ".", "."},
        ArgsCase{{"--data-dir", "d", "--out-dir=o"}, CommandAction::kRun, "d", "o"},
        ArgsCase{{"--out-dir", "a", "--out-dir", "b"}, CommandAction::kRun, ".", "b"},
        ArgsCase{{"--data-dir", "--help"}, CommandAction::kRun, "--help", "."},
        ArgsCase{{"--help", "x"}, CommandAction::kHelp, "", ""},
        ArgsCase{{"x", "--help"}, CommandAction::kUsageError, "", ""},
        ArgsCase{{"--version"}, CommandAction::kVersion, "", ""},
        ArgsCase{{"--verbose"}, CommandAction::kUsageError, "", ""},
        ArgsCase{{"--data-dir"}, CommandAction::kUsageError, "", ""}));

// Mixes the "--name value" and "--name=value" forms, and gives --first twice with other options in
// between, to show that order among different questions does not matter.
TEST(AnswerOptionsTest, EachOptionAnswersItsQuestionWithTheLineAsGiven) {
  CommandLine line = ParseCommandLine({"--first", "2", "--list=d:V.TXT", "--variables", "all",
                                       "--sample-size", " +600 ", "--first", "1"});
  ASSERT_EQ(line.action, CommandAction::kRun) << line.problem;
  const GivenAnswers& given = line.options.given;
  EXPECT_EQ(Given(given, QuestionId::kList), "d:V.TXT");
  EXPECT_EQ(Given(given, QuestionId::kCount), "all");
  // Kept as typed: the echo shows it exactly as a piped answer would be.
  EXPECT_EQ(Given(given, QuestionId::kSample), " +600 ");
  EXPECT_EQ(Given(given, QuestionId::kFirst), "1");  // the later one wins
  // A question without an option has no answer at all, which is different from an empty one; the
  // run then asks it.
  EXPECT_FALSE(Given(ParseCommandLine({"--list", "v"}).options.given, QuestionId::kFirst));
}

// Without either option the choice stays kAuto, which leaves the decision to the run. The last row
// puts another option between the two to show that they need not be neighbours.
TEST(ProgressOptionTest, LeftToTheRunUnlessGivenAndTheLaterOneWins) {
  struct Case {
    std::vector<std::string> args;
    text::ProgressChoice expected;
  } cases[] = {
      {{}, text::ProgressChoice::kAuto},
      {{"--progress"}, text::ProgressChoice::kOn},
      {{"--no-progress"}, text::ProgressChoice::kOff},
      {{"--progress", "--no-progress"}, text::ProgressChoice::kOff},
      {{"--no-progress", "--jobs", "2", "--progress"}, text::ProgressChoice::kOn},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args);
    ASSERT_EQ(line.action, CommandAction::kRun) << line.problem;
    EXPECT_EQ(line.options.progress, c.expected) << c.args.size();
  }
}

// Covers the options that answer no question, first given and then left out.
TEST(CommandLineOptionsTest, TakesTheRunsOptions) {
  CommandLine line = ParseCommandLine({"--jobs", "8", "--jobs-report", "--results=r.jsonl"});
  ASSERT_EQ(line.action, CommandAction::kRun) << line.problem;
  EXPECT_EQ(line.options.jobs, 8);
  EXPECT_TRUE(line.options.jobsReport);
  EXPECT_EQ(line.options.resultsPath, "r.jsonl");
  // Unless given, every processor the run may use.
  EXPECT_EQ(ParseCommandLine({}).options.jobs, 0);
  // Seeds that are not given are empty rather than 0, since 0 is itself a seed, as the next check
  // shows.
  EXPECT_FALSE(ParseCommandLine({}).options.jobsReport);
  EXPECT_FALSE(ParseCommandLine({}).options.resampleSeed);
  EXPECT_FALSE(ParseCommandLine({}).options.permuteOrderSeed);
  // The two ends of the seed range, 0 and 2^64 - 1, one in each form of writing a value.
  CommandLine seeds =
      ParseCommandLine({"--resample", "0", "--permute-order=18446744073709551615"});
  ASSERT_EQ(seeds.action, CommandAction::kRun) << seeds.problem;
  // Comparing an optional with a plain number is false when it is empty, so this proves both that
  // a seed was stored and that it is 0.
  EXPECT_EQ(seeds.options.resampleSeed, 0u);
  EXPECT_EQ(seeds.options.permuteOrderSeed, UINT64_MAX);
}

// `problem` is the complete message, compared word for word, so a change of wording in a rule has
// to be made here too.
struct BadArgsCase {
  std::vector<std::string> args;
  std::string problem;
};
void PrintTo(const BadArgsCase& c, std::ostream* os) {
  for (const std::string& a : c.args) {
    *os << "[";
    // A tab is spelled out, so that the "600\t" row can be told from "600" in a test listing.
    for (char ch : a) *os << (ch == '\t' ? std::string("TAB") : std::string(1, ch));
    *os << "]";
  }
}

class BadArgumentsTest : public ::testing::TestWithParam<BadArgsCase> {};

TEST_P(BadArgumentsTest, IsAUsageErrorNamingTheArgument) {
  const BadArgsCase& c = GetParam();
  CommandLine line = ParseCommandLine(c.args);
  EXPECT_EQ(line.action, CommandAction::kUsageError);
  EXPECT_EQ(line.problem, c.problem);
}

// Limits are tried from just outside: 0 and 257 for 1 to 256 jobs, -1 and 32768 for 0 to 32767
// variables, and 2^64 for a seed. A missing seed reads "needs a seed" where other options say
// "needs a value", because their rules carry that noun. "ALL" fails since the word is matched in
// lower case, and "--bogus=1" is reported by its name without the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArgumentsTest,
    ::testing::Values(
        BadArgsCase{{"--bogus"}, "unknown option --bogus"},
        BadArgsCase{{"--bogus=1"}, "unknown option --bogus"},
        BadArgsCase{{"-j"}, "unknown option -j"},
        BadArgsCase{{"--help=1"}, "--help takes no value"},
        BadArgsCase{{"--version=yes"}, "--version takes no value"},
        BadArgsCase{{"--jobs-report=yes"}, "--jobs-report takes no value"},
        BadArgsCase{{"--jobs"}, "--jobs needs a value"},
        BadArgsCase{{"--jobs", "0"}, "--jobs takes a whole number from 1 to 256, not '0'"},
        BadArgsCase{{"--jobs=257"}, "--jobs takes a whole number from 1 to 256, not '257'"},
        BadArgsCase{{"--resample"}, "--resample needs a seed"},
        BadArgsCase{{"--resample", "-3"},
                    "--resample takes a seed, a whole number from 0 to 18446744073709551615, not '-3'"},
        BadArgsCase{{"--permute-order=18446744073709551616"},
                    "--permute-order takes a seed, a whole number from 0 to 18446744073709551615, "
                    "not '18446744073709551616'"},
        BadArgsCase{{"survey"}, "unexpected argument 'survey'"},
        BadArgsCase{{"--first"}, "--first needs a value"},
        // An empty answer would be taken as 0 (or an empty name) on stdin.
        BadArgsCase{{"--list", ""}, "--list needs a value"},
        BadArgsCase{{"--sample-size="}, "--sample-size needs a value"},
        BadArgsCase{{"--variables", "  "}, "--variables needs a value"},
        BadArgsCase{{"--list", "a,b"},
                    "--list 'a,b' is not one answer (put a name with a comma in quotes)"},
        BadArgsCase{{"--variables", "2.5"},
                    "--variables '2.5' is not a whole number from 0 to 32767 or all"},
        BadArgsCase{{"--variables", "-1"},
                    "--variables '-1' is not a whole number from 0 to 32767 or all"},
        BadArgsCase{{"--variables", "32768"},
                    "--variables '32768' is not a whole number from 0 to 32767 or all"},
        BadArgsCase{{"--variables", "ALL"},
                    "--variables 'ALL' is not a whole number from 0 to 32767 or all"},
        BadArgsCase{{"--sample-size", "3000000000"},
                    "--sample-size '3000000000' is not a whole number or auto"},
        BadArgsCase{{"--sample-size", "600\t"},
                    "--sample-size '600\t' is not a whole number or auto"},
        BadArgsCase{{"--sample-size", "six"}, "--sample-size 'six' is not a whole number or auto"},
        BadArgsCase{{"--first", "0"}, "--first '0' is not a whole number from 1 to 32767"},
        BadArgsCase{{"--first", "auto"}, "--first 'auto' is not a whole number from 1 to 32767"},
        // Checked as it is read, so a later --help does not rescue it.
        BadArgsCase{{"--first", "1 2", "--help"},
                    "--first '1 2' is not a whole number from 1 to 32767"}));

TEST(HelpTest, ListsEveryQuestionWithTheOptionThatAnswersIt) {
  // Asked for without UTF-8, so the prompts appear as the same bytes that the question table holds
  // and can be searched for directly.
  std::string help = HelpText(false);
  std::size_t at = 0;
  for (std::size_t q = 0; q < kQuestionCount; ++q) {
    const Question& question = QuestionFor(static_cast<QuestionId>(q));
    // Searching on from the previous prompt makes the test fail if the questions are listed out of
    // order.
    at = help.find(question.prompt, at);
    ASSERT_NE(at, std::string::npos) << question.prompt;
    // The option stands on the line after its prompt, behind five blanks: with the newline at
    // position 100, the blanks fill 101 to 105 and the option starts at 106, which is the newline
    // plus 6.
    EXPECT_EQ(help.find(question.option, at), help.find('\n', at) + 6) << question.option;
  }
  // The guide is named where an installed copy and a source tree have it.
  EXPECT_NE(help.find("share/doc/merovant/"), std::string::npos);
  EXPECT_NE(help.find("docs/guide.md"), std::string::npos);
  // The escapes are the UTF-8 bytes of o with umlaut and of sharp s, showing that the prompt was
  // converted. The literal is split before "e N" because the e would otherwise be read as another
  // digit of the hex escape.
  EXPECT_NE(HelpText(true).find("Stichprobengr\xC3\xB6\xC3\x9F" "e N"), std::string::npos);
}

}  // namespace
}  // namespace workbench
