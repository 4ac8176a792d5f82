#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "testing/pass_builder.h"
#include "testing/stage_fixture.h"
#include "workbench/stages.h"

namespace workbench {
namespace {

using testing_support::Row;

using testing_support::PassWithRows;

TEST(TablePreparationTest, CompactsThePresentCodesInAscendingOrder) {
  testing_support::StageFixture f;
  RunState& run = f.run;
  run.passIndex = 3;
  run.answers.sampleSize = 100.0f;
  run.carried.Write(CarriedTable::kPresentCode, 3, 0, 77.0f);  // position 0 is never written
  run.carried.Write(CarriedTable::kPresentCode, 3, 4, 55.0f);  // beyond the count: kept
  run.carried.Write(CarriedTable::kPresentCode, 2, 1, 66.0f);  // another pass's row: kept
  PassState pass = PassWithRows({1, 4}, {{9, {5, 2}}, {2, {3, 1}}, {7, {0, 4}}});

  PrepareTables(run, pass);

  EXPECT_EQ(pass.categoryCount, 3);
  EXPECT_EQ(pass.referenceCategoryCount, 2);
  EXPECT_EQ(run.passThreshold, 4.0f);  // 2 x (2 - 1) x (3 - 1)
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 1), 2.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 2), 7.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 3), 9.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 4), 55.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 0), 77.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 2, 1), 66.0f);

  EXPECT_EQ(pass.ScaledTotal[1], 4);
  EXPECT_EQ(pass.ScaledTotal[2], 4);
  EXPECT_EQ(pass.ScaledTotal[3], 7);
  EXPECT_EQ(pass.ReferenceTotal[1], 8.0f);
  EXPECT_EQ(pass.ReferenceTotal[2], 7.0f);
  const float expected[4][3] = {{0, 0, 0}, {0, 3, 1}, {0, 0, 4}, {0, 5, 2}};
  for (int k = 1; k <= 3; ++k) {
    for (int m = 1; m <= 2; ++m) {
      EXPECT_EQ(pass.CategoryCounts(k, m), expected[k][m]) << k << "," << m;
      // Every expected count is below 5 with N = 100.
      EXPECT_EQ(pass.ChiSquareTerms(k, m), 0.0f) << k << "," << m;
    }
  }
  for (int c = 0; c <= 99; ++c) {
    const bool present = c == 2 || c == 7 || c == 9;
    EXPECT_EQ(pass.CyclesPresent[static_cast<std::size_t>(c)], present ? 1.0f : 0.0f) << c;
  }
}

// The threshold is twice the degrees of freedom, formed from the counts even
// where they are 0 or 1.
struct ThresholdCase {
  std::vector<int> refs;
  std::vector<Row> rows;
  int categories;
  int referenceCategories;
  float threshold;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.categories << " by " << c.referenceCategories << " categories"; }

class PassThresholdTest : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(PassThresholdTest, IsTwiceTheDegreesOfFreedom) {
  const ThresholdCase& c = GetParam();
  testing_support::StageFixture f;
  f.run.passIndex = 1;
  f.run.answers.sampleSize = 50.0f;
  PassState pass = PassWithRows(c.refs, c.rows);
  PrepareTables(f.run, pass);
  EXPECT_EQ(pass.categoryCount, c.categories);
  EXPECT_EQ(pass.referenceCategoryCount, c.referenceCategories);
  EXPECT_EQ(f.run.passThreshold, c.threshold);
  EXPECT_TRUE(pass.tablesCreated);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PassThresholdTest,
    ::testing::Values(
        // No case counted: 2 x (-1) x (-1).
        ThresholdCase{{}, {}, 0, 0, 2.0f},
        // One reference category.
        ThresholdCase{{5}, {{1, {4}}, {2, {3}}, {3, {1}}}, 3, 1, 0.0f},
        // One scaled category.
        ThresholdCase{{1, 2}, {{4, {1, 2}}}, 1, 2, 0.0f},
        ThresholdCase{{0, 1, 2, 3}, {{0, {1, 1, 1, 1}}, {8, {2, 0, 1, 1}}, {99, {0, 3, 0, 1}}},
                      3, 4, 12.0f}));

// A cell gets its chi-square term from an expected count of exactly 5 on;
// just below 5 it contributes 0.
struct ChiCase {
  float sampleSize;
  float term600;  // cells observed 600
  float term400;  // cells observed 400
};
void PrintTo(const ChiCase& c, std::ostream* os) { *os << "N = " << c.sampleSize; }

class ChiSquareThresholdTest : public ::testing::TestWithParam<ChiCase> {};

