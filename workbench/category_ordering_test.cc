#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "testing/stage_fixture.h"
#include "workbench/category_ordering_carry.h"
#include "workbench/category_ordering_internal.h"
#include "workbench/ranked_chains.h"
#include "workbench/stages.h"

namespace workbench {
namespace {

constexpr const char* kConstantLine = "EINE KATEGORIE IST KONSTANTE, ABBRUCH!\r\n";

// Working tables as the first cycle creates them, for `cc` categories over
// `rc` reference categories.
PassState PassForCategories(int cc, int rc) {
  PassState pass;
  pass.categoryCount = cc;
  pass.referenceCategoryCount = rc;
  CreateWorkingTables(pass, cc, rc);
  return pass;
}

// Rows of CategoryCounts, category 1 first.
PassState PassWithCounts(const std::vector<std::vector<float>>& rows) {
  const int cc = static_cast<int>(rows.size());
  const int rc = cc == 0 ? 0 : static_cast<int>(rows[0].size());
  PassState pass = PassForCategories(cc, rc);
  for (int k = 1; k <= cc; ++k) {
    for (int m = 1; m <= rc; ++m) {
      pass.CategoryCounts(k, m) = rows[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(m - 1)];
    }
  }
  return pass;
}

void SetCorrelation(PassState& pass, int a, int b, float r) { pass.ProfileCorrelation(a, b) = r; }

std::vector<float> Order(const PassState& pass) {
  return std::vector<float>(pass.ScaleOrder.begin() + 1, pass.ScaleOrder.end());
}

// Correlations (1,2) = 0.9, (1,3) = 0.2, (2,3) = 0.5. The trial chains are
// 1,2,3 (1.4), 2,1,3 (1.1) and 3,2,1 (1.4); of the tied starts 3 is met first
// in the arrangement 3,2,1 that the last trial leaves.
TEST(CategoryOrderingTest, ThreeCategoryChain) {
  PassState pass = PassForCategories(3, 4);
  SetCorrelation(pass, 1, 2, 0.9f);
  SetCorrelation(pass, 1, 3, 0.2f);
  SetCorrelation(pass, 2, 3, 0.5f);

  OrderFromCorrelations(pass);

  EXPECT_EQ(pass.ProfileCorrelation(2, 1), 0.9f);
  EXPECT_EQ(pass.ProfileCorrelation(3, 1), 0.2f);
  EXPECT_EQ(pass.ProfileCorrelation(3, 2), 0.5f);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(pass.ProfileCorrelation(k, k), 0.0f);
  EXPECT_FLOAT_EQ(pass.CorrelationSum[1], 1.1f);
  EXPECT_FLOAT_EQ(pass.CorrelationSum[2], 1.4f);
  EXPECT_FLOAT_EQ(pass.CorrelationSum[3], 0.7f);
  EXPECT_EQ(pass.anchorPosition, 2.0f);
  EXPECT_EQ(pass.firstAnchorPosition, 2.0f);
  EXPECT_EQ(pass.categoryCountReal, 3.0f);
  EXPECT_EQ(pass.bestStart, 3.0f);
  EXPECT_EQ(Order(pass), (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(pass.BestEarlierCorrelation[3], 0.9f);
  EXPECT_EQ(pass.BestEarlierCorrelation[1], 0.0f);
  EXPECT_EQ(pass.BestEarlierCorrelation[2], 0.0f);
  // The scores and the rotation start from zero again in the next cycle.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(pass.ChainScore[static_cast<std::size_t>(k)], 0.0f);
    EXPECT_EQ(pass.StartRotation[static_cast<std::size_t>(k)], 0.0f);
  }
}

// The anchor of a later cycle does not move the first cycle's anchor.
TEST(CategoryOrderingTest, FirstAnchorIsKeptFromTheFirstCycle) {
  PassState pass = PassForCategories(3, 4);
  pass.firstAnchorPosition = 1.0f;
  SetCorrelation(pass, 1, 2, 0.9f);
  SetCorrelation(pass, 1, 3, 0.2f);
  SetCorrelation(pass, 2, 3, 0.5f);
  OrderFromCorrelations(pass);
  EXPECT_EQ(pass.anchorPosition, 2.0f);
  EXPECT_EQ(pass.firstAnchorPosition, 1.0f);
}

// Four categories with (1,2) = .125, (1,3) = .25, (1,4) = .375, (2,3) = .5,
// (2,4) = (3,4) = .625. Each improvement is exchanged into place at once, so
// the first trial's chain from 1 is 1,4,2,3 (score 1.5) and each trial starts
// from what the previous one left: 2,4,3,1 (1.5), 3,4,2,1 (1.375), 4,3,2,1
// (1.25). In 4,3,2,1 start 2 is met before the tied start 1, and the final
// chain from 2 is 2,4,3,1.
TEST(CategoryOrderingTest, TrialsCarryTheirArrangementForward) {
  PassState pass = PassForCategories(4, 3);
  SetCorrelation(pass, 1, 2, 0.125f);
  SetCorrelation(pass, 1, 3, 0.25f);
  SetCorrelation(pass, 1, 4, 0.375f);
  SetCorrelation(pass, 2, 3, 0.5f);
  SetCorrelation(pass, 2, 4, 0.625f);
  SetCorrelation(pass, 3, 4, 0.625f);

  OrderFromCorrelations(pass);

  EXPECT_EQ(pass.CorrelationSum[1], 0.75f);
  EXPECT_EQ(pass.CorrelationSum[2], 1.25f);
  EXPECT_EQ(pass.CorrelationSum[3], 1.375f);
  EXPECT_EQ(pass.CorrelationSum[4], 1.625f);
  EXPECT_EQ(pass.anchorPosition, 4.0f);
  EXPECT_EQ(pass.bestStart, 2.0f);
  EXPECT_EQ(Order(pass), (std::vector<float>{2, 4, 3, 1}));
  EXPECT_EQ(pass.BestEarlierCorrelation[3], 0.625f);
  EXPECT_EQ(pass.BestEarlierCorrelation[4], 0.375f);
}

// Equal correlations make the scan order decide. Correlations (1,2) = 0,
// (1,3) = -.125, (1,4) = -.5, (2,3) = -.125, (2,4) = -.375, (3,4) = -.125.
// The trials give 1,2,3,4 (-.25), 2,1,3,4 (-.25), 3,1,2,4 (-.5) and, from
// the arrangement 4,1,2,3 that the third trial leaves, 4,3,1,2 (-.25): the
// exchanges at position 2 carry 2 to the end and 1 ahead of it. Start 4 is
// met first in 4,3,1,2, and its final chain keeps 1 ahead of the tied 2.
TEST(CategoryOrderingTest, ExchangesDecideBetweenEqualCorrelations) {
  PassState pass = PassForCategories(4, 3);
  SetCorrelation(pass, 1, 2, 0.0f);
  SetCorrelation(pass, 1, 3, -0.125f);
  SetCorrelation(pass, 1, 4, -0.5f);
  SetCorrelation(pass, 2, 3, -0.125f);
  SetCorrelation(pass, 2, 4, -0.375f);
  SetCorrelation(pass, 3, 4, -0.125f);

  OrderFromCorrelations(pass);

  EXPECT_EQ(pass.anchorPosition, 3.0f);  // sums -.625, -.5, -.375, -1
  EXPECT_EQ(pass.bestStart, 4.0f);
  EXPECT_EQ(Order(pass), (std::vector<float>{4, 3, 1, 2}));
  EXPECT_EQ(pass.BestEarlierCorrelation[3], -0.125f);
  EXPECT_EQ(pass.BestEarlierCorrelation[4], 0.0f);
}

// Category 1 correlates at -1 with both others, so no chain ever takes it
// before its place comes; at position 3 no candidate beats the floor -1 and
// its best earlier correlation stays 0.
TEST(CategoryOrderingTest, CorrelationMinusOneIsNeverTaken) {
  PassState pass = PassForCategories(3, 4);
  SetCorrelation(pass, 1, 2, -1.0f);
  SetCorrelation(pass, 1, 3, -1.0f);
  SetCorrelation(pass, 2, 3, 0.5f);

  OrderFromCorrelations(pass);

  EXPECT_EQ(pass.anchorPosition, 2.0f);  // sums -2, -0.5, -0.5: the first wins
  EXPECT_EQ(pass.bestStart, 3.0f);       // all chains score -0.5
  EXPECT_EQ(Order(pass), (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(pass.BestEarlierCorrelation[3], 0.0f);
}

// One step of the scan, exchanges and all, against the rule as written: each
// improvement on the running best (from -1) is exchanged into position p + 1
// at once. Rows with ties, exact -1, values below it and NaN; the positions
// followed, when asked for, must match the arrangement.
void ScanAsWritten(const std::vector<float>& row, std::vector<int>& order, int p, int last) {
  float best = -1.0f;
  for (int q = p + 1; q <= last; ++q) {
    const float r = row[static_cast<std::size_t>(order[static_cast<std::size_t>(q)])];
    if (r > best) {
      best = r;
      std::swap(order[static_cast<std::size_t>(p + 1)], order[static_cast<std::size_t>(q)]);
    }
  }
}

struct ScanStepCase {
  const char* label;
  int categories;
  int levels;       // 0: distinct values; otherwise this many values
  float lowShare;   // values set to -1, just below it, or NaN
};
void PrintTo(const ScanStepCase& c, std::ostream* os) { *os << c.label; }

class ScanStepTest : public ::testing::TestWithParam<ScanStepCase> {};

TEST_P(ScanStepTest, ExchangesAsWritten) {
  const ScanStepCase& c = GetParam();
  std::mt19937 random(static_cast<unsigned>(c.categories * 31 + c.levels));
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::uniform_real_distribution<float> share(0.0f, 1.0f);
  const std::size_t width = static_cast<std::size_t>(c.categories) + 1;
  for (int round = 0; round < 200; ++round) {
    std::vector<float> row(width, 0.0f);
    for (float& r : row) {
      r = uniform(random);
      if (c.levels > 0) r = std::round(r * static_cast<float>(c.levels)) / static_cast<float>(c.levels);
      const float low = share(random);
      if (low < c.lowShare / 3.0f) {
        r = -1.0f;
      } else if (low < c.lowShare * 2.0f / 3.0f) {
        r = std::nextafter(-1.0f, -2.0f);
      } else if (low < c.lowShare) {
        r = std::nanf("");
      }
    }
    std::vector<int> order(width, 0);
    for (int q = 1; q <= c.categories; ++q) order[static_cast<std::size_t>(q)] = q;
    std::shuffle(order.begin() + 1, order.end(), random);
    const int p = static_cast<int>(random() % static_cast<unsigned>(c.categories));
    const int last = p + static_cast<int>(random() % static_cast<unsigned>(c.categories - p + 1));
    std::vector<int> expected = order;
    ScanAsWritten(row, expected, p, last);
    std::vector<int> plain = order;
    ScanStep(row.data(), plain, p, last, nullptr);
    EXPECT_EQ(plain, expected) << "round " << round << " p " << p << " last " << last;
    std::vector<int> followed = order;
    std::vector<int> position(width, 0);
    for (int q = 1; q <= c.categories; ++q) position[static_cast<std::size_t>(order[static_cast<std::size_t>(q)])] = q;
    ScanStep(row.data(), followed, p, last, &position);
    EXPECT_EQ(followed, expected) << "round " << round;
    for (int q = 1; q <= c.categories; ++q) {
      EXPECT_EQ(position[static_cast<std::size_t>(followed[static_cast<std::size_t>(q)])], q) << "round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ScanStepTest,
    ::testing::Values(ScanStepCase{"distinct_2", 2, 0, 0.0f}, ScanStepCase{"distinct_9", 9, 0, 0.0f},
                      ScanStepCase{"tied_12", 12, 3, 0.0f}, ScanStepCase{"low_and_nan_15", 15, 0, 0.4f},
                      ScanStepCase{"tied_low_and_nan_40", 40, 4, 0.3f}, ScanStepCase{"all_low_6", 6, 0, 1.0f}));

// Many categories take their chains from a ranking of the correlations;
// whatever the correlations (distinct, tied in many places, at or below -1),
// every result of the ordering, over two cycles, matches the plain scans.
struct RankedChainCase {
  const char* label;
  int categories;
  int levels;          // 0: distinct values; otherwise this many values
  float minusOneShare; // correlations set to exactly -1 (or just below)
  // Categories as points on a line, correlated by nearness: the chains run
  // along it and must jump back across placed neighbours at its ends.
  bool onLine = false;
  // On the line, farther categories all correlate at this value.
  float lineFloor = -1.0f;
};
void PrintTo(const RankedChainCase& c, std::ostream* os) { *os << c.label; }

class RankedChainTest : public ::testing::TestWithParam<RankedChainCase> {};

TEST_P(RankedChainTest, MatchesTheScans) {
  const RankedChainCase& c = GetParam();
  std::mt19937 random(static_cast<unsigned>(c.categories * 7919 + c.levels));
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::uniform_real_distribution<float> share(0.0f, 1.0f);
  for (int round = 0; round < 3; ++round) {
    PassState ranked = PassForCategories(c.categories, 4);
    PassState scanned = PassForCategories(c.categories, 4);
    for (int cycle = 0; cycle < 2; ++cycle) {
      std::vector<float> point(static_cast<std::size_t>(c.categories) + 1);
      for (float& x : point) x = share(random);
      for (int a = 1; a <= c.categories; ++a) {
        for (int b = a + 1; b <= c.categories; ++b) {
          float r = c.onLine ? 1.0f - std::fabs(point[static_cast<std::size_t>(a)] - point[static_cast<std::size_t>(b)]) * 2.0f
                             : uniform(random);
          r = std::max(r, c.lineFloor);
          if (c.levels > 0) r = static_cast<float>(static_cast<int>((r + 1.0f) * static_cast<float>(c.levels) / 2.0f)) / static_cast<float>(c.levels);
          if (share(random) < c.minusOneShare) r = share(random) < 0.5f ? -1.0f : std::nextafter(-1.0f, -2.0f);
          SetCorrelation(ranked, a, b, r);
          SetCorrelation(scanned, a, b, r);
        }
      }
      for (PassState* pass : {&ranked, &scanned}) pass->CorrelationSum.assign(pass->CorrelationSum.size(), 0.0f);
      OrderFromCorrelations(ranked, ChainSearch::kRanked);
      OrderFromCorrelations(scanned, ChainSearch::kScan);
      ASSERT_EQ(Order(ranked), Order(scanned)) << "round " << round << " cycle " << cycle;
      EXPECT_EQ(ranked.bestStart, scanned.bestStart);
      EXPECT_EQ(ranked.anchorPosition, scanned.anchorPosition);
      EXPECT_EQ(ranked.firstAnchorPosition, scanned.firstAnchorPosition);
      EXPECT_EQ(ranked.BestEarlierCorrelation, scanned.BestEarlierCorrelation);
      EXPECT_EQ(ranked.ChainScore, scanned.ChainScore);
      EXPECT_EQ(ranked.StartRotation, scanned.StartRotation);
    }
  }
}

// Sizes around the ranking's start (24), its rows of whole groups of eight
// entries and the four chains built side by side.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RankedChainTest,
    ::testing::Values(RankedChainCase{"distinct_23", 23, 0, 0.0f}, RankedChainCase{"distinct_24", 24, 0, 0.0f},
                      RankedChainCase{"tied_25", 25, 6, 0.0f}, RankedChainCase{"distinct_26", 26, 0, 0.0f},
                      RankedChainCase{"minus_one_27", 27, 0, 0.2f}, RankedChainCase{"line_32", 32, 0, 0.0f, true},
                      RankedChainCase{"line_33", 33, 0, 0.0f, true}, RankedChainCase{"tied_40", 40, 12, 0.05f},
                      RankedChainCase{"line_far_tied_41", 41, 0, 0.0f, true, 0.5f},
                      RankedChainCase{"line_64", 64, 0, 0.0f, true}, RankedChainCase{"distinct_65", 65, 0, 0.0f}));

INSTANTIATE_TEST_SUITE_P(
    Tables, RankedChainTest,
    ::testing::Values(RankedChainCase{"distinct_30", 30, 0, 0.0f}, RankedChainCase{"distinct_140", 140, 0, 0.0f},
                      RankedChainCase{"tied_two_levels_40", 40, 2, 0.0f},
                      RankedChainCase{"tied_twenty_levels_120", 120, 20, 0.0f},
                      RankedChainCase{"minus_one_and_below_60", 60, 0, 0.3f},
                      RankedChainCase{"tied_and_minus_one_90", 90, 8, 0.1f},
                      RankedChainCase{"line_rare_ties_140", 140, 2000, 0.0f, true},
                      RankedChainCase{"line_far_ones_tied_120", 120, 0, 0.0f, true, 0.75f}));

TEST(CategoryOrderingTest, OneCategoryIsItsOwnChain) {
  testing_support::StageFixture f;
  // A single reference category as well: with one category no pair is
  // correlated, so nothing is tested for being constant.
  PassState pass = PassWithCounts({{7}});
  EXPECT_TRUE(OrderCategories(f.run, pass));
  EXPECT_EQ(f.listing.bytes(), "");
  EXPECT_EQ(pass.anchorPosition, 1.0f);
  EXPECT_EQ(pass.firstAnchorPosition, 1.0f);
  EXPECT_EQ(pass.categoryCountReal, 1.0f);
  EXPECT_EQ(Order(pass), (std::vector<float>{1}));
}

// Correlations of count rows: the Pearson expression is evaluated in double
// on the float sums and rounded once to float.
struct CorrelationCase {
  std::vector<float> a;
  std::vector<float> b;
  float expected;
};
void PrintTo(const CorrelationCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.a) << " with " << ::testing::PrintToString(c.b); }

class ProfileCorrelationTest : public ::testing::TestWithParam<CorrelationCase> {};

TEST_P(ProfileCorrelationTest, CorrelatesTheRows) {
  const CorrelationCase& c = GetParam();
  testing_support::StageFixture f;
  PassState pass = PassWithCounts({c.a, c.b});
  ASSERT_TRUE(OrderCategories(f.run, pass));
  EXPECT_EQ(pass.ProfileCorrelation(1, 2), c.expected);
  EXPECT_EQ(pass.ProfileCorrelation(2, 1), c.expected);
  EXPECT_EQ(pass.ProfileCorrelation(1, 1), 0.0f);
  EXPECT_EQ(pass.ProfileCorrelation(2, 2), 0.0f);
  // Two categories end as 2,1 whatever their correlation: both chains score
  // the same and 2 comes first in the last trial's arrangement; at -1 the
  // second place keeps the category it already holds.
  EXPECT_EQ(Order(pass), (std::vector<float>{2, 1}));
  EXPECT_EQ(f.listing.bytes(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProfileCorrelationTest,
    ::testing::Values(
        CorrelationCase{{1, 2, 3}, {2, 4, 6}, 1.0f},   // proportional
        CorrelationCase{{1, 2, 3}, {3, 2, 1}, -1.0f},  // mirrored around the mean
        CorrelationCase{{1, 2, 3}, {1, 3, 2}, 0.5f},
        // n = 3, Sxy = 2, Sx = 1, Sy = 5: 1 / sqrt(14 x 2). Float division
        // and root would give 0.188982248 instead.
        CorrelationCase{{0, 0, 1}, {0, 3, 2}, static_cast<float>(1.0 / std::sqrt(28.0))},
        // 13 / sqrt(86 x 2); in float 0.99124074.
        CorrelationCase{{0, 0, 1}, {0, 1, 7}, static_cast<float>(13.0 / std::sqrt(172.0))}));

// A category with the same count everywhere (which includes every category
// when there is only one reference category) ends the ordering with the
// message in the pair listing. A row whose float variance comes out
// negative counts as constant too: 3862, 3862, 3863 has a true 3 x Sxx - Sx^2
// of 2 but gives -16 in float.
struct ConstantCase {
  const char* label;
  std::vector<std::vector<float>> rows;
};
void PrintTo(const ConstantCase& c, std::ostream* os) { *os << c.label; }

class ConstantCategoryTest : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantCategoryTest, StopsWithTheMessage) {
  const ConstantCase& c = GetParam();
  testing_support::StageFixture f;
  PassState pass = PassWithCounts(c.rows);
  EXPECT_FALSE(OrderCategories(f.run, pass)) << c.label;
  EXPECT_EQ(f.listing.bytes(), kConstantLine) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConstantCategoryTest,
    ::testing::Values(ConstantCase{"single reference category", {{4}, {9}}},
                      ConstantCase{"third row constant", {{1, 2, 3}, {3, 1, 2}, {5, 5, 5}}},
                      ConstantCase{"first row constant", {{2, 2, 2}, {1, 2, 3}}},
                      ConstantCase{"float variance below zero", {{3862, 3862, 3863}, {1, 2, 3}}}));


// Combination cycles on count tables: each cycle merges some codes into
// others (or drops them, as a merge into a code no longer present does) and
// the next cycle orders what is left. The ordering carries what it can from
// cycle to cycle; a pass that is made to forget it every cycle, and the
// plain scans on the same correlations, must give the same results bit for
// bit, and the carried state must equal the one computed afresh.
struct CarryCase {
  const char* label;
  int categories;
  int references;
  int countLimit;         // counts 0..countLimit: small ones tie often
  int duplicates;         // rows repeated under another code
  int mirrored;           // rows repeated reversed (correlations of -1)
  int mergesPerCycle;     // 0: one or two at random
  int cycles;
  // The last row is the sum of the first two, and the first merge moves the
  // first into the second: every row then holds a tie it did not hold.
  bool mergeIntoSum = false;
};
void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.label; }

class OrderingCarryTest : public ::testing::TestWithParam<CarryCase> {};

using CountRows = std::map<int, std::vector<float>>;  // by scaled code

// The pass as the table preparation leaves it for a cycle: the codes seen,
// their rows in ascending code order, the ordering tables cleared as the
// combination rules clear them (tables sized by the first cycle).
void LoadCycle(PassState& pass, const CountRows& rows, int rc, int previous) {
  const int top = rows.empty() ? 0 : rows.rbegin()->first;
  pass.ScaledSeen.assign(static_cast<std::size_t>(std::max(top, 1000)) + 1, 0.0f);
  pass.categoryCount = static_cast<int>(rows.size());
  pass.referenceCategoryCount = rc;
  for (int k = 1; k <= previous; ++k) {
    pass.ScaleOrder[static_cast<std::size_t>(k)] = 0.0f;
    pass.CorrelationSum[static_cast<std::size_t>(k)] = 0.0f;
    pass.BestEarlierCorrelation[static_cast<std::size_t>(k)] = 0.0f;
    for (int j = 1; j <= previous; ++j) pass.ProfileCorrelation(k, j) = 0.0f;
    for (int m = 1; m <= rc; ++m) pass.CategoryCounts(k, m) = 0.0f;
  }
  int k = 0;
  for (const auto& [code, row] : rows) {
    pass.ScaledSeen[static_cast<std::size_t>(code)] = 1.0f;
    ++k;
    for (int m = 1; m <= rc; ++m) pass.CategoryCounts(k, m) = row[static_cast<std::size_t>(m - 1)];
  }
}

void ExpectSameOrdering(const PassState& a, const PassState& b, const std::string& where) {
  const int cc = a.categoryCount;
  for (int x = 1; x <= cc; ++x) {
    for (int y = 1; y <= cc; ++y) ASSERT_EQ(a.ProfileCorrelation(x, y), b.ProfileCorrelation(x, y)) << where << " r(" << x << "," << y << ")";
  }
  EXPECT_EQ(a.ScaleOrder, b.ScaleOrder) << where;
  EXPECT_EQ(a.CorrelationSum, b.CorrelationSum) << where;
  EXPECT_EQ(a.BestEarlierCorrelation, b.BestEarlierCorrelation) << where;
  EXPECT_EQ(a.ChainScore, b.ChainScore) << where;
  EXPECT_EQ(a.StartRotation, b.StartRotation) << where;
  EXPECT_EQ(a.anchorPosition, b.anchorPosition) << where;
  EXPECT_EQ(a.firstAnchorPosition, b.firstAnchorPosition) << where;
  EXPECT_EQ(a.bestStart, b.bestStart) << where;
  EXPECT_EQ(a.categoryCountReal, b.categoryCountReal) << where;
}

TEST_P(OrderingCarryTest, CarriedStateIsTheFreshState) {
  const CarryCase& c = GetParam();
  std::mt19937 random(static_cast<unsigned>(c.categories * 131 + c.references * 17 + c.countLimit));
  std::uniform_int_distribution<int> count(0, c.countLimit);
  CountRows rows;
  // Codes with gaps, as three-digit codes are.
  std::vector<int> codes;
  for (int k = 0; static_cast<int>(codes.size()) < c.categories; ++k) {
    if (k % 7 != 3) codes.push_back(100 + k);
  }
  const int distinct = c.categories - c.duplicates - c.mirrored;
  for (int k = 0; k < distinct; ++k) {
    std::vector<float> row(static_cast<std::size_t>(c.references));
    for (float& x : row) x = static_cast<float>(count(random));
    row[static_cast<std::size_t>(k % c.references)] += 1.0f;  // never constant
    rows[codes[static_cast<std::size_t>(k)]] = row;
  }
  for (int k = distinct; k < c.categories; ++k) {
    std::vector<float> row = rows[codes[static_cast<std::size_t>(k - distinct)]];
    if (k - distinct >= c.duplicates) std::reverse(row.begin(), row.end());
    rows[codes[static_cast<std::size_t>(k)]] = row;
  }
  if (c.mergeIntoSum) {
    std::vector<float>& sum = rows[codes.back()];
    for (std::size_t m = 0; m < sum.size(); ++m) sum[m] = rows[codes[0]][m] + rows[codes[1]][m];
  }

  testing_support::StageFixture carriedRun;
  testing_support::StageFixture freshRun;
  PassState carried = PassForCategories(c.categories, c.references);
  PassState fresh = PassForCategories(c.categories, c.references);
  PassState scanned = PassForCategories(c.categories, c.references);
  int previous = 0;
  for (int cycle = 0; cycle < c.cycles && rows.size() >= 2; ++cycle) {
    const std::string where = std::string(c.label) + " cycle " + std::to_string(cycle);
    LoadCycle(carried, rows, c.references, previous);
    LoadCycle(fresh, rows, c.references, previous);
    fresh.orderingCarry = OrderingCarry{};
    const bool carriedOrdered = OrderCategories(carriedRun.run, carried);
    const bool freshOrdered = OrderCategories(freshRun.run, fresh);
    ASSERT_EQ(carriedOrdered, freshOrdered) << where;
    EXPECT_EQ(carriedRun.listing.bytes(), freshRun.listing.bytes()) << where;
    if (!carriedOrdered) {
      EXPECT_EQ(carriedRun.listing.bytes(), kConstantLine) << where;
      break;
    }
    ExpectSameOrdering(carried, fresh, where);
    EXPECT_TRUE(carried.orderingCarry == fresh.orderingCarry) << where;

    // The plain scans on the same correlations, cycle after cycle, agree.
    LoadCycle(scanned, rows, c.references, previous);
    const int cc = carried.categoryCount;
    for (int a = 1; a <= cc; ++a) {
      for (int b = a + 1; b <= cc; ++b) SetCorrelation(scanned, a, b, carried.ProfileCorrelation(a, b));
    }
    OrderFromCorrelations(scanned, ChainSearch::kScan);
    ExpectSameOrdering(carried, scanned, where + " (scanned)");

    // Merge: into another present code (its row grows), or away (into a
    // code no longer present); sometimes most of the table at once.
    previous = cc;
    int merges = c.mergesPerCycle > 0 ? c.mergesPerCycle : 1 + static_cast<int>(random() % 2);
    merges = std::min(merges, static_cast<int>(rows.size()) - 1);
    if (c.mergeIntoSum && cycle == 0) {
      for (std::size_t m = 0; m < rows[codes[1]].size(); ++m) rows[codes[1]][m] += rows[codes[0]][m];
      rows.erase(codes[0]);
      merges = 0;
    }
    for (int i = 0; i < merges; ++i) {
      auto merged = rows.begin();
      std::advance(merged, static_cast<long>(random() % rows.size()));
      const std::vector<float> moved = merged->second;
      rows.erase(merged);
      if (random() % 3 != 0) {
        auto kept = rows.begin();
        std::advance(kept, static_cast<long>(random() % rows.size()));
        for (std::size_t m = 0; m < moved.size(); ++m) kept->second[m] += moved[m];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, OrderingCarryTest,
    ::testing::Values(CarryCase{"scanned_sizes_20", 20, 9, 6, 2, 1, 0, 12},
                      // Down across the ranking's start at 24.
                      CarryCase{"across_the_ranking_start_28", 28, 12, 4, 2, 2, 1, 10},
                      CarryCase{"ranked_60", 60, 30, 3, 4, 3, 0, 14},
                      CarryCase{"small_counts_many_ties_45", 45, 6, 1, 5, 3, 0, 14},
                      // More than half changed: everything computed afresh.
                      CarryCase{"most_merged_at_once_50", 50, 20, 5, 0, 0, 26, 2},
                      CarryCase{"wide_150", 150, 40, 3, 6, 4, 0, 6},
                      CarryCase{"merge_makes_ties_40", 40, 12, 30, 0, 0, 1, 3, true}));

// A merge can leave a row constant; a carried cycle stops at it as a fresh
// one does, with the same correlations of row 1 written before it.
TEST(OrderingCarryTest, MergeLeavingAConstantRowStops) {
  CountRows rows;
  for (int k = 0; k < 30; ++k) {
    std::vector<float> row(8);
    for (int m = 0; m < 8; ++m) row[static_cast<std::size_t>(m)] = static_cast<float>((k * 7 + m * m * 3 + k * m) % 11);
    rows[200 + k] = row;
  }
  rows[205] = {1, 2, 3, 4, 5, 6, 7, 8};
  rows[206] = {8, 7, 6, 5, 4, 3, 2, 1};
  testing_support::StageFixture carriedRun;
  testing_support::StageFixture freshRun;
  PassState carried = PassForCategories(30, 8);
  PassState fresh = PassForCategories(30, 8);
  LoadCycle(carried, rows, 8, 0);
  LoadCycle(fresh, rows, 8, 0);
  ASSERT_TRUE(OrderCategories(carriedRun.run, carried));
  ASSERT_TRUE(OrderCategories(freshRun.run, fresh));
  for (std::size_t m = 0; m < 8; ++m) rows[205][m] += rows[206][m];  // 9 everywhere
  rows.erase(206);
  LoadCycle(carried, rows, 8, 30);
  LoadCycle(fresh, rows, 8, 30);
  fresh.orderingCarry = OrderingCarry{};
  EXPECT_FALSE(OrderCategories(carriedRun.run, carried));
  EXPECT_FALSE(OrderCategories(freshRun.run, fresh));
  EXPECT_EQ(carriedRun.listing.bytes(), kConstantLine);
  EXPECT_EQ(freshRun.listing.bytes(), kConstantLine);
  for (int b = 2; b <= 29; ++b) EXPECT_EQ(carried.ProfileCorrelation(1, b), fresh.ProfileCorrelation(1, b)) << b;
}

}  // namespace
}  // namespace workbench
