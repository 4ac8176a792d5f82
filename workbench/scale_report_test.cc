/*
 * Checks the scale stage of a pass by exact listing text, exit, rejection reason and values
 * carried in the run. Each test describes a scale in `Scale`, lets `Prepare` turn it into the run
 * and pass tables, calls `ScaleReport` once per prepared pass state and then reads back what was
 * written. The fixture owns the run state, so scatter maxima and change counts outlive a single
 * `PassState`; tests of later passes must therefore write the maxima first. The parameterized
 * suites cover the rejections in turn: before any value is stored, before the table, and after the
 * table is printed.
 */
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/stage_fixture.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {
namespace {

using testing_support::StageFixture;

// Doubles as the marker for whether a table was written: tests search the listing for it, so it
// must match the printed heading byte for byte, line ends included.
constexpr const char* kTableHead =
    "Skalierung von hinten:\r\n"
    "Kateg.  r diago.  LN direkt  LN Kum.  Wert\r\n";

// One pass of hand-made tables for the scale report. The categories stand in
// PresentCode in the reverse of their scale order, so every lookup has to go
// through ScaleOrder.
struct Scale {
  // Selects the row of the carried tables that is filled and read. Passes 1 and 2 fix a scatter
  // maximum, later ones read the maxima.
  int pass = 1;
  std::vector<float> codes;       // code(1) .. code(K), in scale order
  std::vector<float> neighbours;  // r(k, k + 1) for k = 1 .. K - 1
  // Shows up in the expected text only with three categories, as r(1, 3) at the end of the first
  // correlation line.
  float far = 0.1f;               // every pair that is not adjacent
  std::vector<std::pair<int, int>> log;  // (kept, merged)
  // A code counts as special when it is above `topCode` or equal to `specialCode`; equality with
  // `topCode` is not enough.
  float topCode = 97.0f;
  std::string specialCode = "98";
};

// Overwrites the inputs of the scale stage but leaves change counts, scale values and scatter
// maxima alone, so a test can set those beforehand or carry them over from an earlier call.
// `neighbours` must hold at least K - 1 entries, since it is indexed without a check.
void Prepare(StageFixture& f, PassState& pass, const Scale& s) {
  const int K = static_cast<int>(s.codes.size());
  RunState& run = f.run;
  run.passIndex = s.pass;
  // Variables are numbered from 1: slot 0 is filler, slot 1 the reference variable and slot 2 the
  // scaled one.
  run.answers.variables.assign(3, Variable{});
  run.referenceVar = 1;
  run.scaledVar = 2;
  run.answers.variables[2].name = "V07";
  run.answers.variables[2].topCode = s.topCode;
  run.answers.variables[2].specialCode = s.specialCode;

  pass.categoryCount = K;
  pass.categoryCountReal = static_cast<float>(K);
  // One element more than K, because positions and categories count from 1.
  pass.ScaleOrder.assign(At(K + 1), 0.0f);
  pass.ProfileCorrelation = Table2<float>(K + 1, K + 1);
  // Maps a scale position to its category number. With K = 3, positions 1, 2, 3 become categories
  // 3, 2, 1, so code that mixes up the two numberings reads the wrong end of the tables.
  auto index = [K](int k) { return K + 1 - k; };
  for (int k = 1; k <= K; ++k) {
    pass.ScaleOrder[At(k)] = static_cast<float>(index(k));
    run.carried.Write(CarriedTable::kPresentCode, At(s.pass), At(index(k)), s.codes[At(k - 1)]);
  }
  // Every pair gets the far value first; the next loop then overwrites the adjacent ones, so the
  // two loops cannot be swapped.
  for (int a = 1; a <= K; ++a) {
    for (int b = 1; b <= K; ++b) {
      pass.ProfileCorrelation(index(a), index(b)) = a == b ? 0.0f : s.far;
    }
  }
  // Both triangles are written to keep the matrix symmetric, whichever way round a pair is looked
  // up.
  for (int k = 1; k < K; ++k) {
    pass.ProfileCorrelation(index(k), index(k + 1)) = s.neighbours[At(k - 1)];
    pass.ProfileCorrelation(index(k + 1), index(k)) = s.neighbours[At(k - 1)];
  }
  const std::size_t entries = s.log.size();
  // The log counts from 1 as well, which makes `combinationCount` the index of its last entry, and
  // 0 when there is none.
  pass.keptCode.assign(entries + 1, 0);
  pass.mergedCode.assign(entries + 1, 0);
  for (std::size_t e = 0; e < entries; ++e) {
    pass.keptCode[e + 1] = s.log[e].first;
    pass.mergedCode[e + 1] = s.log[e].second;
  }
  pass.combinationCount = static_cast<int>(entries);
}

// Pass 1, codes 3, 1, 2 in scale order, r(1, 2) = 0.6,
// r(2, 3) = 0.2, r(1, 3) = 0.1.
Scale ThreeCodes() {
  Scale s;
  s.codes = {3.0f, 1.0f, 2.0f};
  s.neighbours = {0.6f, 0.2f};
  s.far = 0.1f;
  return s;
}

TEST(ScaleReportTest, ThreeCategoriesReportInFull) {
  StageFixture f;
  PassState pass;
  Prepare(f, pass, ThreeCodes());
  f.run.carried.Write(CarriedTable::kScaleValue, 1, 4, 9.0f);  // beyond K: left as an earlier pair had it

  EXPECT_EQ(ScaleReport(f.run, pass), ScaleExit::kToRecode);

  EXPECT_EQ(f.listing.bytes(),
            std::string("      3     1     2 \r\n") +
                "           +.6000+.1000\r\n"
                "                 +.2000\r\n" +
                kTableHead +
                " 2 +0.0000+0.0000+0.0000 0 \r\n"
                " 1 +0.2000-0.5108-0.5108 1 \r\n"
                " 3 +0.6000-0.2231-0.7340 2 \r\n"
                "\r\n");
  // Stored values are accumulated from position 1 forwards, not from the back as printed: 0, then
  // 2 * 0.2231 / 0.7340 = 0.61, rounded to 1, then 2.
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 0), 0.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 1), 0.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 2), 1.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 3), 2.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 4), 9.0f);
  // The values 0, 1, 2 change twice along the scale.
  EXPECT_EQ(f.ChangeCount(1), 2.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedValue::kScatterRowMax), 2.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedValue::kScatterColMax), 0.0f);
  EXPECT_EQ(f.Console(), "");  // the report writes to the listing only
}

