#include "import/options.h"

#include <gtest/gtest.h>

namespace survey_import {
namespace {

TEST(CommandLineTest, ReadsEveryOptionInBothForms) {
  CommandLine spaced = ParseCommandLine(
      {"--select", "q*, age", "--exclude", "q9", "--max-categories", "12", "--bands", "5",
       "--missing", "drop", "--names", "original", "--cases", "1000", "in.sav", "out"});
  CommandLine joined = ParseCommandLine(
      {"in.sav", "--select=q*, age", "--exclude=q9", "--max-categories=12", "--bands=5",
       "--missing=drop", "--names=original", "--cases=1000", "out"});
  for (const CommandLine* command : {&spaced, &joined}) {
    ASSERT_EQ(command->action, CommandAction::kRun) << command->error;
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

TEST(CommandLineTest, DefaultsAndDecisiveOptions) {
  CommandLine plain = ParseCommandLine({"a.csv", "out"});
  ASSERT_EQ(plain.action, CommandAction::kRun);
  EXPECT_EQ(plain.options.maxCategories, 20);
  EXPECT_EQ(plain.options.bands, 0);
  EXPECT_EQ(plain.options.missing, MissingRule::kSpecial);
  EXPECT_EQ(plain.options.names, NameRule::kShort);
  EXPECT_EQ(plain.options.maxCases, 0);
  EXPECT_TRUE(plain.options.select.empty());

  EXPECT_EQ(ParseCommandLine({"--help"}).action, CommandAction::kHelp);
  EXPECT_EQ(ParseCommandLine({"x", "--version", "--bogus"}).action, CommandAction::kVersion);
  // After "--" a leading dash is part of a file name.
  CommandLine dashed = ParseCommandLine({"--", "--odd.csv", "out"});
  ASSERT_EQ(dashed.action, CommandAction::kRun);
  EXPECT_EQ(dashed.options.input, "--odd.csv");
}

TEST(CommandLineTest, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"only.sav"},
      {"a.sav", "out", "extra"},
      {"--max-categories", "0", "a.sav", "out"},
      {"--max-categories", "1000", "a.sav", "out"},
      {"--max-categories", "7x", "a.sav", "out"},
      {"--bands", "1", "a.sav", "out"},
      {"--missing", "keep", "a.sav", "out"},
      {"--names", "long", "a.sav", "out"},
      {"--cases", "0", "a.sav", "out"},
      {"--cases", "-5", "a.sav", "out"},
      {"--frobnicate", "a.sav", "out"},
      {"a.sav", "out", "--select"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& arg : args) joined += arg + " ";
    CommandLine command = ParseCommandLine(args);
    EXPECT_EQ(command.action, CommandAction::kUsageError) << joined;
    EXPECT_FALSE(command.error.empty()) << joined;
  }
}

TEST(PatternTest, StarsAndCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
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

TEST(PatternTest, SelectThenExclude) {
  ImportOptions options;
  EXPECT_TRUE(IsSelected(options, "anything"));
  options.select = {"q*", "age"};
  options.exclude = {"q9*"};
  EXPECT_TRUE(IsSelected(options, "Q1"));
  EXPECT_TRUE(IsSelected(options, "age"));
  EXPECT_FALSE(IsSelected(options, "q90"));
  EXPECT_FALSE(IsSelected(options, "sex"));
  options.select.clear();
  EXPECT_TRUE(IsSelected(options, "sex"));
  EXPECT_FALSE(IsSelected(options, "q9"));
}

}  // namespace
}  // namespace survey_import
