/*
 * Checks how the torn end of a summary file is completed, first as a pure function of the tail's
 * bytes, then on a file driven through SummaryLine. The file tests plant the earlier content
 * before OpenForAppend, which inspects it, and compare the whole file at the end. The fake
 * platform collects the error output and can make a write fail.
 */
#include "workbench/summary_line.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "testing/small_survey.h"
#include "text/drives.h"
#include "text/file_table.h"
#include "workbench/file_numbers.h"

namespace workbench {
namespace {

struct EndingCase {
  const char* what;
  std::string tail;
  std::string ending;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.what; }

class TornLineEndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(TornLineEndingTest, EndsOnlyATornLine) {
  EXPECT_EQ(TornLineEnding(GetParam().tail), GetParam().ending);
}

const std::string kLong(5000, 'X');

// A whole half line has at least 31 characters: two names of 2, two blanks and five fields of 5.
// The one cut inside a field has 30 and gets a plain line end. In the header line that lacks only
// its end, "14" is taken for the second name, and the five characters before its two blanks, "  CD
// ", are no number.
INSTANTIATE_TEST_SUITE_P(
    Tails, TornLineEndingTest,
    ::testing::Values(
        EndingCase{"empty file", "", ""},
        EndingCase{"whole lines", "a\r\nB8    9    3   56   60\r\n", ""},
        EndingCase{"closed by Ctrl-Z", "AB    6    1  CD   12    2   -7\x1a", ""},
        EndingCase{"torn between CR and LF", "x\r\nAB    6    1  CD   12    2   -7   40\r", "\n"},
        EndingCase{"half line after whole lines",
                   "r12, x\r\nG3    9    1  B8    9    3   56", "   -1\r\n"},
        EndingCase{"half line of one-character names", " B    6    1   A    6    1  344",
                   "   -1\r\n"},
        EndingCase{"half line with a negative field", "AB    6    1  CD   12    2   -7",
                   "   -1\r\n"},
        EndingCase{"header line missing only its line end",
                   "AB   12    2  CD   14    1   46    8", "\r\n"},
        EndingCase{"half line cut inside a field", "G3    9    1  B8    9    3   5", "\r\n"},
        EndingCase{"half line cut before the result", "G3    9    1  B8    9    3", "\r\n"},
        EndingCase{"correlation line cut", "r12, scatter r34, r56 +.67", "\r\n"},
        EndingCase{"a line longer than the tail read", kLong, "\r\n"}));

// The fix is made once, at the run's first open, and says so on stderr.
TEST(SummaryLineTest, FirstOpenOfARunEndsATornLineOnce) {
  testing_support::SmallSurvey survey;
  testing_support::FakePlatform platform;
  text::FileTable files(&platform, text::DriveMap(survey.data, survey.out));
  testing_support::WriteBytes(survey.out + "/summe.txt", "G3    9    1  B8    9    3   56");
  SummaryLine line;
  line.OpenForAppend(files);
  files.Writer(kSummaryFile).WriteItem("next");
  // Closed through the file table, not through SummaryLine, so the next OpenForAppend has to open
  // the file again. That open skips the look at the tail; otherwise the unended "next" would get a
  // CR LF before the "!".
  files.CloseFile(kSummaryFile);
  line.OpenForAppend(files);
  files.Writer(kSummaryFile).WriteItem("!");
  files.CloseFile(kSummaryFile);
  EXPECT_EQ(survey.Out("summe.txt"), "G3    9    1  B8    9    3   56   -1\r\nnext!");
  EXPECT_NE(platform.errors.find("summe.txt"), std::string::npos) << platform.errors;
}

// On an abnormal end, what stands is finished by what reached the disk:
// nothing when no byte of the half line got there.
TEST(SummaryLineTest, AbnormalEndFinishesOnlyWhatReachedTheDisk) {
  testing_support::SmallSurvey survey;
  testing_support::FakePlatform platform;
  platform.Fail(testing_support::FaultOp::kWrite, 1, ENOSPC, "summe.txt");
  text::FileTable files(&platform, text::DriveMap(survey.data, survey.out));
  // The content ends in a line end, so the first open adds nothing and the failure set above is
  // left for the flush.
  testing_support::WriteBytes(survey.out + "/summe.txt", "A\r\n");
  SummaryLine line;
  line.OpenForAppend(files);
  files.Writer(kSummaryFile).WriteItem("AB    6    1  CD   12    2   -7");
  line.HalfWritten();
  files.FlushAllQuietly();  // the first write fails: the half is lost
  line.CompleteOnAbnormalEnd(files);
  EXPECT_EQ(survey.Out("summe.txt"), "A\r\n");
  EXPECT_FALSE(line.standing());
}

}  // namespace
}  // namespace workbench