// Pass 1 fixes the row maximum and pass 2 the column maximum; neither may touch the other's
// maximum, value row or change count.
TEST(ScaleReportTest, PassTwoSetsTheColumnMaximumAndItsOwnRow) {
  StageFixture f;
  PassState pass;
  Scale s = ThreeCodes();
  s.pass = 2;
  Prepare(f, pass, s);
  EXPECT_EQ(ScaleReport(f.run, pass), ScaleExit::kToRecode);
  EXPECT_EQ(f.run.carried.Read(CarriedValue::kScatterColMax), 2.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedValue::kScatterRowMax), 0.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 2, 2), 1.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 2, 3), 2.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 3), 0.0f);
  EXPECT_EQ(f.ChangeCount(2), 2.0f);
  EXPECT_EQ(f.ChangeCount(1), 0.0f);
}

// The scale top stays 2 although there are four categories, so neighbours can share a value.
TEST(ScaleReportTest, FourCategoriesHaveNoCorrelationLines) {
  StageFixture f;
  PassState pass;
  Scale s;
  s.codes = {7.0f, 5.0f, 3.0f, 1.0f};
  s.neighbours = {0.6f, 0.2f, 0.98f};
  Prepare(f, pass, s);
  EXPECT_EQ(ScaleReport(f.run, pass), ScaleExit::kToRecode);
  EXPECT_EQ(f.listing.bytes(),
            std::string("      7     5     3     1 \r\n") + kTableHead +
                " 1 +0.0000+0.0000+0.0000 0 \r\n"
                " 3 +0.9800-0.0101-0.0101 0 \r\n"
                " 5 +0.2000-0.5108-0.5209 1 \r\n"
                " 7 +0.6000-0.2231-0.7440 2 \r\n"
                "\r\n");
  // Here the two directions differ visibly. The printed column holds 0, 0, 1, 2 from the back,
  // while the stored values run 0, 1, 2, 2 from the front: 2 * 0.2231 / 0.7440 = 0.60 rounds to 1
  // and 2 * 0.7339 / 0.7440 = 1.97 rounds to 2.
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 2), 1.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 3), 2.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 4), 2.0f);
}

