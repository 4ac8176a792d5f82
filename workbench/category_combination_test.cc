#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testing/pass_builder.h"
#include "testing/stage_fixture.h"
#include "workbench/stages.h"

namespace workbench {
namespace {

using testing_support::Row;
using Entry = std::pair<int, int>;            // merged code, kept code

// A pass over two-digit variables whose cross table holds `rows`, counted
// over the reference codes `refs`, with a log sized for the rows.
PassState PassWithLog(const std::vector<int>& refs, const std::vector<Row>& rows) {
  PassState pass = testing_support::PassWithRows(refs, rows);
  const int cc = static_cast<int>(rows.size());
  const int rc = static_cast<int>(refs.size());
  pass.categoryCount = cc;
  pass.referenceCategoryCount = rc;
  pass.CategoryCounts = Table2<float>(cc + 1, rc + 1);
  pass.mergedCode.assign(static_cast<std::size_t>(cc) + 1, 0);
  pass.keptCode.assign(static_cast<std::size_t>(cc) + 1, 0);
  pass.tablesCreated = true;
  return pass;
}

void Append(PassState& pass, int merged, int kept) {
  ++pass.combinationCount;
  pass.mergedCode[static_cast<std::size_t>(pass.combinationCount)] = merged;
  pass.keptCode[static_cast<std::size_t>(pass.combinationCount)] = kept;
}

std::vector<int> RowOf(const PassState& pass, int code, const std::vector<int>& refs) {
  std::vector<int> row;
  for (int x : refs) row.push_back(pass.CrossCounts(code, x));
  return row;
}

std::vector<Entry> Log(const PassState& pass) {
  std::vector<Entry> entries;
  for (int i = 1; i <= pass.combinationCount; ++i) {
    entries.emplace_back(pass.mergedCode[static_cast<std::size_t>(i)],
                         pass.keptCode[static_cast<std::size_t>(i)]);
  }
  return entries;
}

const std::vector<int> kRefs = {1, 2};

// 15 into 14 in the first cycle, 14 into 13 in the second: applying the whole
// log in order carries the counts of 14 and 15 into 13. Each application
// writes an empty line, empties the merged codes and zeroes the PresentCode
// position numbered by the cycle in which the code was combined.
TEST(CategoryCombinationTest, ChainOfEntriesAcrossCycles) {
  testing_support::StageFixture f;
  RunState& run = f.run;
  run.passIndex = 2;
  for (int k = 1; k <= 5; ++k) run.carried.Write(CarriedTable::kPresentCode, 2, k, 60.0f + static_cast<float>(k));
  run.carried.Write(CarriedTable::kPresentCode, 1, 1, 71.0f);
  PassState pass = PassWithLog(kRefs, {{13, {1, 2}}, {14, {3, 4}}, {15, {5, 6}}, {20, {7, 8}}});
  for (int c : {13, 14, 15, 20}) pass.CyclesPresent[static_cast<std::size_t>(c)] = 1.0f;
  pass.CategoryCounts.Fill(9.0f);

  Append(pass, 15, 14);
  ApplyCombinations(run, pass, Relisting::kBeforeNextCycle);

  EXPECT_EQ(RowOf(pass, 14, kRefs), (std::vector<int>{8, 10}));
  EXPECT_EQ(RowOf(pass, 15, kRefs), (std::vector<int>{0, 0}));
  EXPECT_EQ(RowOf(pass, 13, kRefs), (std::vector<int>{1, 2}));
  EXPECT_EQ(RowOf(pass, 20, kRefs), (std::vector<int>{7, 8}));
  EXPECT_EQ(pass.ScaledSeen[15], 0.0f);
  EXPECT_EQ(pass.ScaledSeen[14], 1.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 2, 1), 0.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 2, 2), 62.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 1, 1), 71.0f);
  for (int k = 1; k <= 4; ++k) {
    for (int m = 1; m <= 2; ++m) EXPECT_EQ(pass.CategoryCounts(k, m), 0.0f) << k << "," << m;
  }
  EXPECT_EQ(f.listing.bytes(), "\r\n");
  // The next PrepareTables counts from zero.
  EXPECT_EQ(pass.categoryCount, 0);
  EXPECT_EQ(pass.referenceCategoryCount, 0);

  // The second cycle, as PrepareTables would have left it.
  pass.categoryCount = 3;
  pass.referenceCategoryCount = 2;
  for (int c : {13, 14, 20}) pass.CyclesPresent[static_cast<std::size_t>(c)] = 2.0f;
  run.carried.Write(CarriedTable::kPresentCode, 2, 1, 13.0f);
  run.carried.Write(CarriedTable::kPresentCode, 2, 2, 14.0f);
  run.carried.Write(CarriedTable::kPresentCode, 2, 3, 20.0f);
  Append(pass, 14, 13);
  ApplyCombinations(run, pass, Relisting::kBeforeNextCycle);

  EXPECT_EQ(RowOf(pass, 13, kRefs), (std::vector<int>{9, 12}));
  EXPECT_EQ(RowOf(pass, 14, kRefs), (std::vector<int>{0, 0}));
  EXPECT_EQ(RowOf(pass, 15, kRefs), (std::vector<int>{0, 0}));
  EXPECT_EQ(RowOf(pass, 20, kRefs), (std::vector<int>{7, 8}));
  EXPECT_EQ(pass.ScaledSeen[14], 0.0f);
  EXPECT_EQ(pass.ScaledSeen[13], 1.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 2, 1), 0.0f);  // 15, combined in cycle 1
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 2, 2), 0.0f);  // 14, combined in cycle 2
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 2, 3), 20.0f);
  EXPECT_EQ(f.listing.bytes(), "\r\n\r\n");
}

