/*
 * Feeds argument vectors to ParseStabilityCommand and checks both the options it fills in and the
 * exact words it refuses with. A helper appends the answers a study needs, so that a case spells
 * out only what it is about. Accepted commands are compared field by field, refused ones by their
 * action and their whole message.
 */
#include "stability/stability_options.h"

#include <gtest/gtest.h>

namespace stability {
namespace {

const std::vector<std::string> kAnswers = {"--list", "d:VARS.TXT", "--variables", "10",
                                           "--sample-size", "600"};

// With answers false the arguments go in as they stand. The case ending in --seed depends on that:
// with the answers appended, --list would follow it and the option would no longer be the last
// word.
std::vector<std::string> With(std::vector<std::string> args, bool answers = true) {
  if (answers) args.insert(args.end(), kAnswers.begin(), kAnswers.end());
  return args;
}

TEST(StabilityOptionsTest, ReadsARunAPlanAndACollect) {
  // Values are given both as a separate word and after an equals sign. The seed is 2^64 - 1, the
  // largest the 64-bit field holds, so a parser going through a signed type would fail here.
  StabilityCommand run = ParseStabilityCommand(
      With({"data", "out", "--replicates", "200", "--seed=18446744073709551615", "--kind", "both",
            "--jobs", "14", "--first", "3", "--codebook", "cb.csv"}));
  ASSERT_EQ(run.action, text::CommandAction::kRun) << run.problem;
  EXPECT_EQ(run.options.dataDir, "data");
  EXPECT_EQ(run.options.outDir, "out");
  EXPECT_EQ(run.options.replicates, 200);
  EXPECT_EQ(run.options.seed, UINT64_MAX);
  EXPECT_EQ(run.options.kind, ReplicateKind::kBoth);
  EXPECT_EQ(run.options.jobs, 14);
  EXPECT_EQ(run.options.first, "3");
  EXPECT_EQ(run.options.sampleSize, "600");
  EXPECT_EQ(run.options.codebookPath, "cb.csv");

  // The operands follow --plan directly and must still be read as the two directories, so --plan
  // itself takes no value. The options left out show their defaults.
  StabilityCommand plan = ParseStabilityCommand(With({"--plan", "d", "o", "--replicates", "2"}));
  ASSERT_EQ(plan.action, text::CommandAction::kRun) << plan.problem;
  EXPECT_EQ(plan.options.mode, StudyMode::kPlan);
  EXPECT_EQ(plan.options.first, "1");
  EXPECT_EQ(plan.options.kind, ReplicateKind::kResample);

  // Collecting needs neither --replicates nor the answers, and its single operand lands in outDir,
  // not in dataDir.
  StabilityCommand collect = ParseStabilityCommand({"--collect", "o"});
  ASSERT_EQ(collect.action, text::CommandAction::kRun) << collect.problem;
  EXPECT_EQ(collect.options.mode, StudyMode::kCollect);
  EXPECT_EQ(collect.options.outDir, "o");
}

TEST(StabilityOptionsTest, RefusesBadUsageNamingWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    bool answers;
    const char* problem;
  };
  // The numeric cases sit just outside the limits: 0 and 10000 around 1 to 9999, and -1 below the
  // lowest seed.
  const std::vector<Case> cases = {
      {{"d", "o"}, true, "--replicates B is needed"},
      {{"d", "o", "--replicates", "0"}, true, "--replicates takes a whole number from 1 to 9999, not '0'"},
      {{"d", "o", "--replicates", "10000"}, true, "--replicates takes a whole number from 1 to 9999, not '10000'"},
      {{"d", "o", "--replicates", "3", "--jobs", "x"}, true, "--jobs takes a whole number from 1 to 1024, not 'x'"},
      {{"d", "o", "--replicates", "3", "--kind", "cases"}, true, "--kind takes resample, order or both, not 'cases'"},
      {{"d", "o", "--replicates", "3", "--seed", "-1"}, true, "--seed takes a whole number from 0 to 18446744073709551615, not '-1'"},
      {{"d", "o", "--replicates", "3", "--seed"}, false, "--seed needs a value"},
      {{"d", "o", "--replicates", "3", "--threads", "2"}, true, "unknown option --threads"},
      {{"d", "--replicates", "3"}, true, "expected two operands, DATA_DIR and OUTDIR"},
      {{"d", "o", "x", "--replicates", "3"}, true, "expected two operands, DATA_DIR and OUTDIR"},
      {{"d", "o", "--replicates", "3", "--list", "d:V"}, false,
       "--variables is needed: every run answers the questions from the options"},
      {{"--collect"}, false, "--collect takes one operand, OUTDIR"},
      {{"--collect", "a", "b"}, false, "--collect takes one operand, OUTDIR"},
  };
  for (const Case& c : cases) {
    StabilityCommand command = ParseStabilityCommand(With(c.args, c.answers));
    EXPECT_EQ(command.action, text::CommandAction::kUsageError) << c.problem;
    EXPECT_EQ(command.problem, c.problem);
  }
}

TEST(StabilityOptionsTest, DoubleDashLetsAnOperandBeginWithDashes) {
  // The answers are written out here because With would append them after the double dash, where
  // they would count as operands.
  StabilityCommand command = ParseStabilityCommand({"--replicates", "2", "--list", "d:V", "--variables", "2",
                                   "--sample-size", "5", "--", "--data", "out"});
  ASSERT_EQ(command.action, text::CommandAction::kRun) << command.problem;
  EXPECT_EQ(command.options.dataDir, "--data");
}

}  // namespace
}  // namespace stability
