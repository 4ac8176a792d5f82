#include "workbench/pair_progress.h"

#include <gtest/gtest.h>

#include "testing/fake_platform.h"

namespace workbench {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

struct Finished {
  int i, j, pass;
  bool checked, retained;
  double seconds;  // the pair's time
};

void Feed(testing_support::FakePlatform& platform, PairProgress& progress,
          std::initializer_list<Finished> pairs) {
  for (const Finished& p : pairs) {
    platform.steady_ns += static_cast<std::int64_t>(p.seconds * kSecond);
    progress.Take(p.i, p.j, p.pass, p.checked, p.retained);
  }
}

// Pairs holding variable 5 run all six passes and the check, at a second a
// pass; the others end in pass 1. Two pairs are left, both with variable 5:
// the estimate goes by the depth of the pairs done that hold their
// variables (8 s), not by the mean pair (2.5 s a pair).
TEST(PairProgress, EstimatesThePairsLeftByTheDepthOfTheirVariables) {
  testing_support::FakePlatform platform;
  PairProgress progress(&platform, text::ProgressMode::kLines, 1, 5);
  Feed(platform, progress,
       {{1, 2, 1, false, false, 1}, {1, 3, 1, false, false, 1}, {1, 4, 1, false, false, 1},
        {1, 5, 6, true, true, 7}, {2, 3, 1, false, false, 1}, {2, 4, 1, false, false, 1},
        {2, 5, 6, true, false, 7}, {3, 4, 1, false, false, 1}});
  EXPECT_DOUBLE_EQ(progress.SecondsLeft(), 8.0);
  EXPECT_EQ(progress.Text(), "8 of 10 pairs (80%), 1 retained, about 10 s left, 0:20 elapsed");
}

// In a drawn order of the variables (3, 1, 4, 2) the same depths give the
// same kind of estimate: the pairs left hold variable 2, which the done
// pairs show shallow, and variable 4, which they show deep.
TEST(PairProgress, EstimatesThePairsLeftInAnyOrder) {
  testing_support::FakePlatform platform;
  PairProgress progress(&platform, text::ProgressMode::kLines, 1, 4);
  Feed(platform, progress,
       {{1, 3, 1, false, false, 1}, {3, 4, 6, true, true, 7}, {2, 3, 1, false, false, 1},
        {1, 4, 6, true, false, 7}});
  // Left: (1, 2) and (2, 4). Mean depths: variable 1 (1 + 7) / 2 = 4,
  // variable 2 1, variable 4 7; (1, 2) (4 + 1) / 2, (2, 4) (1 + 7) / 2.
  EXPECT_DOUBLE_EQ(progress.SecondsLeft(), 6.5);
  EXPECT_EQ(progress.Text(), "4 of 6 pairs (66%), 1 retained, about 10 s left, 0:16 elapsed");
}

TEST(PairProgress, UniformPairsAndAFirstVariableAfterOne) {
  testing_support::FakePlatform platform;
  // Pairs (2, 3), (2, 4), (3, 4) at 40 s each.
  PairProgress progress(&platform, text::ProgressMode::kLines, 2, 4);
  EXPECT_LT(progress.SecondsLeft(), 0.0);
  Feed(platform, progress, {{2, 3, 2, false, false, 40}});
  EXPECT_DOUBLE_EQ(progress.SecondsLeft(), 80.0);
  EXPECT_EQ(progress.Text(), "1 of 3 pairs (33%), 0 retained, about 80 s left, 0:40 elapsed");
}

TEST(PairProgress, OnATerminalTheLineIsRewrittenAndGoneAtTheEnd) {
  testing_support::FakePlatform platform;
  platform.error_terminal = true;
  PairProgress progress(&platform, text::ProgressMode::kInPlace, 1, 3);
  Feed(platform, progress, {{1, 2, 1, false, false, 0.1}});  // not due yet
  EXPECT_EQ(platform.errors, "");
  Feed(platform, progress, {{1, 3, 6, true, true, 0.5}, {2, 3, 2, false, false, 0.6}});
  progress.Finish();
  EXPECT_EQ(platform.errors,
            "\rmerovant: 2 of 3 pairs (66%), 1 retained, 0:00 elapsed\x1b[K"
            "\rmerovant: 3 of 3 pairs (100%), 1 retained, 0:01 elapsed\x1b[K"
            "\r\x1b[K");
}

TEST(PairProgress, IntoAFileOnlyPlainLinesAndTheLastOneStays) {
  testing_support::FakePlatform platform;
  PairProgress progress(&platform, text::ProgressMode::kLines, 1, 3);
  Feed(platform, progress,
       {{1, 2, 1, false, false, 4}, {1, 3, 6, true, true, 7}, {2, 3, 2, false, false, 3}});
  progress.Finish();
  EXPECT_EQ(platform.errors,
            "merovant: 2 of 3 pairs (66%), 1 retained, about 10 s left, 0:11 elapsed\n"
            "merovant: 3 of 3 pairs (100%), 1 retained, 0:14 elapsed\n");
}

TEST(PairProgress, ALineWaitsUntilTheReadyCheckLetsIt) {
  testing_support::FakePlatform platform;
  PairProgress progress(&platform, text::ProgressMode::kLines, 1, 4);
  int asked = 0;
  bool ready = false;
  progress.SetReadyCheck([&] {
    ++asked;
    return ready;
  });
  Feed(platform, progress, {{1, 2, 1, false, false, 11}});  // due, not ready
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(platform.errors, "");
  ready = true;
  Feed(platform, progress, {{1, 3, 1, false, false, 11}});
  progress.Finish();
  EXPECT_EQ(asked, 3) << "the end asks too";
  EXPECT_EQ(platform.errors,
            "merovant: 2 of 6 pairs (33%), 0 retained, about 50 s left, 0:22 elapsed\n"
            "merovant: 2 of 6 pairs (33%), 0 retained, about 50 s left, 0:22 elapsed\n");
}

TEST(PairProgress, OffWritesNothing) {
  testing_support::FakePlatform platform;
  platform.error_terminal = true;
  PairProgress progress(&platform, text::ProgressMode::kOff, 1, 3);
  Feed(platform, progress, {{1, 2, 1, false, false, 30}, {1, 3, 1, false, false, 30}});
  progress.Finish();
  EXPECT_EQ(platform.errors, "");
}

}  // namespace
}  // namespace workbench
