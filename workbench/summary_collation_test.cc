#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/stage_fixture.h"
#include "text/run_time_error.h"
#include "workbench/stages.h"

namespace workbench {
namespace {

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string kHeaderABCD = "AB   12    2  CD   14    1    5    7";
const std::string kHeaderEFGH = "EF    3    1  GH    9    2   11   -1";
const std::string kCorrelation = "r12, scatter r34, r56 +.5000-.5000+.5000";

class SummaryCollationTest : public ::testing::Test {
 protected:
  void Collate(const std::string& summary) {
    f.WriteFile("summe.txt", summary);
    SummaryCollator(f.run);
  }
  std::string Out(const std::string& name) { return ReadHostFile(f.dir + "/" + name); }

  testing_support::StageFixture f;
};

TEST_F(SummaryCollationTest, JoinsHeaderAndCorrelationLine) {
  Collate(kHeaderABCD + "\r\n" + kCorrelation + "\r\n");
  const std::string joined = "AB   12    2  CD   14    1    5    7 +.5000-.5000+.5000";
  ASSERT_EQ(joined.size(), 55u);
  // The sort key from column 45 is the decimal point of r34 on.
  EXPECT_EQ(joined.substr(44), ".5000+.5000");
  EXPECT_EQ(Out("summzeil.lst"), joined + "\r\n");
  EXPECT_EQ(Out("summsort.lst"), joined + "\r\n");
  EXPECT_EQ(Out("velk3.txt"), joined + "\r\n");
  EXPECT_EQ(f.Console(), " 2 \r\n");
  // The summary itself is only read.
  EXPECT_EQ(Out("summe.txt"), kHeaderABCD + "\r\n" + kCorrelation + "\r\n");
}

struct CollationCase {
  const char* label;
  std::string summary;
  std::string collated;
};
void PrintTo(const CollationCase& c, std::ostream* os) { *os << c.label; }

class CollationCaseTest : public SummaryCollationTest,
                          public ::testing::WithParamInterface<CollationCase> {};

TEST_P(CollationCaseTest, WritesOneLinePerCompleteCorrelationLine) {
  Collate(GetParam().summary);
  EXPECT_EQ(Out("summzeil.lst"), GetParam().collated);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollationCaseTest,
    ::testing::Values(
        // A pair that failed later leaves a header that the next one replaces.
        CollationCase{"HeaderWithoutCorrelation",
                      kHeaderEFGH + "\r\n" + kHeaderABCD + "\r\n" + kCorrelation + "\r\n",
                      kHeaderABCD + " +.5000-.5000+.5000\r\n"},
        CollationCase{"CorrelationBeforeAnyHeader", kCorrelation + "\r\n" + kHeaderABCD + "\r\n",
                      " +.5000-.5000+.5000\r\n"},
        CollationCase{"CorrelationAfterWrittenOne",
                      kHeaderABCD + "\r\n" + kCorrelation + "\r\n" +
                          "r12, scatter r34, r56 -.2500+.7500-.7500\r\n",
                      kHeaderABCD + " +.5000-.5000+.5000\r\n" + " -.2500+.7500-.7500\r\n"},
        // Longer names push the pass-2 field past column 36, where it is cut.
        CollationCase{"ThreeCharacterNames",
                      "ABC   12    2  CDE   14    1    5    7\r\n" + kCorrelation + "\r\n",
                      "ABC   12    2  CDE   14    1    5   " + std::string(" +.5000-.5000+.5000\r\n")},
        CollationCase{"OnlyHeaders", kHeaderABCD + "\r\n" + kHeaderEFGH + "\r\n", ""},
        // A cut correlation line is skipped and keeps the header for the next.
        CollationCase{"ShortCorrelationPart",
                      kHeaderABCD + "\r\n" + "r12, scatter r34, r56 +.5000-.5000\r\n" +
                          "r12, scatter r34, r56 +.5000-.5000+.50\r\n" + "r12, \r\n" +
                          kCorrelation + "\r\n",
                      kHeaderABCD + " +.5000-.5000+.5000\r\n"},
        // Exactly 18 characters from the 22nd on is enough.
        CollationCase{"EighteenCharacterPart",
                      kHeaderABCD + "\r\nr12, scatter r34, r56 +.5000-.5000+.500\r\n",
                      kHeaderABCD + " +.5000-.5000+.500\r\n"},
        // Magnitude 1 widens the fields; the line is taken all the same.
        CollationCase{"OverflowFields",
                      kHeaderABCD + "\r\nr12, scatter r34, r56 %+1.0000%-1.0000%+1.0000\r\n",
                      kHeaderABCD + " %+1.0000%-1.0000%+1.0000\r\n"},
        // The prefix must match exactly, case and blank included.
        CollationCase{"NotQuiteCorrelationLines",
                      kHeaderABCD + "\r\nR12, scatter r34, r56 +.5000-.5000+.5000\r\n" +
                          kCorrelation + "\r\nr12,scatter r34, r56 +.1000+.1000+.1000\r\n" +
                          kCorrelation + "\r\n",
                      "R12, scatter r34, r56 +.5000-.5000+. +.5000-.5000+.5000\r\n"
                      "r12,scatter r34, r56 +.1000+.1000+.1 +.5000-.5000+.5000\r\n"},
        // Empty lines are passed over without using up a line: the last
        // correlation line is still joined.
        CollationCase{"EmptyLinesExamined",
                      "\r\n" + kHeaderEFGH + "\r\n\r\n\r\n" + kHeaderABCD + "\r\n\r\n" +
                          kCorrelation + "\r\n",
                      kHeaderABCD + " +.5000-.5000+.5000\r\n"},
        // Any line end will do, and a last line may lack one.
        CollationCase{"MixedLineEnds", kHeaderEFGH + "\n" + kCorrelation + "\r" + kHeaderABCD +
                                           "\r\n" + kCorrelation,
                      kHeaderEFGH + " +.5000-.5000+.5000\r\n" + kHeaderABCD +
                          " +.5000-.5000+.5000\r\n"}));

TEST_F(SummaryCollationTest, CountsNonEmptyLinesOnTheConsole) {
  std::string summary;
  for (int k = 0; k < 6; ++k) summary += kHeaderABCD + "\r\n" + kCorrelation + "\r\n\r\n";
  Collate(summary);
  EXPECT_EQ(f.Console(), " 12 \r\n");
}

TEST_F(SummaryCollationTest, OnlyHeadersGiveEmptyFiles) {
  Collate(kHeaderABCD + "\r\n" + kHeaderEFGH + "\r\n");
  for (const char* name : {"summzeil.lst", "summsort.lst", "velk3.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(f.dir + "/" + name)) << name;
    EXPECT_EQ(Out(name), "") << name;
  }
  EXPECT_EQ(f.Console(), " 2 \r\n");
}

// The result lists the pairs by the text from column 45: the magnitude of
// r34, then the r56 field; pairs with equal keys keep their summary order.
TEST_F(SummaryCollationTest, ResultIsSortedByTheR34Magnitude) {
  const std::string h1 = "A1    1    1  B1    2    1    4    4";
  const std::string h2 = "A2    1    1  B2    2    1    4    4";
  const std::string h3 = "A3    1    1  B3    2    1    4    4";
  const std::string h4 = "A4    1    1  B4    2    1    4    4";
  const std::string h5 = "A5    1    1  B5    2    1    4    4";
  Collate(h1 + "\r\nr12, scatter r34, r56 +.3000+.3000+.3000\r\n" +
          h2 + "\r\nr12, scatter r34, r56 -.7000-.7000+.7000\r\n" +
          h3 + "\r\nr12, scatter r34, r56 +.7000+.7000-.7000\r\n" +
          h4 + "\r\nr12, scatter r34, r56 -.3000-.3000+.3000\r\n" +
          h5 + "\r\nr12, scatter r34, r56 +.9000+.9000+.9000\r\n");
  const std::string sorted = h5 + " +.9000+.9000+.9000\r\n" +
                             h3 + " +.7000+.7000-.7000\r\n" +
                             h2 + " -.7000-.7000+.7000\r\n" +
                             h1 + " +.3000+.3000+.3000\r\n" +
                             h4 + " -.3000-.3000+.3000\r\n";
  EXPECT_EQ(Out("summsort.lst"), sorted);
  EXPECT_EQ(Out("velk3.txt"), sorted);
}

TEST_F(SummaryCollationTest, MissingSummaryIsFileNotFound) {
  try {
    SummaryCollator(f.run);
    FAIL() << "no error";
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, text::kErrFileNotFound);
    EXPECT_EQ(failure.where.name, "e:\\summe.txt");
  }
  EXPECT_EQ(f.Console(), "");
  EXPECT_FALSE(std::filesystem::exists(f.dir + "/summzeil.lst"));
  EXPECT_FALSE(std::filesystem::exists(f.dir + "/velk3.txt"));
}

}  // namespace
}  // namespace workbench
