#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testing/stage_fixture.h"
#include "text/run_time_error.h"
#include "workbench/stages.h"

namespace workbench {
namespace {

using Entry = std::pair<int, int>;  // merged code, kept code

// The state the ordering leaves for the rules: categories with the given
// codes in PresentCode, a chain, correlations and the anchors.
class RulesTest : public ::testing::Test {
 protected:
  void Init(int passIndex, const std::vector<float>& codes, const std::vector<float>& order) {
    run().passIndex = passIndex;
    run().answers.variables.resize(3);
    run().scaledVar = 2;
    run().referenceVar = 1;
    // No code of these tests is special unless a test says so.
    run().answers.variables[2].topCode = 99.0f;
    run().answers.variables[2].specialCode = "98";
    const int cc = static_cast<int>(codes.size());
    const std::size_t n = static_cast<std::size_t>(cc) + 1;
    for (int k = 1; k <= cc; ++k) {
      run().carried.Write(CarriedTable::kPresentCode, passIndex, k, codes[static_cast<std::size_t>(k - 1)]);
    }
    pass.categoryCount = cc;
    pass.categoryCountReal = static_cast<float>(cc);
    pass.ProfileCorrelation = Table2<float>(cc + 1, cc + 1);
    pass.ScaleOrder.assign(n, 0.0f);
    for (std::size_t p = 0; p < order.size(); ++p) pass.ScaleOrder[p + 1] = order[p];
    pass.BestEarlierCorrelation.assign(n, 0.0f);
    pass.CorrelationSum.assign(n, 0.5f);
    pass.mergedCode.assign(n, 0);
    pass.keptCode.assign(n, 0);
    pass.anchorPosition = 1.0f;
    pass.firstAnchorPosition = 1.0f;
  }

  void SpecialRule(float topCode, const std::string& specialCode) {
    run().answers.variables[2].topCode = topCode;
    run().answers.variables[2].specialCode = specialCode;
  }

  void Correlate(int a, int b, float r) {
    pass.ProfileCorrelation(a, b) = r;
    pass.ProfileCorrelation(b, a) = r;
  }

  std::vector<Entry> Log() const {
    std::vector<Entry> entries;
    for (int i = 1; i <= pass.combinationCount; ++i) {
      entries.emplace_back(pass.mergedCode[static_cast<std::size_t>(i)],
                           pass.keptCode[static_cast<std::size_t>(i)]);
    }
    return entries;
  }

  // What a cycle that recorded entries leaves for the next ordering.
  void ExpectOrderingCleared() const {
    const int cc = pass.categoryCount;
    for (int k = 1; k <= cc; ++k) {
      const auto i = static_cast<std::size_t>(k);
      EXPECT_EQ(pass.ScaleOrder[i], 0.0f) << k;
      EXPECT_EQ(pass.BestEarlierCorrelation[i], 0.0f) << k;
      EXPECT_EQ(pass.CorrelationSum[i], 0.0f) << k;
      for (int j = 1; j <= cc; ++j) EXPECT_EQ(pass.ProfileCorrelation(k, j), 0.0f) << k << "," << j;
    }
  }

  RunState& run() { return f.run; }

  testing_support::StageFixture f;
  PassState pass;
};

// topCode 8 and special code 9 with codes 1, 2, 3, 9, 12; the chain puts 12
// first and 9 third. Both go into the anchor in chain order unless one of
// them is the anchor. A perfect tie in the chain is left for a later cycle.
struct SpecialCase {
  float anchorPosition;
  std::vector<Entry> log;
};
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << "anchor at " << c.anchorPosition; }

class SpecialCodeTest : public RulesTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialCodeTest, CombineIntoTheAnchor) {
  Init(1, {1, 2, 3, 9, 12}, {5, 1, 4, 2, 3});
  SpecialRule(8.0f, "9");
  pass.anchorPosition = GetParam().anchorPosition;
  Correlate(2, 3, 1.0f);  // neighbours at positions 4 and 5
  EXPECT_TRUE(FindCombinations(run(), pass));
  EXPECT_EQ(Log(), GetParam().log);
  EXPECT_EQ(pass.tieCount, 0);
  EXPECT_EQ(pass.breakCount, 0.0f);
  ExpectOrderingCleared();
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, SpecialCodeTest,
    ::testing::Values(SpecialCase{2.0f, {{12, 2}, {9, 2}}},   // anchor code 2
                      SpecialCase{4.0f, {{12, 9}}},           // the anchor is 9
                      SpecialCase{5.0f, {{9, 12}}}));         // the anchor is 12

TEST_F(RulesTest, EmptySpecialCodeMakesCodeZeroSpecial) {
  Init(2, {0, 1, 2}, {2, 3, 1});
  SpecialRule(8.0f, "");
  pass.anchorPosition = 2.0f;
  EXPECT_TRUE(FindCombinations(run(), pass));
  EXPECT_EQ(Log(), (std::vector<Entry>{{0, 1}}));
}