// A code combined away can receive counts again, as the kept code of a later
// entry once it is no longer present; the next application then moves them
// on along its own older entry, as every application runs the whole log.
TEST(CategoryCombinationTest, CountsReceivedByAnEmptiedCodeMoveOn) {
  testing_support::StageFixture f;
  f.run.passIndex = 1;
  PassState pass = PassWithLog(kRefs, {{12, {1, 2}}, {14, {3, 4}}, {15, {5, 6}}});
  for (int c : {12, 14, 15}) pass.CyclesPresent[static_cast<std::size_t>(c)] = 1.0f;
  Append(pass, 15, 14);
  ApplyCombinations(f.run, pass, Relisting::kBeforeNextCycle);
  Append(pass, 12, 15);
  ApplyCombinations(f.run, pass, Relisting::kBeforeNextCycle);
  EXPECT_EQ(RowOf(pass, 15, kRefs), (std::vector<int>{1, 2}));
  EXPECT_EQ(RowOf(pass, 14, kRefs), (std::vector<int>{8, 10}));
  ApplyCombinations(f.run, pass, Relisting::kBeforeNextCycle);
  EXPECT_EQ(RowOf(pass, 14, kRefs), (std::vector<int>{9, 12}));
  EXPECT_EQ(RowOf(pass, 15, kRefs), (std::vector<int>{0, 0}));
  EXPECT_EQ(RowOf(pass, 12, kRefs), (std::vector<int>{0, 0}));
}

// An entry that names one code twice doubles its counts and then clears
// them: the category leaves the table with all its cases. A kept code that
// is not present receives the counts but stays out of the table.
TEST(CategoryCombinationTest, SelfEntryAndAbsentKeptCode) {
  testing_support::StageFixture f;
  f.run.passIndex = 1;
  PassState pass = PassWithLog(kRefs, {{5, {2, 3}}, {6, {4, 1}}, {7, {1, 1}}});
  for (int c : {5, 6, 7}) pass.CyclesPresent[static_cast<std::size_t>(c)] = 1.0f;
  Append(pass, 5, 5);
  Append(pass, 6, 44);
  ApplyCombinations(f.run, pass, Relisting::kBeforeNextCycle);
  EXPECT_EQ(RowOf(pass, 5, kRefs), (std::vector<int>{0, 0}));
  EXPECT_EQ(RowOf(pass, 6, kRefs), (std::vector<int>{0, 0}));
  EXPECT_EQ(RowOf(pass, 44, kRefs), (std::vector<int>{4, 1}));
  EXPECT_EQ(RowOf(pass, 7, kRefs), (std::vector<int>{1, 1}));
  EXPECT_EQ(pass.ScaledSeen[5], 0.0f);
  EXPECT_EQ(pass.ScaledSeen[6], 0.0f);
  EXPECT_EQ(pass.ScaledSeen[44], 0.0f);
  EXPECT_EQ(pass.ScaledSeen[7], 1.0f);
}