// Fewer than three categories end the stage after the code line, with no scale value stored and no
// change counted.
TEST(ScaleReportTest, TwoCategoriesShowOnlyTheCodeLine) {
  StageFixture f;
  PassState pass;
  Scale s;
  s.codes = {4.0f, 12.0f};
  s.neighbours = {0.3f};
  Prepare(f, pass, s);
  EXPECT_EQ(ScaleReport(f.run, pass), ScaleExit::kFewCategories);
  EXPECT_EQ(f.listing.bytes(), "      4     12 \r\n");
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 2), 0.0f);
  EXPECT_EQ(f.ChangeCount(1), 0.0f);
}

// Rounded values 0, 2, 2: one change only.
Scale WithoutMiddle(int pass) {
  // The middle position comes to 2 * 0.6931 / 0.7444 = 1.86, which rounds to 2 and leaves the
  // value 1 unused.
  Scale s;
  s.pass = pass;
  s.codes = {3.0f, 1.0f, 2.0f};
  s.neighbours = {0.0f, 0.9f};
  return s;
}

TEST(ScaleReportTest, ChangeCountRunsOverThePairsOfTheRun) {
  // Shared by both blocks below: the second gets a fresh `PassState` but the same run, and with it
  // the change count of 1 left by the first.
  StageFixture f;
  {
    PassState pass;
    Prepare(f, pass, WithoutMiddle(1));
    EXPECT_EQ(ScaleReport(f.run, pass), ScaleExit::kRejectedAtOnce);
    EXPECT_EQ(pass.record.rejection, ScaleRejection::kTooFewChanges);
    EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 2), 2.0f);
    EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 3), 2.0f);
    EXPECT_EQ(f.ChangeCount(1), 1.0f);
    // The table is written before the change count rejects the scale.
    const std::string& listing = f.listing.bytes();
    EXPECT_NE(listing.find(kTableHead), std::string::npos);
    // The end of the last table row followed by the blank line that closes the table.
    EXPECT_EQ(listing.substr(listing.size() - 4), "\r\n\r\n");
  }
  f.listing.Clear();
  {
    // A later pair with the same scale: the count stands at 2 now, so the
    // scale goes on and the recode generator ends the pass instead.
    PassState pass;
    Prepare(f, pass, WithoutMiddle(1));
    EXPECT_EQ(ScaleReport(f.run, pass), ScaleExit::kToRecode);
    EXPECT_EQ(f.ChangeCount(1), 2.0f);
    // Works on the same pass state right after `ScaleReport`, whose scale it recodes. That scale
    // holds only the values 0 and 2, hence the dichotomy exit.
    EXPECT_EQ(GenerateRecodeFragment(f.run, pass), RecodeExit::kDichotomy);
    EXPECT_EQ(f.run.passResult, -1.0f);
    const std::string console = f.Console();
    // The expected text is 21 bytes long, counting its line end; the number has to follow any
    // change of the wording.
    EXPECT_EQ(console.substr(console.size() - 21), "Abbruch, Dichotomie\r\n");
  }
}

TEST(ScaleReportTest, ChangeCountIsNeverResetWithinARun) {
  StageFixture f;
  // A count already in the run is added to: 5 plus the two changes of this scale makes 7.
  f.SetChangeCount(1, 5.0f);
  PassState pass;
  Prepare(f, pass, ThreeCodes());
  EXPECT_EQ(ScaleReport(f.run, pass), ScaleExit::kToRecode);
  EXPECT_EQ(f.ChangeCount(1), 7.0f);
}

// Scales rejected at once, before their table: by the neighbour
// correlations of three categories. Without a scale factor (a logarithm
// undefined, or a total of 0) nothing is written, not the values nor the
// maxima; a correlation above 1 gives a positive logarithm and a value past
// the scale, found by the forward values, after the maximum was fixed.
struct AtOnceCase {
  const char* what;
  std::vector<float> neighbours;
  ScaleRejection rejection;
};
// Lets the test framework name a failing case by its label instead of dumping the bytes of the
// struct.
void PrintTo(const AtOnceCase& c, std::ostream* os) { *os << c.what; }

