#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testing/stage_fixture.h"
#include "text/run_time_error.h"
#include "workbench/case_pairs.h"
#include "workbench/stages.h"

namespace workbench {
namespace {

using Scale = std::array<float, 3>;
constexpr Scale kSame = {0.0f, 1.0f, 2.0f};
constexpr Scale kMirrored = {2.0f, 1.0f, 0.0f};

// One counted case: the first-scale value of j (a1) and of i (b1).
using Values = std::pair<int, int>;

// The codes of each variable are scattered, so a map looked up with the other
// variable's code, or with a code instead of a scale value, finds only zeros.
constexpr std::array<int, 3> kJCode = {31, 17, 5};
constexpr std::array<int, 3> kICode = {8, 40, 22};

// Seven cases whose first scales correlate at exactly 0.5 over n = 7.
const std::vector<Values> kHalf = {{0, 0}, {0, 0}, {1, 1}, {1, 2}, {1, 2}, {2, 1}, {2, 1}};

const std::string kListingBefore = "merovant 12-23-2026 08:05:09\r\n";
const std::string kSummaryBefore = "JJ    1    2  II    3    2    5    7\r\n";

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scales of one pair: the second scale of each variable as a function of
// its first scale value, the third as a function of the (rounded) second.
struct Scales {
  Scale jSecond = kSame;
  Scale jThird = kSame;
  Scale iSecond = kSame;
  Scale iThird = kSame;
};

// The pair's cross counts as its passes leave them, in the roles of the
// check (i the reference) or the other way round; without them the check
// sums case by case.
enum class Counts { kNone, kSameRoles, kSwappedRoles };

// Variable 1 (II, the reference i) has its code in columns 3-4, variable 2
// (JJ, the scaled j) in columns 1-2; the check runs as for pair (1, 2).
class CorrelationCheckTest : public ::testing::Test {
 protected:
  void SetUpPair(const std::vector<Values>& cases, const Scales& scales, float sampleSize,
                 int blankScaledLines = 0) {
    std::string iLines, jLines;
    for (const Values& v : cases) {
      jLines += std::to_string(kJCode[static_cast<std::size_t>(v.first)]) + "\r\n";
      std::string code = std::to_string(kICode[static_cast<std::size_t>(v.second)]);
      iLines += "xx" + std::string(2 - code.size(), ' ') + code + "\r\n";
    }
    // A scaled line without a code text leaves its case out.
    for (int k = 0; k < blankScaledLines; ++k) {
      jLines += "\r\n";
      iLines += "xx 8\r\n";
    }
    f.WriteFile("KARTEII", iLines);
    f.WriteFile("KARTEJJ", jLines);
    f.WriteFile("2-1.LST", kListingBefore);
    f.WriteFile("summe.txt", kSummaryBefore);

    RunState& run = f.run;
    run.answers.variables.resize(3);
    run.answers.variables[1] = Variable{"II", 3, 2, "", 90, ""};
    run.answers.variables[2] = Variable{"JJ", 1, 2, "", 90, ""};
    run.answers.sampleSize = sampleSize;
    run.referenceVar = 1;
    run.scaledVar = 2;
    run.pairListingName = "2-1.LST";
    run.carried.Write(CarriedValue::kScatterRowMax, 2.0f);
    run.carried.Write(CarriedValue::kScatterColMax, 2.0f);
    for (std::size_t v = 0; v < 3; ++v) {
      auto jc = static_cast<std::size_t>(kJCode[v]);
      auto ic = static_cast<std::size_t>(kICode[v]);
      run.carried.Write(CarriedTable::kRecodeMap, 1, jc, static_cast<float>(v));
      run.carried.Write(CarriedTable::kRecodeMap, 3, jc, scales.jSecond[v]);
      run.carried.Write(CarriedTable::kRecodeMap, 5, v, scales.jThird[v]);
      run.carried.Write(CarriedTable::kRecodeMap, 2, ic, static_cast<float>(v));
      run.carried.Write(CarriedTable::kRecodeMap, 4, ic, scales.iSecond[v]);
      run.carried.Write(CarriedTable::kRecodeMap, 6, v, scales.iThird[v]);
    }
  }

