#include "workbench/case_file.h"

#include <gtest/gtest.h>

#include "testing/stage_fixture.h"
#include "workbench/case_pairs.h"

namespace workbench {
namespace {

struct CutCase {
  const char* line;
  int start;
  int width;
  const char* text;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << "columns " << c.start << " width " << c.width << " of \"" << c.line << "\""; }

class CodeTextTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CodeTextTest, CutsTheColumns) {
  const CutCase& c = GetParam();
  EXPECT_EQ(CodeText(c.line, c.start, c.width), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeTextTest,
    ::testing::Values(CutCase{"01234567897", 12, 2, ""},       // eleven characters
                      CutCase{"012345678907", 12, 2, "7"},     // twelve: the shorter rest
                      CutCase{"0123456789  5", 11, 2, "  "},   // blanks are a code text
                      CutCase{"ab", 1, 3, "ab"},
                      CutCase{"", 1, 1, ""}));

// Two variables over the same short files: the walk stops with the shorter
// file, leaves out empty code texts and negative codes, and reports the first
// negative code of a variable once.
TEST(CasePairsTest, CountsOnlyCasesWithBothCodes) {
  testing_support::StageFixture f;
  f.WriteFile("KARTEAA", "1\r\n2\r\n\r\n-3\r\n4\r\n5\r\n6\r\n");
  f.WriteFile("KARTEBB", " 7\r\n  \r\n8\r\n9\r\n-1\r\n12abc\r\n");
  RunState& run = f.run;
  run.answers.variables.resize(3);
  run.answers.variables[1] = Variable{"AA", 1, 2, "", 9, ""};
  run.answers.variables[2] = Variable{"BB", 1, 2, "", 9, ""};
  run.answers.sampleSize = 100;
  CasePair pair = OpenCasePair(run, 1, 2);
  std::vector<std::pair<int, int>> seen;
  ForEachCountedCase(run, pair, 1, 2, [&](int x, int y) { seen.emplace_back(x, y); });
  std::vector<std::pair<int, int>> expected = {{1, 7}, {2, 0}, {5, 12}};
  EXPECT_EQ(seen, expected);
  // The codes that occur, and each case's place among them; empty and
  // negative codes take the place after the last.
  EXPECT_EQ(pair.reference->presentCodes, (std::vector<std::int16_t>{1, 2, 4, 5, 6}));
  EXPECT_EQ(pair.reference->places, (std::vector<std::uint16_t>{0, 1, 5, 5, 2, 3, 4}));
  EXPECT_EQ(pair.scaled->presentCodes, (std::vector<std::int16_t>{0, 7, 8, 9, 12}));
  EXPECT_EQ(pair.scaled->places, (std::vector<std::uint16_t>{1, 0, 2, 3, 5, 4}));
  EXPECT_NE(f.platform.errors.find("AA"), std::string::npos);
  EXPECT_NE(f.platform.errors.find("BB"), std::string::npos);
  // A second walk warns no more.
  std::string before = f.platform.errors;
  ForEachCountedCase(run, pair, 1, 2, [](int, int) {});
  EXPECT_EQ(f.platform.errors, before);
}

TEST(CasePairsTest, ReadsAtMostTheSampleSize) {
  testing_support::StageFixture f;
  f.WriteFile("KARTEAA", "1\n2\n3\n4\n");
  f.WriteFile("KARTEBB", "1\n2\n3\n4\n");
  RunState& run = f.run;
  run.answers.variables.resize(3);
  run.answers.variables[1] = Variable{"AA", 1, 1, "", 9, ""};
  run.answers.variables[2] = Variable{"BB", 1, 1, "", 9, ""};
  run.answers.sampleSize = 2;
  int counted = 0;
  ForEachCountedCase(run, OpenCasePair(run, 1, 2), 1, 2, [&](int, int) { ++counted; });
  EXPECT_EQ(counted, 2);
}

TEST(CasePairsTest, MissingCaseFileIsFileNotFound) {
  testing_support::StageFixture f;
  f.WriteFile("KARTEAA", "1\n");
  RunState& run = f.run;
  run.answers.variables.resize(3);
  run.answers.variables[1] = Variable{"AA", 1, 1, "", 9, ""};
  run.answers.variables[2] = Variable{"BB", 1, 1, "", 9, ""};
  run.answers.sampleSize = 2;
  try {
    OpenCasePair(run, 1, 2);
    FAIL();
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, text::kErrFileNotFound);
    EXPECT_EQ(failure.where.name, "d:KARTEBB");
  }
}

}  // namespace
}  // namespace workbench
