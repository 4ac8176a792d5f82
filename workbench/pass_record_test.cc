/*
 * Checks the records made from a finished pass. The parameterized cases set a result, a threshold
 * and a way out by hand and compare the outcome, the reason and the printed chi-square. A second
 * test runs the real fragment generator before completing the record, so that the CASE ELSE codes
 * come from the lines it wrote. The last one counts small cross tables and compares the present
 * codes and their counts.
 */
#include "workbench/pass_record.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "testing/pass_builder.h"
#include "testing/stage_fixture.h"
#include "workbench/stages.h"

namespace workbench {
namespace {

using testing_support::StageFixture;

// One way for a pass to end: the first fields are put into the run and the pass state, the last
// three are expected in the record.
struct EndCase {
  const char* what;
  StructureEntry entry;
  std::optional<float> chiSquare;  // as the structure test formed it
  float result;                    // passResult after the pass
  float threshold;
  bool passed;
  PassReason reason;
  std::optional<std::int32_t> printed;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

// Each case starts from an empty pass, so the outcome depends on the values of the case alone.
class PassEndTest : public ::testing::TestWithParam<EndCase> {};

// The outcome follows the driver's own test of the result; the reason
// follows the way the pass ended.
TEST_P(PassEndTest, OutcomeAndReasonFollowTheWayOut) {
  const EndCase& c = GetParam();
  StageFixture f;
  PassState pass = testing_support::EmptyTwoDigitPass();
  pass.record.chiSquare = c.chiSquare;
  const bool rejected = c.reason == PassReason::kScaleRejected;
  // The rejecting test is noted by the stages while they run; completing the record must keep it
  // when the scale was rejected.
  if (rejected) pass.record.rejection = ScaleRejection::kNotReproduced;
  f.run.passIndex = 5;
  f.run.passResult = c.result;
  f.run.passThreshold = c.threshold;

  const PassRecord record = CompletedPassRecord(f.run, pass, c.entry);
  EXPECT_EQ(record.passed, c.passed);
  EXPECT_EQ(record.reason, c.reason);
  EXPECT_EQ(record.chiSquarePrinted, c.printed);
  EXPECT_EQ(record.rejection, rejected ? ScaleRejection::kNotReproduced : ScaleRejection::kNone);
  // Whether a fragment counts as written follows from the way out, not from the outcome: a
  // dichotomy and a scale rejected after its recode both have one although they fail.
  const bool fragment = c.entry == StructureEntry::kNormal ||
                        c.entry == StructureEntry::kRejectedAfterRecode ||
                        c.entry == StructureEntry::kDichotomy;
  EXPECT_EQ(record.fragmentWritten, fragment);
}

// The results of -1 are what StructureTest leaves after a failed pass, so the printed value has to
// come from the stored sum. A sum of 59.5 is shown as 60 and still fails against 60, because the
// decision is made before rounding. The dichotomy has no sum and shows the -1 itself. The last
// case passes with 0 because 0 is not below a threshold of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PassEndTest,
    ::testing::Values(
        EndCase{"sum at the threshold", StructureEntry::kNormal, 60.0f, 60.0f, 60.0f, true,
                PassReason::kThresholdPassed, 60},
        EndCase{"sum below the threshold", StructureEntry::kNormal, 59.5f, -1.0f, 60.0f, false,
                PassReason::kBelowThreshold, 60},
        EndCase{"sum above, but the scale not reproduced", StructureEntry::kRejectedAfterRecode,
                80.0f, -1.0f, 60.0f, false, PassReason::kScaleRejected, 80},
        EndCase{"two categories", StructureEntry::kFewCategories, 12.0f, -1.0f, 2.0f, false,
                PassReason::kNoStructure, 12},
        EndCase{"dichotomy", StructureEntry::kDichotomy, std::nullopt, -1.0f, 8.0f, false,
                PassReason::kDichotomy, -1},
        EndCase{"rejected scale", StructureEntry::kRejectedAtOnce, std::nullopt, -1.0f, 8.0f,
                false, PassReason::kScaleRejected, std::nullopt},
        EndCase{"constant category", StructureEntry::kEarlyAbort, std::nullopt, 0.0f, 4.0f, false,
                PassReason::kConstantCategory, std::nullopt},
        EndCase{"constant category over a single reference category", StructureEntry::kEarlyAbort,
                std::nullopt, 0.0f, 0.0f, true, PassReason::kConstantCategoryPassed,
                std::nullopt}));

// A chain built against the walk's order (7 into 5 after 5 into 3) lists
// only 5 under 3: code 7 goes to CASE ELSE in the fragment, while the run's
// recode table still holds what an earlier pair left for it.
TEST(PassRecordTest, CodesTheFragmentMissesAreMarkedWithTheirTableValue) {
  StageFixture f;
  PassState pass = testing_support::EmptyTwoDigitPass();
  RunState& run = f.run;
  run.passIndex = 1;
  run.answers.variables.assign(3, Variable{});
  run.scaledVar = 2;
  run.referenceVar = 1;
  run.answers.variables[2].name = "V07";
  run.answers.variables[2].width = 2.0f;
  pass.record.table.rows = {1, 2, 3, 5, 7};  // as counted, before any combination
  // The five counted codes were present in the first cycle, but just 1, 2 and 3 are still seen at
  // the end. This difference is what separates codesBefore from codesAfter.
  for (int code : {1, 2, 3, 5, 7}) pass.CyclesPresent[static_cast<std::size_t>(code)] = 1.0f;
  for (int code : {1, 2, 3}) pass.ScaledSeen[static_cast<std::size_t>(code)] = 1.0f;
  pass.categoryCount = 3;
  pass.categoryCountReal = 3.0f;
  pass.ScaleOrder = {0.0f, 1.0f, 2.0f, 3.0f};
  // Slot 0 is unused here too. Position 1 holds code 3 with value 0, position 2 code 1 with value
  // 1 and position 3 code 2 with value 2, which gives the order of the three fragment lines
  // expected below.
  const float codes[] = {0.0f, 3.0f, 1.0f, 2.0f};
  const float values[] = {0.0f, 0.0f, 1.0f, 2.0f};
  for (std::size_t k = 1; k <= 3; ++k) {
    run.carried.Write(CarriedTable::kPresentCode, 1, k, codes[k]);
    run.carried.Write(CarriedTable::kScaleValue, 1, k, values[k]);
  }
  // Entry 1 combines 5 into 3, entry 2 then 7 into 5.
  pass.keptCode = {0, 3, 5};
  pass.mergedCode = {0, 5, 7};
  pass.combinationCount = 2;
  run.carried.Write(CarriedTable::kRecodeMap, 1, 7, 2.0f);  // left by an earlier pair

  // Must run before the record is completed: it fills pass.record.fragment, which the next call
  // moves out and compares with codesBefore.
  ASSERT_EQ(GenerateRecodeFragment(run, pass), RecodeExit::kNormal);
  const PassRecord record = CompletedPassRecord(run, pass, StructureEntry::kNormal);

  ASSERT_EQ(record.fragment.size(), 3u);
  EXPECT_EQ(record.fragment[0].codes, (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(record.fragment[0].value, 0);
  EXPECT_EQ(record.fragment[1].codes, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(record.fragment[2].codes, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(record.fragment[2].position, 3);
  EXPECT_EQ(record.codesBefore, (std::vector<std::int32_t>{1, 2, 3, 5, 7}));
  EXPECT_EQ(record.codesAfter, (std::vector<std::int32_t>{1, 2, 3}));
  // The lines list 3, 5, 1 and 2, so 7 is the one code left over, with the 2 written to the recode
  // table above.
  ASSERT_EQ(record.caseElse.size(), 1u);
  EXPECT_EQ(record.caseElse[0].code, 7);
  EXPECT_EQ(record.caseElse[0].mapValue, 2.0f);
  ASSERT_EQ(record.combinations.size(), 2u);
  EXPECT_EQ(record.combinations[1].kept, 5);
  EXPECT_EQ(record.combinations[1].merged, 7);
}

// Present codes are found wherever they stand: inside the table, at its
// two ends and on either side of the blocks of entries looked at at once.
TEST(PassRecordTest, CountedTableHoldsThePresentCodesOnly) {
  struct Case {
    const char* what;
    std::vector<int> refs;
    std::vector<testing_support::Row> rows;
  };
  // Each row gives a scaled code and its counts in the order of the reference codes. The first
  // case must yield the rows 1 and 98 and the counts 4, 0, 1, 6. The last one has neighbours on
  // both sides of 16, 48 and 64.
  const Case cases[] = {
      {"codes inside", {2, 9}, {{1, {4, 0}}, {98, {1, 6}}}},
      {"codes at the ends", {0, 99}, {{0, {3, 0}}, {99, {0, 5}}}},
      {"codes beside block edges", {15, 16, 47, 48},
       {{15, {1, 0, 0, 2}}, {16, {0, 3, 0, 0}}, {63, {0, 0, 4, 0}}, {64, {7, 0, 0, 8}}}},
  };
  for (const Case& c : cases) {
    const CountedTable table = CountedTableOf(testing_support::PassWithRows(c.refs, c.rows));
    std::vector<std::int32_t> rows;
    std::vector<std::int32_t> counts;
    // The expected list is the rows joined one after the other, zeros included, which is the
    // layout of CountedTable.
    for (const auto& [code, row] : c.rows) {
      rows.push_back(code);
      counts.insert(counts.end(), row.begin(), row.end());
    }
    EXPECT_EQ(table.rows, rows) << c.what;
    EXPECT_EQ(table.columns, std::vector<std::int32_t>(c.refs.begin(), c.refs.end())) << c.what;
    EXPECT_EQ(table.counts, counts) << c.what;
  }
}

}  // namespace
}  // namespace workbench
