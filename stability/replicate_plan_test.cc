/*
 * Pins down the text and numbers a study plan is made of: shell quoting, seeds, whole command
 * lines, the Slurm array range and the manifest. No command is run; strings and values are
 * compared, so a change in the order or spacing of a command's options shows up here.
 */
#include "stability/replicate_plan.h"

#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

namespace stability {
namespace {

TEST(ReplicatePlanTest, ShellWordsSurviveTheShell) {
  struct Case {
    const char* word;
    const char* shell;
  };
  // The first two words need no quotes. The others are an empty word, a space, a quote, shell
  // syntax and a backslash, which a shell would otherwise drop, split or interpret.
  for (const Case& c : std::vector<Case>{{"d:VARS.TXT", "d:VARS.TXT"},
                                         {"/a/b-c_d.e", "/a/b-c_d.e"},
                                         {"", "''"},
                                         {"my survey", "'my survey'"},
                                         {"it's", "'it'\\''s'"},
                                         {"$HOME;rm", "'$HOME;rm'"},
                                         {"d:\\VARS", "'d:\\VARS'"}}) {
    EXPECT_EQ(ShellWord(c.word), c.shell) << c.word;
  }
}

TEST(ReplicatePlanTest, SeedsAreFixedByTheStudySeedAndDifferBetweenReplicates) {
  std::set<std::uint64_t> seen;
  for (int r = 1; r <= 50; ++r) {
    ReplicateSeeds both = SeedsOf(7, ReplicateKind::kBoth, r);
    ASSERT_TRUE(both.resample && both.permuteOrder);
    seen.insert(*both.resample);
    seen.insert(*both.permuteOrder);
    // A kind takes the same seed as "both" for what it varies.
    EXPECT_EQ(SeedsOf(7, ReplicateKind::kResample, r).resample, both.resample);
    EXPECT_FALSE(SeedsOf(7, ReplicateKind::kResample, r).permuteOrder);
    EXPECT_EQ(SeedsOf(7, ReplicateKind::kOrder, r).permuteOrder, both.permuteOrder);
    EXPECT_FALSE(SeedsOf(7, ReplicateKind::kOrder, r).resample);
  }
  // Fifty replicates with two seeds each: 100 distinct values mean that no seed is shared between
  // replicates or between cases and order.
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_NE(SeedsOf(7, ReplicateKind::kResample, 1).resample,
            SeedsOf(8, ReplicateKind::kResample, 1).resample);
}

TEST(ReplicatePlanTest, CommandsRunEachReplicateInItsOwnDirectory) {
  StabilityOptions options;
  options.dataDir = "survey data";
  options.outDir = "study";
  options.replicates = 3;
  options.kind = ReplicateKind::kOrder;
  options.list = "lists/VARS.TXT";
  options.variables = "all";
  options.sampleSize = "auto";
  options.first = "2";
  std::vector<PlannedRun> runs = PlanStudy(options, "/home/u", "/opt/bin/merovant");
  // The base run comes first, so three replicates make four runs and runs[r] is replicate r.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].name, "base");
  EXPECT_EQ(runs[0].dir, "/home/u/study/base");
  EXPECT_EQ(runs[3].dir, "/home/u/study/replicates/0003");
  EXPECT_EQ(runs[0].command,
            "rm -rf /home/u/study/base && mkdir -p /home/u/study/base && cd /home/u/study/base && "
            "exec /opt/bin/merovant --data-dir '/home/u/survey data' --out-dir . --list "
            "/home/u/lists/VARS.TXT --variables all --sample-size auto --first 2 --results "
            "results.jsonl --jobs 1 < /dev/null > console.txt 2> errors.txt");
  // options.seed is left at its default, which must be 1 for this to match. The " <" in the search
  // shows that the number ends there and the redirection follows.
  const std::string seed = std::to_string(*SeedsOf(1, ReplicateKind::kOrder, 2).permuteOrder);
  EXPECT_NE(runs[2].command.find(" --permute-order " + seed + " <"), std::string::npos);
  EXPECT_EQ(runs[2].command.find("--resample"), std::string::npos);
  const std::string lines = CommandsText(runs);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4);
  const std::string sbatch = SbatchText(runs, "/home/u/study", 0);
  // Four runs give tasks 0 to 3; a job count of 0 sets no limit, while 2 adds %2.
  EXPECT_NE(sbatch.find("#SBATCH --array=0-3\n"), std::string::npos);
  EXPECT_NE(SbatchText(runs, "/home/u/study", 2).find("#SBATCH --array=0-3%2\n"),
            std::string::npos);
}

TEST(ReplicatePlanTest, ManifestReadsBackAndRefusesOtherFiles) {
  // The seed is 2^64 - 1, the largest 64-bit value, which a double cannot hold exactly, so reading
  // it back shows that no digit is lost.
  StudyFacts facts{12, 18446744073709551615u, ReplicateKind::kBoth, "/x/CODEBOOK.csv"};
  StudyFacts back = ParseManifest(ManifestText(facts), "p.json");
  EXPECT_EQ(back.replicates, 12);
  EXPECT_EQ(back.seed, facts.seed);
  EXPECT_EQ(back.kind, ReplicateKind::kBoth);
  EXPECT_EQ(back.codebookPath, facts.codebookPath);
  // The last three texts are each wrong in one field: replicates of 0, a seed written as a number
  // instead of text, and an unknown kind.
  for (const char* bad :
       {"", "{", "[]", "{\"format\":\"merovant-results\"}",
        "{\"format\":\"merovant-stability-plan\",\"version\":2}",
        "{\"format\":\"merovant-stability-plan\",\"version\":1,\"replicates\":0,\"seed\":\"1\","
        "\"kind\":\"both\",\"codebook\":\"\"}",
        "{\"format\":\"merovant-stability-plan\",\"version\":1,\"replicates\":2,\"seed\":1,"
        "\"kind\":\"both\",\"codebook\":\"\"}",
        "{\"format\":\"merovant-stability-plan\",\"version\":1,\"replicates\":2,\"seed\":\"1\","
        "\"kind\":\"all\",\"codebook\":\"\"}"}) {
    EXPECT_THROW(ParseManifest(bad, "p.json"), std::runtime_error) << bad;
  }
}

}  // namespace
}  // namespace stability
