/*
 * Pins down how argument lists become ImportOptions and how those options then answer questions
 * about a variable. The command-line tests parse a list and check either the options of a run, the
 * action that takes its place, or the exact text of a refusal. The pattern tests fill
 * ImportOptions by hand, so matching, selection and ranking are tested without the parser.
 * Refusals are compared as whole strings, so rewording a message means changing its case here too.
 */
#include "import/options.h"

#include <gtest/gtest.h>

namespace survey_import {
namespace {

// The joined list also puts INPUT before the options and OUTDIR after them, so operand placement
// is covered along with the "=" form. Both lists must give the same options.
TEST(CommandLineTest, ReadsEveryOptionInBothForms) {
  CommandLine spaced = ParseCommandLine(
      {"--select", "q*, age", "--exclude", "q9", "--max-categories", "12", "--bands", "5",
       "--missing", "drop", "--names", "original", "--cases", "1000", "in.sav", "out"});
  CommandLine joined = ParseCommandLine(
      {"in.sav", "--select=q*, age", "--exclude=q9", "--max-categories=12", "--bands=5",
       "--missing=drop", "--names=original", "--cases=1000", "out"});
  for (const CommandLine* command : {&spaced, &joined}) {
    // Stops the test on a refused list, printing the parser's reason, since the options below
    // would mean nothing then.
    ASSERT_EQ(command->action, CommandAction::kRun) << command->problem;
    const ImportOptions& o = command->options;
    EXPECT_EQ(o.input, "in.sav");
    EXPECT_EQ(o.outDir, "out");
    EXPECT_EQ(o.select, (std::vector<std::string>{"q*", "age"}));
    EXPECT_EQ(o.exclude, (std::vector<std::string>{"q9"}));
    EXPECT_EQ(o.maxCategories, 12);
    EXPECT_EQ(o.bands, 5);
    EXPECT_EQ(o.missing, MissingRule::kDrop);
    EXPECT_EQ(o.names, NameRule::kOriginal);
    EXPECT_EQ(o.maxCases, 1000);
  }
}

TEST(CommandLineTest, ReadsTheSurveyOptions) {
  // In --missing-values a semicolon separates groups: "8, 9,-1" has no name and holds for all
  // variables, while "Q1=9" and "q2=8,9" add to one variable each. In --order=Q6=@l.csv the first
  // "=" ends the option name and the second belongs to the value.
  CommandLine command = ParseCommandLine(
      {"--separator", ";", "--decimal-comma", "--encoding=latin1", "--missing-values",
       "8, 9,-1;Q1=9;q2=8,9", "--order", "q5=stimme nicht zu, teils,stimme zu", "--order=Q6=@l.csv",
       "--weight", "gew", "--codebook", "spreadsheet", "--select-label", "*Vertrauen*", "in.csv",
       "out"});
  ASSERT_EQ(command.action, CommandAction::kRun) << command.problem;
  const ImportOptions& o = command.options;
  EXPECT_EQ(o.separator, ';');
  EXPECT_TRUE(o.decimalComma);
  EXPECT_EQ(o.encoding, "latin1");
  // General values come first and the variable's own are appended without removing duplicates, so
  // q1 gets 8, 9, -1 and then 9 again. The entry was given as Q1 and is found as q1.
  EXPECT_EQ(DeclaredMissing(o, "q1"), (std::vector<std::string>{"8", "9", "-1", "9"}));
  EXPECT_EQ(DeclaredMissing(o, "Q2"), (std::vector<std::string>{"8", "9", "-1", "8", "9"}));
  EXPECT_EQ(DeclaredMissing(o, "q3"), (std::vector<std::string>{"8", "9", "-1"}));
  // Has to be an ASSERT, because the next expectation dereferences the pointer.
  ASSERT_NE(OrderOf(o, "Q5"), nullptr);
  // Commas split the texts and the blank after a comma is dropped, but blanks inside a text stay.
  EXPECT_EQ(OrderOf(o, "q5")->texts,
            (std::vector<std::string>{"stimme nicht zu", "teils", "stimme zu"}));
  // The "@" is stripped and the rest kept as the file name. The test creates no such file, so
  // parsing has to succeed without it.
  EXPECT_EQ(OrderOf(o, "q6")->file, "l.csv");
  EXPECT_EQ(OrderOf(o, "q7"), nullptr);
  EXPECT_EQ(o.weight, "gew");
  EXPECT_EQ(o.codebook, CodebookFlavour::kSpreadsheet);
  EXPECT_EQ(o.selectLabel, std::vector<std::string>{"*Vertrauen*"});
  EXPECT_EQ(ParseCommandLine({"--separator", "tab", "a.csv", "o"}).options.separator, '\t');
}

TEST(CommandLineTest, HelpNamesEveryOptionAndTheExitCodes) {
  const std::string help = UsageText();
  // The trailing blank in "--select " and "--missing " keeps the longer --select-label and
  // --missing-values from satisfying the search in their place.
  for (const char* option :
       {"--select ", "--select-label", "--exclude", "--max-categories", "--bands", "--missing ",
        "--names", "--cases", "--separator", "--decimal-comma", "--encoding", "--missing-values",
        "--order", "--weight", "--codebook", "--progress", "--no-progress", "Exit codes", ".xpt"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

TEST(CommandLineTest, DefaultsAndDecisiveOptions) {
  CommandLine plain = ParseCommandLine({"a.csv", "out"});
  ASSERT_EQ(plain.action, CommandAction::kRun);
  EXPECT_EQ(plain.options.maxCategories, 20);
  EXPECT_EQ(plain.options.bands, 0);
  EXPECT_EQ(plain.options.missing, MissingRule::kSpecial);
  EXPECT_EQ(plain.options.names, NameRule::kShort);
  EXPECT_EQ(plain.options.maxCases, 0);
  EXPECT_TRUE(plain.options.select.empty());
  EXPECT_EQ(plain.options.progress, text::ProgressChoice::kAuto);
  EXPECT_EQ(ParseCommandLine({"--progress", "a.csv", "out"}).options.progress,
            text::ProgressChoice::kOn);
  // Of two contradicting switches the later one wins.
  EXPECT_EQ(ParseCommandLine({"a.csv", "--progress", "out", "--no-progress"}).options.progress,
            text::ProgressChoice::kOff);

  EXPECT_EQ(ParseCommandLine({"--help"}).action, CommandAction::kHelp);
  // --version decides as soon as it is reached: the unknown option behind it is not reported, nor
  // is the missing OUTDIR.
  EXPECT_EQ(ParseCommandLine({"x", "--version", "--bogus"}).action, CommandAction::kVersion);
  // After "--" a leading dash is part of a file name.
  CommandLine dashed = ParseCommandLine({"--", "--odd.csv", "out"});
  ASSERT_EQ(dashed.action, CommandAction::kRun);
  EXPECT_EQ(dashed.options.input, "--odd.csv");
}

struct BadCase {
  std::vector<std::string> args;
  std::string problem;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase.
// The brackets make an empty argument visible: {"a.sav", ""} prints as [a.sav][].
void PrintTo(const BadCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << "[" << a << "]";
  if (c.args.empty()) *os << "no arguments";
}

class BadCommandLineTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLineTest, IsRefusedNamingWhatIsWrong) {
  const BadCase& c = GetParam();
  CommandLine command = ParseCommandLine(c.args);
  EXPECT_EQ(command.action, CommandAction::kUsageError);
  EXPECT_EQ(command.problem, c.problem);
}

// Numeric cases sit just outside the limits: 0 and 1000 for a range of 1 to 999, and 1 for
// --bands, whose range starts at 2. A double quote is refused as separator although it is a single
// character. An unknown option is reported without its "=value" part.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLineTest,
    ::testing::Values(
        BadCase{{}, "INPUT and OUTDIR are needed"},
        BadCase{{"only.sav"}, "INPUT and OUTDIR are needed"},
        BadCase{{"a.sav", "out", "extra"}, "only INPUT and OUTDIR are taken, not 'extra'"},
        BadCase{{"a.sav", ""}, "OUTDIR is an empty name"},
        BadCase{{"", "out"}, "INPUT is an empty name"},
        BadCase{{"--frobnicate", "a.sav", "out"}, "unknown option --frobnicate"},
        BadCase{{"--frobnicate=1", "a.sav", "out"}, "unknown option --frobnicate"},
        // A problem is found where it stands, before a later --help.
        BadCase{{"--cases", "0", "--help"}, "--cases needs a whole number of at least 1, not '0'"},
        BadCase{{"--help=1", "a.sav", "out"}, "--help takes no value"},
        BadCase{{"a.sav", "out", "--select"}, "--select needs a value"},
        BadCase{{"--max-categories", "0", "a.sav", "out"},
                "--max-categories needs a whole number from 1 to 999, not '0'"},
        BadCase{{"--max-categories", "1000", "a.sav", "out"},
                "--max-categories needs a whole number from 1 to 999, not '1000'"},
        BadCase{{"--max-categories", "7x", "a.sav", "out"},
                "--max-categories needs a whole number from 1 to 999, not '7x'"},
        BadCase{{"--bands", "1", "a.sav", "out"},
                "--bands needs a whole number from 2 to 999, not '1'"},
        BadCase{{"--cases", "-5", "a.sav", "out"},
                "--cases needs a whole number of at least 1, not '-5'"},
        BadCase{{"--missing", "keep", "a.sav", "out"}, "--missing is special or drop, not 'keep'"},
        BadCase{{"--names", "long", "a.sav", "out"}, "--names is short or original, not 'long'"},
        BadCase{{"--codebook", "xlsx", "a.csv", "out"},
                "--codebook is csv or spreadsheet, not 'xlsx'"},
        BadCase{{"--separator", ";;", "a.csv", "out"},
                "--separator is one character (or 'tab'), not ';;'"},
        BadCase{{"--separator", "\"", "a.csv", "out"},
                "--separator is one character (or 'tab'), not '\"'"},
        BadCase{{"--decimal-comma=yes", "a.csv", "out"}, "--decimal-comma takes no value"},
        BadCase{{"--order", "q5", "a.csv", "out"},
                "--order is NAME=TEXT,TEXT,... or NAME=@FILE, not 'q5'"},
        BadCase{{"--order", "=a,b", "a.csv", "out"},
                "--order is NAME=TEXT,TEXT,... or NAME=@FILE, not '=a,b'"},
        BadCase{{"--order", "q5=@", "a.csv", "out"}, "--order q5=@ needs a file name"},
        BadCase{{"--order", "q5= , ", "a.csv", "out"}, "--order q5 needs at least one text"},
        BadCase{{"--missing-values", "=9", "a.csv", "out"},
                "--missing-values needs a variable name before '=' in '=9'"},
        BadCase{{"--encoding=", "a.csv", "out"},
                "--encoding needs the name of an encoding, e.g. latin1"},
        BadCase{{"--weight=", "a.csv", "out"}, "--weight needs a variable name"}));

TEST(PatternTest, StarsAndCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // A pattern must cover the whole name, so "q1" does not take "q10". A star may stand for
  // nothing, as in "q*1" against "q1". In "a*b*c" against "axxbyyc" the stars take "xx" and "yy";
  // without the final c there is no match.
  const Case cases[] = {
      {"q1", "q1", true},      {"q1", "Q1", true},       {"q1", "q10", false},
      {"q*", "q10", true},     {"q*", "age", false},     {"*", "", true},
      {"*_r", "v12_r", true},  {"*_r", "v12_rx", false}, {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false}, {"*a*", "bab", true},  {"q*1", "q1", true},
      {"", "", true},          {"", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

// One options object is changed step by step, so each expectation depends on the assignments above
// it.
TEST(PatternTest, SelectThenExclude) {
  ImportOptions options;
  EXPECT_TRUE(IsSelected(options, "anything"));
  options.select = {"q*", "age"};
  options.exclude = {"q9*"};
  EXPECT_TRUE(IsSelected(options, "Q1"));
  EXPECT_TRUE(IsSelected(options, "age"));
  // Both "q*" and "q9*" match q90, and the exclusion wins.
  EXPECT_FALSE(IsSelected(options, "q90"));
  EXPECT_FALSE(IsSelected(options, "sex"));
  // With no select patterns left, a variable is taken unless excluded; q9 stays out because the
  // star in "q9*" may be empty.
  options.select.clear();
  EXPECT_TRUE(IsSelected(options, "sex"));
  EXPECT_FALSE(IsSelected(options, "q9"));

  // Labels select too; the order is that of the patterns, names first.
  options.select = {"z*", "a*"};
  options.selectLabel = {"*Vertrauen*"};
  EXPECT_TRUE(IsSelected(options, "v1", "Vertrauen in Parteien"));
  EXPECT_FALSE(IsSelected(options, "v2", "Alter"));
  // Ranks count through the name patterns and on into the label patterns: "z*" is 0, "a*" is 1 and
  // "*Vertrauen*" is 2.
  EXPECT_EQ(SelectionRank(options, "age", ""), 1u);
  EXPECT_EQ(SelectionRank(options, "zz", ""), 0u);
  EXPECT_EQ(SelectionRank(options, "v1", "Vertrauen in Parteien"), 2u);
}

}  // namespace
}  // namespace survey_import