class RejectedAtOnceTest : public ::testing::TestWithParam<AtOnceCase> {};

TEST_P(RejectedAtOnceTest, RejectsBeforeTheTable) {
  const AtOnceCase& c = GetParam();
  StageFixture f;
  PassState pass;
  Scale s = ThreeCodes();
  s.neighbours = c.neighbours;
  Prepare(f, pass, s);
  // 7 lies outside the scale 0..2, so finding it again afterwards proves that the value was not
  // written.
  f.run.carried.Write(CarriedTable::kScaleValue, 1, 2, 7.0f);
  f.run.carried.Write(CarriedTable::kScaleValue, 1, 3, 7.0f);

  EXPECT_EQ(ScaleReport(f.run, pass), ScaleExit::kRejectedAtOnce);
  EXPECT_EQ(pass.record.rejection, c.rejection);
  EXPECT_EQ(f.listing.bytes().find("Skalierung"), std::string::npos);
  EXPECT_EQ(f.ChangeCount(1), 0.0f);
  if (c.rejection == ScaleRejection::kNoScaleFactor) {
    EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 2), 7.0f);
    EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, 1, 3), 7.0f);
    EXPECT_EQ(f.run.carried.Read(CarriedValue::kScatterRowMax), 0.0f);
  } else {
    // An out-of-range value is found only after the maximum is stored, so the rejected scale still
    // leaves 2 behind.
    EXPECT_EQ(f.run.carried.Read(CarriedValue::kScatterRowMax), 2.0f);
  }
}

constexpr ScaleRejection kNoFactor = ScaleRejection::kNoScaleFactor;
constexpr ScaleRejection kOutOfRange = ScaleRejection::kValueOutOfRange;

// For neighbours 1.5 and 0 the logarithms are +0.2231 and -0.6931, total -0.4700. The middle value
// is 2 * 0.2231 / -0.4700 = -0.95, rounded to -1. With the two swapped it is 2 * 0.6931 / 0.4700 =
// 2.95, rounded to 3, above the top of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedAtOnceTest,
    ::testing::Values(
        AtOnceCase{"-1 between the first neighbours", {-1.0f, 0.2f}, kNoFactor},
        AtOnceCase{"-1 between the last neighbours", {0.6f, -1.0f}, kNoFactor},
        AtOnceCase{"just below -1", {0.6f, -1.0000001f}, kNoFactor},
        AtOnceCase{"NaN correlation", {std::numeric_limits<float>::quiet_NaN(), 0.2f}, kNoFactor},
        AtOnceCase{"every neighbour correlates 1: logTotal 0", {1.0f, 1.0f}, kNoFactor},
        AtOnceCase{"value -1", {1.5f, 0.0f}, kOutOfRange},
        AtOnceCase{"value 3", {0.0f, 1.5f}, kOutOfRange}));

// One scale for pass 3 or 4. The log's last kept category must sit at the middle value, unless a
// special code is seen before position K in pass 3.
struct EarlyCase {
  const char* what;
  int pass;
  std::vector<float> codes;
  bool middle;  // correlations giving the values 0, 1, 2 (else 0, 2, 2)
  std::vector<std::pair<int, int>> log;
  float topCode;
  const char* specialCode;
  bool rejected;
};
void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.what; }

class EarlyTestsTest : public ::testing::TestWithParam<EarlyCase> {};