  void CountThePair(Counts counts) {
    if (counts == Counts::kNone) return;
    const bool same = counts == Counts::kSameRoles;
    const int reference = same ? 1 : 2, scaled = same ? 2 : 1;
    CountPlaces(OpenCasePair(f.run, reference, scaled), reference, scaled, f.run.pairCounts);
  }

  std::string Listing() { return ReadHostFile(f.dir + "/2-1.LST"); }
  std::string Summary() { return ReadHostFile(f.dir + "/summe.txt"); }
  bool ListingExists() { return std::filesystem::exists(f.dir + "/2-1.LST"); }

  testing_support::StageFixture f;
};

// j's second scale mirrored and its third mirrored back: r34 changes sign.
// Rows are j's second-scale values, columns i's: the mirrored j puts the
// cases with a1 = 2 into row 0.
TEST_F(CorrelationCheckTest, RetainedPairWritesScatterAndLineToConsoleListingAndSummary) {
  SetUpPair(kHalf, Scales{kMirrored, kMirrored, kSame, kSame}, 7.0f);
  CorrelationCheck(f.run);

  const std::string scatter =
      "    0    2    0\r\n"
      "    0    1    2\r\n"
      "    2    0    0\r\n";
  const std::string line = "r12, scatter r34, r56 +.5000-.5000+.5000\r\n";
  ASSERT_EQ(line.size(), 42u);  // 40 characters and the line end
  EXPECT_EQ(f.Console(), scatter + line);
  EXPECT_EQ(Listing(), kListingBefore + scatter + line);
  EXPECT_EQ(Summary(), kSummaryBefore + line);
  EXPECT_FALSE(f.files.IsOpen(kListingFile));
  // The summary stays open for the run; its bytes are on disk already.
  EXPECT_TRUE(f.files.IsOpen(kSummaryFile));
}

// A second scale of 0, 1.5 and 3 is a linear image of the first and
// correlates exactly as it does, as long as the sums take the values as they
// are; its rounded values (0, 2, 3) pick the third scale and the scatter
// row, and row 3 has no place in the table.
TEST_F(CorrelationCheckTest, SecondScaleIsSummedUnroundedAndRoundedForTheTables) {
  SetUpPair(kHalf, Scales{{0.0f, 1.5f, 3.0f}, kSame, kSame, kSame}, 7.0f);
  RunState& run = f.run;
  run.carried.Write(CarriedTable::kRecodeMap, 5, 0, 0.0f);
  run.carried.Write(CarriedTable::kRecodeMap, 5, 1, 0.0f);
  run.carried.Write(CarriedTable::kRecodeMap, 5, 2, 1.0f);
  run.carried.Write(CarriedTable::kRecodeMap, 5, 3, 2.0f);
  CorrelationCheck(run);
  EXPECT_EQ(f.Console(),
            "    2    0    0\r\n"
            "    0    0    0\r\n"
            "    0    1    2\r\n"
            "r12, scatter r34, r56 +.5000+.5000+.5000\r\n");
}

struct OutcomeCase {
  const char* label;
  std::vector<Values> cases;
  Scales scales;
  float sampleSize;
  int blankScaledLines;
  const char* line;  // the correlation line; nullptr when the pair is dropped
};
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.label; }

void PrintTo(Counts c, std::ostream* os) {
  *os << (c == Counts::kNone        ? "CaseByCase"
          : c == Counts::kSameRoles ? "FromCounts"
                                                          : "FromSwappedCounts");
}
const auto kEveryWayOfSumming =
    ::testing::Values(Counts::kNone, Counts::kSameRoles,
                      Counts::kSwappedRoles);

// Each case is checked from the cases one by one and from the pair's cross
// counts: the two ways give the same bytes (whole-number scales are summed
// from the counts, others case by case).
class CorrelationOutcomeTest
    : public CorrelationCheckTest,
      public ::testing::WithParamInterface<std::tuple<OutcomeCase, Counts>> {};

TEST_P(CorrelationOutcomeTest, RetainsOnlyEqualMagnitudes) {
  const OutcomeCase& c = std::get<0>(GetParam());
  SetUpPair(c.cases, c.scales, c.sampleSize, c.blankScaledLines);
  CountThePair(std::get<1>(GetParam()));
  CorrelationCheck(f.run);
  if (c.line != nullptr) {
    const std::string line = std::string(c.line) + "\r\n";
    EXPECT_EQ(Summary(), kSummaryBefore + line);
    const std::string listing = Listing();
    ASSERT_GE(listing.size(), line.size());
    EXPECT_EQ(listing.substr(listing.size() - line.size()), line);
    const std::string console = f.Console();
    ASSERT_GE(console.size(), line.size());
    EXPECT_EQ(console.substr(console.size() - line.size()), line);
  } else {
    EXPECT_FALSE(ListingExists());
    EXPECT_EQ(Summary(), kSummaryBefore);
    EXPECT_EQ(f.Console(), "");
  }
  EXPECT_FALSE(f.files.IsOpen(kListingFile));
  EXPECT_TRUE(f.files.IsOpen(kSummaryFile));  // open for the run, flushed
}

// Shifting j's second and third scales by a constant leaves the correlation
// unchanged in exact arithmetic, but the float sums pick up rounding: by
// 0.001 the coefficient still rounds to 0.5, by 0.0001 it comes out as the
// float just above 0.5 (0x3F000001).
constexpr Scale kShiftedTiny = {0.0001f, 1.0001f, 2.0001f};
constexpr Scale kShiftedSmall = {0.001f, 1.001f, 2.001f};

// Five cases on the diagonal: a perfect correlation.
const std::vector<Values> kDiagonal = {{0, 0}, {1, 1}, {2, 2}, {2, 2}, {1, 1}};

INSTANTIATE_TEST_SUITE_P(
    Cases, CorrelationOutcomeTest,
    ::testing::Combine(::testing::Values(
        OutcomeCase{"Identical", kHalf, Scales{}, 7.0f, 0,
                    "r12, scatter r34, r56 +.5000+.5000+.5000"},
        // Opposite signs count as the same magnitude.
        OutcomeCase{"IMirroredInSecondAndThird", kHalf, Scales{kSame, kSame, kMirrored, kSame},
                    7.0f, 0, "r12, scatter r34, r56 +.5000-.5000-.5000"},
        OutcomeCase{"BothMirroredInSecond", kHalf,
                    Scales{kMirrored, kMirrored, kMirrored, kSame}, 7.0f, 0,
                    "r12, scatter r34, r56 +.5000+.5000-.5000"},
        // Magnitude 1 overflows the field: "%" and eight characters.
        OutcomeCase{"PerfectCorrelation", kDiagonal, Scales{kMirrored, kMirrored, kSame, kSame},
                    5.0f, 0, "r12, scatter r34, r56 %+1.0000%-1.0000%+1.0000"},
        // n is the sample size, not the seven counted cases: 0.5897...
        OutcomeCase{"LeftOutCaseIdenticalScales", kHalf, Scales{}, 8.0f, 1,
                    "r12, scatter r34, r56 +.5897+.5897+.5897"},
        OutcomeCase{"ShiftRoundsAway", kHalf, Scales{kShiftedSmall, kShiftedSmall, kSame, kSame},
                    7.0f, 0, "r12, scatter r34, r56 +.5000+.5000+.5000"},
        // r34 and r56 agree, but differ from r12 in the last bit.
        OutcomeCase{"LastBitDifference", kHalf,
                    Scales{kShiftedTiny, kShiftedTiny, kSame, kSame}, 7.0f, 0, nullptr},
        // With a case left out the mirrored scale no longer gives the same
        // magnitude (0.5897 against 0.2308).
        OutcomeCase{"LeftOutCaseMirrored", kHalf, Scales{kMirrored, kMirrored, kSame, kSame},
                    8.0f, 1, nullptr},
        // i constant over the counted cases: every denominator is 0.
        OutcomeCase{"ConstantVariable", {{0, 1}, {1, 1}, {2, 1}, {2, 1}}, Scales{}, 4.0f, 0,
                    nullptr},
        // Only i's third scale is constant.
        OutcomeCase{"ConstantThirdScale", kHalf, Scales{kSame, kSame, kSame, {1.0f, 1.0f, 1.0f}},
                    7.0f, 0, nullptr}),
                       kEveryWayOfSumming));

class SummingTest : public CorrelationCheckTest,
                    public ::testing::WithParamInterface<Counts> {};

// Second scales of 997 to 999 are a linear image of the first, and exact
// sums would give r34 = r12; but over 42 cases the float sums round (their
// squares pass 2^24), r34 comes out as 0.7071, and the pair is dropped, from
// the counts as case by case.
TEST_P(SummingTest, LargeScalesAreSummedAsFloatsInCaseOrder) {
  std::vector<Values> cases;
  for (int k = 0; k < 6; ++k) cases.insert(cases.end(), kHalf.begin(), kHalf.end());
  SetUpPair(cases, Scales{{997.0f, 998.0f, 999.0f}, kSame, kSame, kSame}, 42.0f);
  for (int v = 0; v < 3; ++v) f.run.carried.Write(CarriedTable::kRecodeMap, 5, 997 + v, static_cast<float>(v));
  CountThePair(GetParam());
  CorrelationCheck(f.run);
  EXPECT_EQ(f.Console(), "");
  EXPECT_FALSE(ListingExists());
  EXPECT_EQ(Summary(), kSummaryBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, SummingTest, kEveryWayOfSumming);

struct ScatterCase {
  const char* label;
  float rowMax;
  float colMax;
  const char* scatter;
};
void PrintTo(const ScatterCase& c, std::ostream* os) { *os << c.label; }

class ScatterShapeTest
    : public CorrelationCheckTest,
      public ::testing::WithParamInterface<std::tuple<ScatterCase, Counts>> {};

// Rows run while the row number is within the float maximum, columns to the
// rounded maximum (ties to even); counts that fall outside are not kept.
TEST_P(ScatterShapeTest, PrintsRowsAndColumnsWithinTheMaxima) {
  const ScatterCase& c = std::get<0>(GetParam());
  SetUpPair(kHalf, Scales{kMirrored, kMirrored, kSame, kSame}, 7.0f);
  CountThePair(std::get<1>(GetParam()));
  f.run.carried.Write(CarriedValue::kScatterRowMax, c.rowMax);
  f.run.carried.Write(CarriedValue::kScatterColMax, c.colMax);
  CorrelationCheck(f.run);
  const std::string line = "r12, scatter r34, r56 +.5000-.5000+.5000\r\n";
  EXPECT_EQ(f.Console(), std::string(c.scatter) + line);
  EXPECT_EQ(Listing(), kListingBefore + c.scatter + line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScatterShapeTest,
    ::testing::Combine(::testing::Values(
        ScatterCase{"RowsToOneAndAHalf", 1.5f, 2.0f,
                    "    0    2    0\r\n"
                    "    0    1    2\r\n"},
        ScatterCase{"ColumnsToOne", 2.0f, 1.0f,
                    "    0    2\r\n"
                    "    0    1\r\n"
                    "    2    0\r\n"},
        ScatterCase{"HalvesRoundToEven", 2.5f, 1.5f,
                    "    0    2    0\r\n"
                    "    0    1    2\r\n"
                    "    2    0    0\r\n"},
        ScatterCase{"OneRow", 0.5f, 2.0f, "    0    2    0\r\n"}),
                       kEveryWayOfSumming));

TEST_F(CorrelationCheckTest, MissingCaseFileIsFileNotFound) {
  SetUpPair(kHalf, Scales{}, 7.0f);
  std::filesystem::remove(f.dir + "/KARTEJJ");
  try {
    CorrelationCheck(f.run);
    FAIL() << "no error";
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, text::kErrFileNotFound);
    EXPECT_EQ(failure.where.name, "d:KARTEJJ");
  }
  EXPECT_EQ(Summary(), kSummaryBefore);
}

}  // namespace
}  // namespace workbench