// With topCode 0 every code above 0 is special, and the special code text is
// only read for codes not above topCode: an unreadable text does no harm
// until code 0 is met.
TEST_F(RulesTest, SpecialCodeIsReadOnlyForCodesNotAboveTopCode) {
  Init(4, {1, 2, 3}, {3, 1, 2});
  SpecialRule(0.0f, "99999999999");
  pass.anchorPosition = 2.0f;
  EXPECT_TRUE(FindCombinations(run(), pass));
  EXPECT_EQ(Log(), (std::vector<Entry>{{3, 2}, {1, 2}}));

  PassState fresh;
  pass = fresh;
  Init(4, {0, 1, 2}, {1, 2, 3});
  SpecialRule(0.0f, "99999999999");
  try {
    FindCombinations(run(), pass);
    ADD_FAILURE() << "no overflow";
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, text::kErrOverflow);
  }
}

// Only correlations above the float 0.99999988 (bits 3F7FFFFE) are ties.
struct TieCase {
  std::uint32_t bits;
  bool tie;
};
void PrintTo(const TieCase& c, std::ostream* os) { *os << "bits " << std::hex << c.bits; }

class TieThresholdTest : public RulesTest, public ::testing::WithParamInterface<TieCase> {};

TEST_P(TieThresholdTest, OnlyTheTopTwoFloatsAreTies) {
  Init(3, {4, 6}, {2, 1});
  Correlate(1, 2, std::bit_cast<float>(GetParam().bits));
  EXPECT_EQ(FindCombinations(run(), pass), GetParam().tie);
  if (GetParam().tie) {
    EXPECT_EQ(Log(), (std::vector<Entry>{{4, 6}}));
    EXPECT_EQ(pass.tieCount, 1);
  } else {
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(pass.tieCount, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Bits, TieThresholdTest,
                         ::testing::Values(TieCase{0x3F7FFFFDu, false},   // 0.99999982
                                           TieCase{0x3F7FFFFEu, false},   // 0.99999988
                                           TieCase{0x3F7FFFFFu, true},    // 0.99999994
                                           TieCase{0x3F800000u, true}));  // 1

// A run of ties, walked from the end of the chain, becomes a chain of entries
// that carries the whole run into its first category. Correlations between
// categories that are not neighbours in the chain do not count.
TEST_F(RulesTest, RunOfTiesBecomesAChainOfEntries) {
  Init(1, {11, 12, 13, 14, 15}, {5, 4, 3, 2, 1});  // codes along the chain: 15 14 13 12 11
  Correlate(4, 3, 1.0f);   // positions 2 and 3
  Correlate(3, 2, 1.0f);   // positions 3 and 4
  Correlate(5, 1, 1.0f);   // positions 1 and 5
  Correlate(2, 1, 0.5f);   // positions 4 and 5
  EXPECT_TRUE(FindCombinations(run(), pass));
  EXPECT_EQ(Log(), (std::vector<Entry>{{12, 13}, {13, 14}}));
  EXPECT_EQ(pass.tieCount, 2);
  ExpectOrderingCleared();
}

// The chain c1, c2, c3 with (c1,c2) = 0.9, (c1,c3) = 0.7, (c2,c3) = 0.5: at
// position 3 the neighbour correlation is below the best earlier one, so c3
// goes into the code at the first anchor's position, but only in passes 1
// and 2 and with more than 3 categories.
struct BreakCase {
  int passIndex;
  int categories;
  bool recorded;
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << "pass " << c.passIndex << " with " << c.categories << " categories"; }

class ChainBreakTest : public RulesTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(ChainBreakTest, ChainBreakGoesToTheFirstAnchor) {
  const BreakCase& c = GetParam();
  std::vector<float> codes = {21, 22, 23, 24};
  std::vector<float> order = {1, 2, 3, 4};
  codes.resize(static_cast<std::size_t>(c.categories));
  order.resize(static_cast<std::size_t>(c.categories));
  Init(c.passIndex, codes, order);
  Correlate(1, 2, 0.9f);
  Correlate(1, 3, 0.7f);
  Correlate(2, 3, 0.5f);
  pass.BestEarlierCorrelation[3] = 0.7f;
  if (c.categories > 3) {
    Correlate(1, 4, 0.1f);
    Correlate(2, 4, 0.2f);
    Correlate(3, 4, 0.8f);
    pass.BestEarlierCorrelation[4] = 0.8f;
  }
  pass.anchorPosition = 1.0f;
  pass.firstAnchorPosition = 2.0f;
  EXPECT_EQ(FindCombinations(run(), pass), c.recorded);
  if (c.recorded) {
    EXPECT_EQ(Log(), (std::vector<Entry>{{23, 22}}));
    EXPECT_EQ(pass.breakCount, 1.0f);
    ExpectOrderingCleared();
  } else {
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(pass.breakCount, 0.0f);
    // Nothing to combine: the order stays for the report.
    EXPECT_EQ(pass.ScaleOrder[3], 3.0f);
    EXPECT_EQ(pass.ProfileCorrelation(1, 2), 0.9f);
    EXPECT_EQ(pass.BestEarlierCorrelation[3], 0.7f);
  }
  EXPECT_EQ(pass.tieCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Passes, ChainBreakTest,
                         ::testing::Values(BreakCase{1, 4, true}, BreakCase{2, 4, true},
                                           BreakCase{3, 4, false}, BreakCase{4, 4, false},
                                           BreakCase{5, 4, false}, BreakCase{6, 4, false},
                                           BreakCase{1, 3, false}, BreakCase{2, 3, false}));

TEST_F(RulesTest, OneChainBreakPerCycle) {
  Init(1, {21, 22, 23, 24, 25}, {1, 2, 3, 4, 5});
  Correlate(1, 2, 0.9f);
  Correlate(2, 3, 0.5f);
  Correlate(3, 4, 0.1f);
  Correlate(4, 5, 0.8f);
  pass.BestEarlierCorrelation[3] = 0.7f;
  pass.BestEarlierCorrelation[4] = 0.6f;
  pass.BestEarlierCorrelation[5] = 0.8f;
  pass.firstAnchorPosition = 1.0f;
  EXPECT_TRUE(FindCombinations(run(), pass));
  EXPECT_EQ(Log(), (std::vector<Entry>{{23, 21}}));
  EXPECT_EQ(pass.breakCount, 1.0f);
}

// The kept code of a chain break is whatever now stands at the first
// anchor's position of the rewritten row: a code left beyond the current
// count, a zeroed position, or the broken category itself.
struct StaleCase {
  float firstAnchorPosition;
  Entry entry;
};
void PrintTo(const StaleCase& c, std::ostream* os) { *os << "first anchor at " << c.firstAnchorPosition; }

class StaleAnchorTest : public RulesTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleAnchorTest, KeptCodeIsReadFromThePosition) {
  const StaleCase& c = GetParam();
  Init(2, {21, 22, 23, 24}, {4, 2, 3, 1});  // codes along the chain: 24 22 23 21
  run().carried.Write(CarriedTable::kPresentCode, 2, 5, 44.0f);
  run().carried.Write(CarriedTable::kPresentCode, 2, 6, 0.0f);
  Correlate(4, 2, 0.9f);
  Correlate(2, 3, 0.5f);
  Correlate(3, 1, 0.6f);
  pass.BestEarlierCorrelation[3] = 0.7f;
  pass.BestEarlierCorrelation[4] = 0.6f;
  pass.firstAnchorPosition = c.firstAnchorPosition;
  EXPECT_TRUE(FindCombinations(run(), pass));
  EXPECT_EQ(Log(), (std::vector<Entry>{c.entry}));
}

INSTANTIATE_TEST_SUITE_P(Positions, StaleAnchorTest,
                         ::testing::Values(StaleCase{5.0f, {23, 44}},  // left beyond the count
                                           StaleCase{6.0f, {23, 0}},   // zeroed
                                           StaleCase{3.0f, {23, 23}}));  // the broken category

TEST_F(RulesTest, LastTwoPassesCombineNothing) {
  for (int passIndex : {5, 6}) {
    PassState fresh;
    pass = fresh;
    Init(passIndex, {1, 9, 12}, {1, 2, 3});
    SpecialRule(8.0f, "9");
    Correlate(1, 2, 1.0f);
    EXPECT_FALSE(FindCombinations(run(), pass)) << passIndex;
    EXPECT_EQ(pass.combinationCount, 0) << passIndex;
    EXPECT_EQ(pass.ScaleOrder[2], 2.0f) << passIndex;
  }
}

// The log holds as many entries as the first cycle had categories; should
// the rules ever exceed that, it grows and keeps its earlier entries.
TEST_F(RulesTest, FullLogGrows) {
  Init(1, {1, 9, 12}, {1, 2, 3});
  SpecialRule(8.0f, "9");
  pass.mergedCode.assign(2, 0);
  pass.keptCode.assign(2, 0);
  pass.combinationCount = 1;
  pass.mergedCode[1] = 30;
  pass.keptCode[1] = 31;
  EXPECT_TRUE(FindCombinations(run(), pass));
  EXPECT_EQ(Log(), (std::vector<Entry>{{30, 31}, {9, 1}, {12, 1}}));
}

}  // namespace
}  // namespace workbench