TEST_P(EarlyTestsTest, DecidesBeforeTheTable) {
  const EarlyCase& c = GetParam();
  StageFixture f;
  // Passes 3 and 4 take the scale top from these maxima, so both are set to 2 to give the same
  // 0..2 scale as pass 1.
  f.run.carried.Write(CarriedValue::kScatterRowMax, 2.0f);
  f.run.carried.Write(CarriedValue::kScatterColMax, 2.0f);
  PassState pass;
  Scale s;
  s.pass = c.pass;
  s.codes = c.codes;
  s.neighbours = c.middle ? std::vector<float>{0.6f, 0.2f} : std::vector<float>{0.0f, 0.9f};
  s.log = c.log;
  s.topCode = c.topCode;
  s.specialCode = c.specialCode;
  Prepare(f, pass, s);

  const ScaleExit exit = ScaleReport(f.run, pass);
  const bool tableWritten = f.listing.bytes().find(kTableHead) != std::string::npos;
  if (c.rejected) {
    EXPECT_EQ(exit, ScaleExit::kRejectedAtOnce) << c.what;
    // Without the middle value the first test fails, else the kept category's.
    EXPECT_EQ(pass.record.rejection, c.middle ? ScaleRejection::kKeptCategoryNotMiddle
                                              : ScaleRejection::kNoMiddleValue)
        << c.what;
    EXPECT_FALSE(tableWritten) << c.what;
    EXPECT_EQ(f.ChangeCount(c.pass), 0.0f) << c.what;
  } else {
    EXPECT_EQ(exit, ScaleExit::kToRecode) << c.what;
    EXPECT_EQ(pass.record.rejection, ScaleRejection::kNone) << c.what;
    EXPECT_TRUE(tableWritten) << c.what;
  }
}

// Kept code 2 sits at position 3 with value 2 and is rejected; kept code 1 sits at position 2 with
// value 1 and passes. In pass 3 the same kept code 2 passes once code 12 exceeds the limit 8, but
// not when the code is exactly 8. The missing middle value is tested first, so a special code does
// not rescue such a scale.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyTestsTest,
    ::testing::Values(
        EarlyCase{"pass 3, no combinations, no middle value", 3, {3, 1, 2}, false, {}, 97, "98",
                  true},
        EarlyCase{"pass 3, no combinations, middle value", 3, {3, 1, 2}, true, {}, 97, "98",
                  false},
        EarlyCase{"pass 4, kept category at position K", 4, {3, 1, 2}, true, {{2, 4}}, 97, "98",
                  true},
        EarlyCase{"pass 4, kept category nowhere", 4, {3, 1, 2}, true, {{6, 4}}, 97, "98", true},
        EarlyCase{"pass 4, kept category at position 1 (value 0)", 4, {3, 1, 2}, true, {{3, 4}},
                  97, "98", true},
        EarlyCase{"pass 4, kept category at the middle value", 4, {3, 1, 2}, true, {{1, 4}}, 97,
                  "98", false},
        EarlyCase{"pass 4, only the last entry counts", 4, {3, 1, 2}, true, {{1, 4}, {2, 5}}, 97,
                  "98", true},
        EarlyCase{"pass 3, code above topCode, specialCode never converted", 3, {12, 15, 2},
                  true, {{2, 4}}, 8, "99999999999", false},
        EarlyCase{"pass 3, code equal to topCode is not special", 3, {3, 8, 2}, true, {{2, 4}}, 8,
                  "98", true},
        EarlyCase{"pass 3, code equal to specialCode", 3, {3, 9, 2}, true, {{2, 4}}, 10, "9",
                  false},
        EarlyCase{"pass 3, special code only at position K is not seen", 3, {3, 1, 9}, true,
                  {{7, 4}}, 10, "9", true},
        EarlyCase{"pass 4, special code but no middle value", 4, {12, 1, 2}, false, {{2, 4}}, 8,
                  "98", true}));

TEST(ScaleReportTest, LaterPassesTakeTheScaleTopFromTheScatterMaxima) {
  struct Case {
    int pass;
    float rowMax;
    float colMax;
    float top;  // ScaleValue at position K
  };
  // The larger maximum wins whichever side it is on, and these passes must leave both as they
  // were. The exit is ignored because only the scale top matters here.
  for (const Case& c : {Case{3, 2.0f, 0.0f, 2.0f}, Case{4, 0.0f, 2.0f, 2.0f},
                        Case{5, 4.0f, 2.0f, 4.0f}, Case{6, 2.0f, 4.0f, 4.0f}}) {
    StageFixture f;
    f.run.carried.Write(CarriedValue::kScatterRowMax, c.rowMax);
    f.run.carried.Write(CarriedValue::kScatterColMax, c.colMax);
    PassState pass;
    Scale s;
    s.pass = c.pass;
    s.codes = {2.0f, 1.0f, 0.0f};
    s.neighbours = {0.6f, 0.2f};
    Prepare(f, pass, s);
    ScaleReport(f.run, pass);
    // At position K the running sum equals the total, so the stored value is the scale top itself.
    EXPECT_EQ(f.run.carried.Read(CarriedTable::kScaleValue, At(c.pass), 3), c.top) << "pass " << c.pass;
    EXPECT_EQ(f.run.carried.Read(CarriedValue::kScatterRowMax), c.rowMax) << "pass " << c.pass;
    EXPECT_EQ(f.run.carried.Read(CarriedValue::kScatterColMax), c.colMax) << "pass " << c.pass;
  }
}

