#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "testing/stage_fixture.h"
#include "workbench/pass_state.h"
#include "workbench/stages.h"

namespace workbench {
namespace {

// Reference A (width 1) and scaled B (width 2); the case files hold one
// case per line.
struct CrossFixture : testing_support::StageFixture {
  CrossFixture(const std::string& a, const std::string& b, int cases) {
    run.answers.variables.resize(3);
    run.answers.variables[1] = {"A", 1.0f, 1.0f, "9", 8.0f, ""};
    run.answers.variables[2] = {"B", 1.0f, 2.0f, "99", 98.0f, ""};
    run.referenceVar = 1;
    run.scaledVar = 2;
    run.answers.sampleSize = static_cast<float>(cases);
    WriteFile("KARTEA", a);
    WriteFile("KARTEB", b);
  }
};

// Passes 3 and later count the reference codes as an earlier scale recoded
// them: rounded to even, and a value without a place in the table (or below
// zero) leaves its case out, as an empty code text does.
TEST(CrossTabulationTest, PassThreeCountsReferenceCodesThroughTheSecondScale) {
  CrossFixture f("1\r\n2\r\n3\r\n4\r\n5\r\n\r\n", "10\r\n11\r\n12\r\n13\r\n14\r\n15\r\n", 6);
  RunState& run = f.run;
  run.passIndex = 3;
  run.carried.Write(CarriedTable::kRecodeMap, 2, 1, 2.5f);   // counted under 2
  run.carried.Write(CarriedTable::kRecodeMap, 2, 2, 1.5f);   // counted under 2
  run.carried.Write(CarriedTable::kRecodeMap, 2, 3, 150.0f); // beyond the 100 places of a width-1 table
  run.carried.Write(CarriedTable::kRecodeMap, 2, 4, -1.0f);
  // Code 5 was never written by the scale: it counts under 0.
  run.carried.Write(CarriedTable::kRecodeMap, 1, 1, 7.0f);   // another pass's map: not used
  PassState pass;

  CrossTabulate(run, pass);

  EXPECT_EQ(f.Console(), "B 1  2 UEBER A 1  1 Index = 3 \r\n");
  EXPECT_EQ(f.listing.bytes(), "B 1  2 ueber A 1  1 Index = 3 \r\n");
  EXPECT_EQ(pass.CrossCounts(10, 2), 1);
  EXPECT_EQ(pass.CrossCounts(11, 2), 1);
  EXPECT_EQ(pass.CrossCounts(14, 0), 1);
  int total = 0;
  for (int y = 0; y <= 99; ++y) {
    for (int x = 0; x <= 99; ++x) total += pass.CrossCounts(y, x);
  }
  EXPECT_EQ(total, 3);
  for (int y : {10, 11, 14}) EXPECT_EQ(pass.ScaledSeen[static_cast<std::size_t>(y)], 1.0f) << y;
  for (int y : {12, 13, 15}) EXPECT_EQ(pass.ScaledSeen[static_cast<std::size_t>(y)], 0.0f) << y;
  EXPECT_EQ(pass.ReferenceSeen[0], 1);
  EXPECT_EQ(pass.ReferenceSeen[2], 1);
  EXPECT_EQ(pass.ReferenceSeen[1] + pass.ReferenceSeen[7], 0);
}

// Passes 5 and 6 recode both sides, through maps 4 and 3 and then 3 and 4.
TEST(CrossTabulationTest, PassesFiveAndSixRecodeBothSides) {
  for (int p : {5, 6}) {
    CrossFixture f("1\r\n2\r\n", "10\r\n11\r\n", 2);
    RunState& run = f.run;
    run.passIndex = p;
    run.carried.Write(CarriedTable::kRecodeMap, 4, 1, 1.0f);
    run.carried.Write(CarriedTable::kRecodeMap, 4, 2, 2.0f);
    run.carried.Write(CarriedTable::kRecodeMap, 4, 10, 0.0f);
    run.carried.Write(CarriedTable::kRecodeMap, 4, 11, 2.0f);
    run.carried.Write(CarriedTable::kRecodeMap, 3, 1, 0.0f);
    run.carried.Write(CarriedTable::kRecodeMap, 3, 2, 1.0f);
    run.carried.Write(CarriedTable::kRecodeMap, 3, 10, 2.0f);
    run.carried.Write(CarriedTable::kRecodeMap, 3, 11, 1.0f);
    PassState pass;

    CrossTabulate(run, pass);

    if (p == 5) {  // reference through map 4, scaled through map 3
      EXPECT_EQ(pass.CrossCounts(2, 1), 1);
      EXPECT_EQ(pass.CrossCounts(1, 2), 1);
    } else {  // reference through map 3, scaled through map 4
      EXPECT_EQ(pass.CrossCounts(0, 0), 1);
      EXPECT_EQ(pass.CrossCounts(2, 1), 1);
    }
  }
}

// A pair's cases are counted once, at its first pass; every later pass,
// under its own roles and maps, gets the table a count of its own would
// give. Empty and negative codes, a shorter file and codes that a map
// puts out of the table are among the cases.
TEST(CrossTabulationTest, LaterPassesOfAPairGetTheTablesOfTheirOwnCount) {
  const std::string a = "1\r\n2\r\n\r\n3\r\n4\r\n1\r\n2\r\n3\r\n1\r\n";
  const std::string b = "10\r\n11\r\n-5\r\n13\r\n\r\n10\r\n-2\r\n13\r\n";
  auto prepare = [](RunState& run, int p) {
    run.passIndex = p;
    run.pairListingName = "2-1.LST";
    if (p % 2 == 0) std::swap(run.referenceVar, run.scaledVar);
    for (std::size_t code = 0; code <= 13; ++code) {
      for (std::size_t map = 1; map <= 4; ++map) {
        run.carried.Write(CarriedTable::kRecodeMap, map, code, static_cast<float>((code * map) % 7) - 0.5f * static_cast<float>(map % 2));
      }
    }
  };
  CrossFixture warm(a, b, 20);
  for (int p = 1; p <= 6; ++p) {
    CrossFixture cold(a, b, 20);
    prepare(warm.run, p);
    prepare(cold.run, p);
    PassState counted, fresh;
    CrossTabulate(warm.run, counted);
    CrossTabulate(cold.run, fresh);
    ASSERT_EQ(counted.CrossCounts.rows(), fresh.CrossCounts.rows()) << p;
    ASSERT_EQ(counted.CrossCounts.cols(), fresh.CrossCounts.cols()) << p;
    int total = 0;
    for (int y = 0; y < fresh.CrossCounts.rows(); ++y) {
      for (int x = 0; x < fresh.CrossCounts.cols(); ++x) {
        EXPECT_EQ(counted.CrossCounts(y, x), fresh.CrossCounts(y, x)) << p << ": " << y << ", " << x;
        total += fresh.CrossCounts(y, x);
      }
    }
    EXPECT_GT(total, 0) << p;
    EXPECT_EQ(counted.ScaledSeen, fresh.ScaledSeen) << p;
    EXPECT_EQ(counted.ReferenceSeen, fresh.ReferenceSeen) << p;
    if (p % 2 == 0) std::swap(warm.run.referenceVar, warm.run.scaledVar);
  }
  // The negative code was reported once, by the first pass, at the first
  // case with both code texts.
  const std::string warning = "merovant: variable B: negative code -2 in case 7 left out\n";
  const std::size_t at = warm.platform.errors.find(warning);
  EXPECT_NE(at, std::string::npos) << warm.platform.errors;
  EXPECT_EQ(warm.platform.errors.find("negative", at + warning.size()), std::string::npos);
}

}  // namespace
}  // namespace workbench