// The final relisting writes every entry as the merged code, "zu" and the
// kept code, numbers in print form, then ends the line; it leaves the
// counters for the structure test. Between cycles the line stays empty and
// the counters are reset.
struct LineCase {
  std::vector<Entry> log;
  Relisting relisting;
  std::string line;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << (c.relisting == Relisting::kFinal ? "final " : "between cycles ")
      << ::testing::PrintToString(c.log);
}

class CombinationLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CombinationLineTest, WritesTheLog) {
  const LineCase& c = GetParam();
  testing_support::StageFixture f;
  f.run.passIndex = 1;
  PassState pass = PassWithLog(kRefs, {{3, {1, 1}}, {12, {2, 0}}, {15, {0, 2}}});
  for (const Entry& e : c.log) Append(pass, e.first, e.second);
  ApplyCombinations(f.run, pass, c.relisting);
  EXPECT_EQ(f.listing.bytes(), c.line);
  const bool kept = c.relisting == Relisting::kFinal;
  EXPECT_EQ(pass.categoryCount, kept ? 3 : 0);
  EXPECT_EQ(pass.referenceCategoryCount, kept ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, CombinationLineTest,
    ::testing::Values(LineCase{{{12, 3}, {15, 3}}, Relisting::kFinal, " 12 zu 3  15 zu 3 \r\n"},
                      LineCase{{}, Relisting::kFinal, "\r\n"},
                      LineCase{{{3, 3}}, Relisting::kFinal, " 3 zu 3 \r\n"},
                      LineCase{{{12, 3}, {15, 3}}, Relisting::kBeforeNextCycle, "\r\n"}));

// Every application runs the whole log again. When a later entry has put
// counts into a code that an earlier entry merges (a chain break kept by a
// code already combined away), the next application moves them on.
TEST(CategoryCombinationTest, RelistingMovesCountsAgain) {
  testing_support::StageFixture f;
  f.run.passIndex = 1;
  PassState pass = PassWithLog(kRefs, {{13, {1, 2}}, {14, {3, 4}}, {15, {5, 6}}});
  for (int c : {13, 14, 15}) pass.CyclesPresent[static_cast<std::size_t>(c)] = 1.0f;
  Append(pass, 15, 14);
  ApplyCombinations(f.run, pass, Relisting::kBeforeNextCycle);
  Append(pass, 13, 15);
  ApplyCombinations(f.run, pass, Relisting::kBeforeNextCycle);
  EXPECT_EQ(RowOf(pass, 15, kRefs), (std::vector<int>{1, 2}));
  EXPECT_EQ(RowOf(pass, 14, kRefs), (std::vector<int>{8, 10}));

  ApplyCombinations(f.run, pass, Relisting::kFinal);
  EXPECT_EQ(RowOf(pass, 14, kRefs), (std::vector<int>{9, 12}));
  EXPECT_EQ(RowOf(pass, 15, kRefs), (std::vector<int>{0, 0}));
  EXPECT_EQ(RowOf(pass, 13, kRefs), (std::vector<int>{0, 0}));
  EXPECT_EQ(f.listing.bytes(), "\r\n\r\n 15 zu 14  13 zu 15 \r\n");
}

// The cycles of a pass, chained as the pass runs them, on pass 1 with
// topCode 8 and special code 9 over four reference codes:
//   cycle 1, codes 1 2 3 4 5 9: code 5 has the largest correlation sum and
//     is the anchor (position 5, kept as the first anchor); 9 goes into 5.
//   cycle 2, codes 1 2 3 4 5: 5 now counts 11 7 11 11, which correlates
//     exactly 1 with 1 (7 4 7 7); the chain 3 4 1 5 2 has them as neighbours,
//     so 5 goes into 1.
//   cycle 3, codes 1 2 3 4: the chain 3 4 1 2 breaks at its end, where 2
//     correlates 0 with its neighbour 1 but 0.18 with 4. Position 5 of the
//     row, the first anchor's, still holds 5 from the cycle before, so 2
//     goes into 5, a code no longer present.
//   cycle 4, codes 1 3 4: three categories, no special code, no tie: the
//     chain is 1 4 3 and the cycles end.
TEST(CategoryCombinationTest, CyclesRunUntilNothingIsLeftToCombine) {
  testing_support::StageFixture f;
  RunState& run = f.run;
  run.passIndex = 1;
  run.answers.sampleSize = 89.0f;
  run.answers.variables.resize(3);
  run.referenceVar = 1;
  run.scaledVar = 2;
  run.answers.variables[2].topCode = 8.0f;
  run.answers.variables[2].specialCode = "9";
  const std::vector<int> refs = {1, 2, 3, 4};
  PassState pass;
  pass.scaledCodeMax = 99;
  pass.referenceCodeMax = 99;
  pass.CrossCounts = Table2<std::int32_t>(100, 100);
  pass.ScaledSeen.assign(100, 0.0f);
  pass.ReferenceSeen.assign(100, 0);
  pass.CyclesPresent.assign(100, 0.0f);
  for (int x : refs) pass.ReferenceSeen[static_cast<std::size_t>(x)] = 1;
  const std::vector<Row> rows = {{1, {7, 4, 7, 7}}, {2, {8, 6, 7, 3}}, {3, {3, 7, 7, 8}},
                                 {4, {2, 2, 9, 3}}, {5, {6, 1, 8, 5}}, {9, {5, 6, 3, 6}}};
  for (const auto& [code, counts] : rows) {
    pass.ScaledSeen[static_cast<std::size_t>(code)] = 1.0f;
    for (std::size_t i = 0; i < counts.size(); ++i) pass.CrossCounts(code, refs[i]) = counts[i];
  }

  int cycles = 0;
  for (;;) {
    ASSERT_LT(cycles, 6) << "the cycles do not end";
    PrepareTables(run, pass);
    ASSERT_TRUE(OrderCategories(run, pass));
    ++cycles;
    if (!FindCombinations(run, pass)) break;
    ApplyCombinations(run, pass, Relisting::kBeforeNextCycle);
  }

  EXPECT_EQ(cycles, 4);
  EXPECT_EQ(Log(pass), (std::vector<Entry>{{9, 5}, {5, 1}, {2, 5}}));
  EXPECT_EQ(pass.tieCount, 1);
  EXPECT_EQ(pass.breakCount, 1.0f);
  EXPECT_EQ(pass.firstAnchorPosition, 5.0f);
  EXPECT_EQ(pass.categoryCount, 3);
  EXPECT_EQ(run.passThreshold, 12.0f);
  EXPECT_EQ(pass.ScaleOrder[1], 1.0f);
  EXPECT_EQ(pass.ScaleOrder[2], 3.0f);
  EXPECT_EQ(pass.ScaleOrder[3], 2.0f);
  // Positions 1 to 3 hold this cycle's codes, 4 to 6 what earlier cycles
  // left there.
  const float row[7] = {0, 1, 3, 4, 4, 5, 9};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 1, k), row[k]) << k;
  EXPECT_EQ(pass.CyclesPresent[1], 4.0f);
  EXPECT_EQ(pass.CyclesPresent[3], 4.0f);
  EXPECT_EQ(pass.CyclesPresent[4], 4.0f);
  EXPECT_EQ(pass.CyclesPresent[2], 3.0f);
  EXPECT_EQ(pass.CyclesPresent[5], 2.0f);
  EXPECT_EQ(pass.CyclesPresent[9], 1.0f);
  EXPECT_EQ(RowOf(pass, 1, refs), (std::vector<int>{18, 11, 18, 18}));
  EXPECT_EQ(RowOf(pass, 5, refs), (std::vector<int>{8, 6, 7, 3}));
  EXPECT_EQ(RowOf(pass, 2, refs), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(RowOf(pass, 9, refs), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(RowOf(pass, 3, refs), (std::vector<int>{3, 7, 7, 8}));
  EXPECT_EQ(RowOf(pass, 4, refs), (std::vector<int>{2, 2, 9, 3}));
  EXPECT_EQ(f.listing.bytes(), "\r\n\r\n\r\n");

  // The final relisting: the entry 5 into 1 now carries the counts that the
  // chain break left in 5, and the cycles' positions are zeroed once more.
  ApplyCombinations(run, pass, Relisting::kFinal);
  EXPECT_EQ(f.listing.bytes(), "\r\n\r\n\r\n 9 zu 5  5 zu 1  2 zu 5 \r\n");
  EXPECT_EQ(RowOf(pass, 1, refs), (std::vector<int>{26, 17, 25, 21}));
  EXPECT_EQ(RowOf(pass, 5, refs), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 1, 1), 0.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 1, 2), 0.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 1, 3), 0.0f);
  EXPECT_EQ(run.carried.Read(CarriedTable::kPresentCode, 1, 4), 4.0f);
}

}  // namespace
}  // namespace workbench