// Cases that leave out the last two members get a scale top of 2 and `kNotReproduced` as the
// expected reason.
struct ReproductionCase {
  const char* what;
  int pass;
  std::vector<float> codes;
  std::vector<float> neighbours;
  bool rejected;
  float scaleTop = 2.0f;  // both scatter maxima
  ScaleRejection test = ScaleRejection::kNotReproduced;  // the test that rejects
};
void PrintTo(const ReproductionCase& c, std::ostream* os) { *os << c.what; }

class ReproductionTest : public ::testing::TestWithParam<ReproductionCase> {};

// Passes 5 and 6 tabulate earlier scales: the codes must reproduce the new
// scale and run one way. A rejection here still lets the table be written
// and the pass go on to the recode generator.
TEST_P(ReproductionTest, JudgesTheCodesAgainstThePrintedValues) {
  const ReproductionCase& c = GetParam();
  StageFixture f;
  f.run.carried.Write(CarriedValue::kScatterRowMax, c.scaleTop);
  f.run.carried.Write(CarriedValue::kScatterColMax, c.scaleTop);
  PassState pass;
  Scale s;
  s.pass = c.pass;
  s.codes = c.codes;
  s.neighbours = c.neighbours;
  Prepare(f, pass, s);

  // Unlike a rejection at once, this exit comes with a complete table, which the checks on the
  // listing below confirm for both outcomes.
  EXPECT_EQ(ScaleReport(f.run, pass),
            c.rejected ? ScaleExit::kRejectedAfterRecode : ScaleExit::kToRecode)
      << c.what;
  EXPECT_EQ(pass.record.rejection, c.rejected ? c.test : ScaleRejection::kNone) << c.what;
  const std::string& listing = f.listing.bytes();
  EXPECT_NE(listing.find(kTableHead), std::string::npos) << c.what;
  EXPECT_EQ(listing.substr(listing.size() - 4), "\r\n\r\n") << c.what;
}

// Neighbours 0.6 and 0.2 print 2, 1, 0 for positions 1 to 3. Codes 2, 1, 0 equal them; codes 0, 1,
// 2 equal the top minus each value. Codes 1, 0, 2 fail, since position 1 allows only 2 or its
// mirror 0. In the last case the final code 3 equals neither 0 nor 10, yet the scale is expected
// to stand.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReproductionTest,
    ::testing::Values(
        ReproductionCase{"codes 2, 1, 0 match directly", 5, {2, 1, 0}, {0.6f, 0.2f}, false},
        ReproductionCase{"codes 0, 1, 2 match through the mirror", 5, {0, 1, 2}, {0.6f, 0.2f},
                         false},
        ReproductionCase{"codes 1, 0, 2 fail both ways", 5, {1, 0, 2}, {0.6f, 0.2f}, true},
        ReproductionCase{"pass 6 the same", 6, {1, 0, 2}, {0.6f, 0.2f}, true},
        ReproductionCase{"rows match but the codes fall and rise", 5, {2, 1, 0, 3},
                         {0.6f, 0.2f, 0.98f}, true, 2.0f, ScaleRejection::kNotMonotonic},
        ReproductionCase{"pass 1 does not test its codes", 1, {1, 0, 2}, {0.6f, 0.2f}, false},
        // Printed values 10, 8, 7, 6, 0: code 4 matches 6 only through the
        // mirror, which a code 0 met from the back rules out.
        ReproductionCase{"mirror after a code 0", 5, {10, 8, 7, 4, 0},
                         {0.6375f, 0.8097f, 0.8097f, 0.0976f}, true, 10.0f},
        ReproductionCase{"mirror without a code 0", 5, {10, 8, 7, 4, 3},
                         {0.6375f, 0.8097f, 0.8097f, 0.0976f}, false, 10.0f}));

}  // namespace
}  // namespace workbench
