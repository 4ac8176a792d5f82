/*
 * Checks how the codes of a retained pair become values on its three scales, and how the new
 * variables are named. Each scale test takes a fresh fixture model and may rewrite pass records
 * through PassOf; such edits must come before ComposeScales, whose rows CodeOf then finds by code.
 * The naming tests cover the plain scheme first, then its fallbacks when names clash.
 */
#include "report/scales.h"

#include <gtest/gtest.h>

#include <string>

#include "report/results/codebook.h"
#include "report/results/results_reader.h"
#include "report/test_support.h"

namespace report {
namespace {

// Pass numbers run from 1, the array from 0. The reference lets a test edit the model in place,
// and pair 0 is the one the fixture retains.
PassRecord& PassOf(ReportModel& model, int pass) {
  return model.results.pairs[0].passes[static_cast<std::size_t>(pass - 1)];
}

// The result points into `scales`, so the caller must keep that alive. A missing code fails the
// test but still returns the first row, which needs `codes` not to be empty.
const ScaleCode& CodeOf(const VariableScales& scales, int code) {
  for (const ScaleCode& row : scales.codes) {
    if (row.code == code) return row;
  }
  ADD_FAILURE() << "no code " << code;
  return scales.codes.front();
}

using Values = std::array<std::optional<int>, kScaleCount>;

TEST(Scales, EachVariableTakesItsOwnPassesAndOnlyRetainedPairsCount) {
  ReportModel model = testing::FixtureModel(false);
  std::vector<PairScales> pairs = ComposeScales(model);
  ASSERT_EQ(pairs.size(), 1u);  // the second pair was dropped
  EXPECT_EQ(pairs[0].j.name, "B");
  EXPECT_EQ(pairs[0].j.passes, (std::array<int, 3>{1, 3, 5}));
  EXPECT_EQ(pairs[0].i.passes, (std::array<int, 3>{2, 4, 6}));
  // B: pass 1 and 3 give 1 -> 0, 2 and 9 -> 1, 3 and 4 -> 2.
  EXPECT_EQ(CodeOf(pairs[0].j, 9).values, (Values{1, 1, 1}));
  EXPECT_EQ(CodeOf(pairs[0].j, 4).values, (Values{2, 2, 2}));
  // A: pass 2 and 4 give 4 and 9 -> 0, 3 -> 1, 1 and 2 -> 2.
  EXPECT_EQ(CodeOf(pairs[0].i, 1).values, (Values{2, 2, 2}));
  EXPECT_EQ(pairs[0].i.CodesWithValue(0, 0), (std::vector<int>{4, 9}));
}

TEST(Scales, TheThirdScaleLooksUpTheSecondScalesValue) {
  ReportModel model = testing::FixtureModel(false);
  // Pass 5 turns B's second scale round: 0 -> 2, 2 -> 0.
  PassOf(model, 5).scale[0].value = 2;
  PassOf(model, 5).scale[2].value = 0;
  // And pass 3 differs from pass 1 for code 3.
  PassOf(model, 3).scale[2].codes = {4};
  PassOf(model, 3).scale[1].codes = {2, 9, 3};
  VariableScales b = ComposeScales(model)[0].j;
  // Code 3 keeps 2 from pass 1, gets 1 from the changed pass 3, and pass 5 leaves 1 as it is. Code
  // 4 goes 2, 2, then 0.
  EXPECT_EQ(CodeOf(b, 1).values, (Values{0, 0, 2}));
  EXPECT_EQ(CodeOf(b, 3).values, (Values{2, 1, 1}));
  EXPECT_EQ(CodeOf(b, 4).values, (Values{2, 2, 0}));
}

TEST(Scales, ACodeListedTwiceTakesItsLaterLine) {
  ReportModel model = testing::FixtureModel(false);
  // Code 1 still stands in the first line (value 0) as well, so 2 shows that the later line wins.
  PassOf(model, 1).scale[2].codes = {3, 4, 1};
  EXPECT_EQ(CodeOf(ComposeScales(model)[0].j, 1).values[0], 2);
}

TEST(Scales, ACaseElseCodeHasNoValueButTheCheckUsedTheTables) {
  ReportModel model = testing::FixtureModel(false);
  PassOf(model, 3).scale[1].codes = {2};
  // Code 9 is now in no line of pass 3, and its table value is recorded as 2. With no second value
  // there is nothing to look up in pass 5, hence the third scale's flag.
  PassOf(model, 3).caseElse = {{9, 2.0f}};
  const std::vector<PairScales> pairs = ComposeScales(model);
  const ScaleCode& nine = CodeOf(pairs[0].j, 9);
  EXPECT_EQ(nine.values, (Values{1, std::nullopt, std::nullopt}));
  EXPECT_EQ(nine.checkValues[0], 1.0f);
  EXPECT_EQ(nine.checkValues[1], 2.0f);
  // The check's third scale looks up the table's value 2 in pass 5.
  EXPECT_EQ(nine.checkValues[2], 2.0f);
  EXPECT_EQ(nine.caseElse, (std::array<bool, 3>{false, true, true}));
}

TEST(Scales, CodebookCodesOutsideThePairsCasesAreListedWithoutValues) {
  ReportModel model = testing::FixtureModel(true);
  const std::vector<PairScales> pairs = ComposeScales(model);
  const ScaleCode& five = CodeOf(pairs[0].j, 5);
  EXPECT_FALSE(five.inPairCases);
  EXPECT_EQ(five.values, (Values{}));
  EXPECT_TRUE(CodeOf(pairs[0].j, 1).inPairCases);
}

TEST(NewVariableNames, AreShortValidAndUnique) {
  // In the second case "m12_" and "_1" leave 26 of 32 characters, so "Leben" loses its last
  // letter. In the third, each two-byte UTF-8 letter gives two underscores.
  struct Case {
    int pair;
    std::string name;
    int scale;
    std::string expected;
  } cases[] = {
      {1, "q07", 1, "m1_q07_2"},
      {12, "Zufriedenheit mit dem Leben", 0, "m12_Zufriedenheit_mit_dem_Lebe_1"},
      {3, "gr\xc3\xb6\xc3\x9f" "e.x", 2, "m3_gr____e_x_3"},
      {2, "", 0, "m2_v_1"},
  };
  for (const Case& c : cases) {
    std::string name = NewVariableName(c.pair, c.name, c.scale);
    EXPECT_EQ(name, c.expected);
    EXPECT_LE(name.size(), kMaxNewNameLength);
  }
}

TEST(NewVariableNames, AvoidTheDatasNamesIgnoringCase) {
  ReportModel model = testing::FixtureModel(true);
  // The original file already has a variable the scheme would make.
  model.codebook->variables.push_back({"X", "M1_Q1_2", "", "skipped", "", {}});
  // So has a variable that was not imported and has no case-file name.
  model.codebook->unnamedOriginalNames.push_back("m1_V2_2");
  // The other variable's name, once cleaned, equals that name's too.
  model.codebook->variables[1].originalName = "q1";
  PairScales pair = ComposeScales(model)[0];
  // The i names are settled first. Only the second clashes, with M1_Q1_2, and falls back to list
  // index 1.
  EXPECT_EQ(pair.i.newNames, (std::array<std::string, 3>{"m1_q1_1", "m1_v1_2", "m1_q1_3"}));
  // With "q1" as its name too, j finds all three names taken and uses index 2. For the second
  // scale m1_V2_2 blocks that as well, so another "m" goes in front.
  EXPECT_EQ(pair.j.newNames, (std::array<std::string, 3>{"m1_v2_1", "mm1_v2_2", "m1_v2_3"}));
}

}  // namespace
}  // namespace report
