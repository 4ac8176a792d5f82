#include "workbench/command_line.h"

#include <gtest/gtest.h>

namespace workbench {
namespace {

struct ArgsCase {
  std::vector<std::string> args;
  CommandAction action;
  std::string dataDir;
  std::string outDir;
};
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

}  // namespace
}  // namespace workbench