TEST_P(ChiSquareThresholdTest, TermsStartAtExpectedFive) {
  const ChiCase& c = GetParam();
  testing_support::StageFixture f;
  f.run.passIndex = 1;
  f.run.answers.sampleSize = c.sampleSize;
  // Every total is 1000, so every expected count is 1000000 / N.
  PassState pass = PassWithRows({1, 2}, {{1, {600, 400}}, {2, {400, 600}}});
  PrepareTables(f.run, pass);
  EXPECT_EQ(pass.ChiSquareTerms(1, 1), c.term600);
  EXPECT_EQ(pass.ChiSquareTerms(1, 2), c.term400);
  EXPECT_EQ(pass.ChiSquareTerms(2, 1), c.term400);
  EXPECT_EQ(pass.ChiSquareTerms(2, 2), c.term600);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ChiSquareThresholdTest,
    ::testing::Values(ChiCase{200000.0f, 70805.0f, 31205.0f},  // E = 5: 595^2 / 5, 395^2 / 5
                      ChiCase{200040.0f, 0.0f, 0.0f}));         // E = 4.999

// The expected count is (ScaledTotal x ReferenceTotal) / N and the term
// (O - E) x (O - E) / E, each operation rounded to float in that order. With
// these counts a different order, or double arithmetic, gives another float.
TEST(TablePreparationTest, ChiSquareTermIsRoundedStepByStep) {
  testing_support::StageFixture f;
  f.run.passIndex = 2;
  f.run.answers.sampleSize = 17.0f;
  PassState pass = PassWithRows({1, 2}, {{1, {3, 6}}, {2, {7, 1}}});
  PrepareTables(f.run, pass);

  const float e = (9.0f * 10.0f) / 17.0f;
  const float d = 3.0f - e;
  const float term = (d * d) / e;
  EXPECT_EQ(pass.ChiSquareTerms(1, 1), term);
  const double ed = 90.0 / 17.0;
  EXPECT_NE(term, static_cast<float>((3.0 - ed) * (3.0 - ed) / ed));
  const float reordered = 9.0f * (10.0f / 17.0f);
  EXPECT_NE(term, ((3.0f - reordered) * (3.0f - reordered)) / reordered);
  // The other expected counts (63/17, 80/17, 56/17) are below 5.
  EXPECT_EQ(pass.ChiSquareTerms(1, 2), 0.0f);
  EXPECT_EQ(pass.ChiSquareTerms(2, 1), 0.0f);
  EXPECT_EQ(pass.ChiSquareTerms(2, 2), 0.0f);
}

// A second cycle after code 11 has been combined into 9: the working tables
// and the log survive, the row is rewritten up to the new count, the totals
// start again, and CyclesPresent counts the cycles per code.
TEST(TablePreparationTest, LaterCycleRebuildsOnTheFirstCyclesTables) {
  testing_support::StageFixture f;
  RunState& run = f.run;
  run.passIndex = 3;
  run.answers.sampleSize = 40.0f;
  PassState pass = PassWithRows({1, 2}, {{2, {1, 2}}, {7, {3, 4}}, {9, {5, 6}}, {11, {7, 8}}});

  PrepareTables(run, pass);
  EXPECT_EQ(pass.categoryCount, 4);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 4), 11.0f);
  EXPECT_EQ(pass.ReferenceTotal[1], 16.0f);

  // What the combination of 11 into 9 leaves behind.
  pass.combinationCount = 1;
  pass.mergedCode[1] = 11;
  pass.keptCode[1] = 9;
  pass.CrossCounts(9, 1) = 12;
  pass.CrossCounts(9, 2) = 14;
  pass.CrossCounts(11, 1) = 0;
  pass.CrossCounts(11, 2) = 0;
  pass.ScaledSeen[11] = 0.0f;
  pass.categoryCount = 0;
  pass.referenceCategoryCount = 0;

  PrepareTables(run, pass);
  EXPECT_EQ(pass.categoryCount, 3);
  EXPECT_EQ(run.passThreshold, 4.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 1), 2.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 2), 7.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 3), 9.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 3, 4), 11.0f);  // the old fourth code stays
  EXPECT_EQ(pass.mergedCode[1], 11);
  EXPECT_EQ(pass.keptCode[1], 9);
  EXPECT_EQ(pass.ScaledTotal[3], 26);
  EXPECT_EQ(pass.ReferenceTotal[1], 16.0f);
  EXPECT_EQ(pass.ReferenceTotal[2], 20.0f);
  EXPECT_EQ(pass.CategoryCounts(3, 1), 12.0f);
  EXPECT_EQ(pass.CategoryCounts(3, 2), 14.0f);
  EXPECT_EQ(pass.CyclesPresent[2], 2.0f);
  EXPECT_EQ(pass.CyclesPresent[7], 2.0f);
  EXPECT_EQ(pass.CyclesPresent[9], 2.0f);
  EXPECT_EQ(pass.CyclesPresent[11], 1.0f);
  EXPECT_EQ(pass.CyclesPresent[3], 0.0f);
}

}  // namespace
}  // namespace workbench
