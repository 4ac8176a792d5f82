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

// Case files read at once on several threads give the codes that reading
// each when it is first asked for gives (resampled too), and leave every
// report where it was: a short file warns when its codes are first taken,
// and until then no pair may use them off the loop's thread; a missing one
// is reported by the read in order.
TEST(CaseStoreTest, ReadAheadGivesWhatReadingInOrderGives) {
  for (bool resampled : {false, true}) {
    testing_support::StageFixture f;
    f.WriteFile("KARTEAA", "1\n2\n-3\n 4\n");
    f.WriteFile("KARTEBB", "7\n\n");
    f.WriteFile("KARTEDD", "5\n6\n7\n8\n");
    VariableList variables(5);
    variables[1] = Variable{"AA", 1, 2, "", 9, ""};
    variables[2] = Variable{"BB", 1, 1, "", 9, ""};
    variables[3] = Variable{"CC", 1, 1, "", 9, ""};
    variables[4] = Variable{"DD", 1, 1, "", 9, ""};
    CaseStore inOrder, ahead;
    if (resampled) {
      inOrder.UseResampledLines({3, 0, 0, 2});
      ahead.UseResampledLines({3, 0, 0, 2});
    }
    ahead.ReadAhead(f.files, variables, {1, 2, 3, 4}, 4, 3);
    EXPECT_EQ(f.platform.errors, "");
    EXPECT_NE(ahead.Loaded(1), nullptr);
    EXPECT_EQ(ahead.Loaded(2), nullptr);  // owes its warning
    EXPECT_EQ(ahead.Loaded(3), nullptr);  // missing
    for (int v : {1, 4, 2}) {
      const std::string before = f.platform.errors;
      const CaseColumn& a = ahead.Column(f.files, variables[static_cast<std::size_t>(v)], v, 4);
      const std::string warned = f.platform.errors.substr(before.size());
      const CaseColumn& b = inOrder.Column(f.files, variables[static_cast<std::size_t>(v)], v, 4);
      EXPECT_EQ(warned, f.platform.errors.substr(before.size() + warned.size())) << v;
      EXPECT_EQ(warned.empty(), v != 2) << v;
      EXPECT_EQ(a.codes, b.codes) << v;
      EXPECT_EQ(a.hasNegative, b.hasNegative) << v;
      EXPECT_EQ(a.presentCodes, b.presentCodes) << v;
      EXPECT_EQ(a.places, b.places) << v;
      EXPECT_EQ(ahead.Loaded(v), &a) << v;
    }
    try {
      ahead.Column(f.files, variables[3], 3, 4);
      FAIL();
    } catch (const text::RunTimeFailure& failure) {
      EXPECT_EQ(failure.number, text::kErrFileNotFound);
      EXPECT_EQ(failure.where.name, "d:KARTECC");
    }
  }
}

}  // namespace
}  // namespace workbench
