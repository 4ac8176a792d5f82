#include "workbench/run_driver.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "testing/small_survey.h"

namespace workbench {
namespace {

using testing_support::FaultOp;

// The small survey's pair (1, 2): pass 1 writes its half of the header
// line, pass 2 ends it.
constexpr const char* kHalfLine = " B    6    1   A    6    1  344";
constexpr const char* kWholeLine = " B    6    1   A    6    1  344  344\r\n";

struct SurveyRun {
  testing_support::SmallSurvey survey;
  testing_support::FakePlatform platform;
  int exitCode = -1;

  explicit SurveyRun(int variables = 2) {
    platform.answers = {"d:VARS.TXT", std::to_string(variables), "200", "1"};
  }
  void Go() { exitCode = RunMerovant(platform, RunOptions{survey.data, survey.out, {}}); }
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(RunDriverTest, CompleteRunCollates) {
  SurveyRun run;
  run.Go();
  EXPECT_EQ(run.exitCode, 0) << run.platform.console;
  EXPECT_EQ(run.survey.Out("summe.txt"), kWholeLine);
  EXPECT_EQ(run.survey.Out("velk3.txt"), "");  // no pair got a correlation line
  EXPECT_TRUE(run.survey.HasOut("summsort.lst"));
  EXPECT_EQ(run.platform.errors, "");
}

// A file that cannot be written ends the run with the report naming it, on
// the console and on stderr, and exit 255; the summary file is left ending
// in a whole line whatever had reached it.
struct FaultCase {
  const char* what;
  FaultOp op;
  int nth;
  int error;
  const char* file;
  bool sticky;
  const char* report;   // the error's number and meaning, "NN:meaning"
  const char* summary;  // summe.txt afterwards
  std::size_t keep = 0;  // bytes a failing write still writes
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class RunFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RunFaultTest, EndsWithTheReportAndWholeLines) {
  const FaultCase& c = GetParam();
  SurveyRun run;
  run.platform.Fail(c.op, c.nth, c.error, c.file, c.sticky, c.keep);
  run.Go();
  const std::string numberAndMeaning = c.report;
  const std::string report = "Error " + numberAndMeaning.substr(0, 2) + " occurred while writing e:" +
                             c.file + " (" + run.survey.out + "/" + c.file +
                             ")" + numberAndMeaning.substr(2);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_TRUE(EndsWith(run.platform.console, "\r\n" + report + "\r\n")) << run.platform.console;
  EXPECT_EQ(run.platform.errors, report + "\n");
  EXPECT_EQ(run.survey.Out("summe.txt"), c.summary);
  EXPECT_FALSE(run.survey.HasOut("velk3.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RunFaultTest,
    ::testing::Values(
        // The listing is written once, when pass 5 fails and closes it.
        FaultCase{"listing write fails", FaultOp::kWrite, 1, EIO, "2-1.LST", false,
                  "57: device I/O error", kWholeLine},
        FaultCase{"listing close fails", FaultOp::kClose, 1, EIO, "2-1.LST", false,
                  "57: device I/O error", kWholeLine},
        // The summary stays open for the run and is closed once, after the
        // last pair: every line is on disk when that close fails.
        FaultCase{"summary close fails after the last pair", FaultOp::kClose, 1, EIO, "summe.txt",
                  false, "57: device I/O error", kWholeLine},
        // Nothing of the half line reached the disk: nothing to finish.
        FaultCase{"summary write fails once under a half line", FaultOp::kWrite, 1, ENOSPC,
                  "summe.txt", false, "61: disk full", ""},
        // The disk fills up in the middle of the half line.
        FaultCase{"summary full inside the half line", FaultOp::kWrite, 1, ENOSPC, "summe.txt",
                  false, "61: disk full", " B    6    1   A \r\n", 17},
        FaultCase{"summary full from the first byte", FaultOp::kWrite, 1, ENOSPC, "summe.txt", true,
                  "61: disk full", ""},
        FaultCase{"summary full at pass 2", FaultOp::kWrite, 2, ENOSPC, "summe.txt", true,
                  "61: disk full",
                  " B    6    1   A    6    1  344"}));

// The collation's three files each take the old one's place only when they
// are complete: a fault between the writing and the rename leaves the old
// file, and the files before it are the new ones.
TEST(RunDriverTest, CollationFaultBeforeTheRenameKeepsTheOldResult) {
  const std::vector<std::string> collated = {"summzeil.lst", "summsort.lst", "velk3.txt"};
  for (std::size_t failing = 0; failing < collated.size(); ++failing) {
    SurveyRun run;
    for (const std::string& name : collated) {
      testing_support::WriteBytes(run.survey.out + "/" + name, "old " + name + "\r\n");
    }
    run.platform.Fail(FaultOp::kRename, 1, EIO, collated[failing]);
    run.Go();
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.platform.errors.rfind("Error 57 occurred while writing e:\\" + collated[failing], 0), 0u)
        << run.platform.errors;
    for (std::size_t k = 0; k < collated.size(); ++k) {
      const std::string old = "old " + collated[k] + "\r\n";
      EXPECT_EQ(run.survey.Out(collated[k]) == old, k >= failing) << collated[k];
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(run.survey.out)) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 4u);  // summe.txt and the three, nothing left over
  }
}

// A console that cannot be written ends the run like a file that cannot:
// the report goes to stderr, exit 255.
TEST(RunDriverTest, FailingConsoleIsAnError) {
  struct Case {
    int failingFlush;  // 1: the first question; 2: the end of the run
    int error;
    const char* report;
    bool collated;
  };
  for (const Case& c : {Case{1, ENOSPC, "61 occurred while writing standard output (stdout): disk full", false},
                        Case{6, EPIPE, "57 occurred while writing standard output (stdout): device I/O error", true}}) {
    SurveyRun run;
    run.platform.Fail(FaultOp::kConsoleWrite, c.failingFlush, c.error);
    run.Go();
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.platform.errors, std::string("Error ") + c.report + "\n");
    EXPECT_EQ(run.survey.HasOut("velk3.txt"), c.collated);
    EXPECT_EQ(run.survey.Out("summe.txt"), c.collated ? kWholeLine : "");
  }
}

TEST(RunDriverTest, RunRefusedWhileAnotherHoldsTheOutputDirectory) {
  SurveyRun run;
  run.platform.lock_holder = 4242;
  run.Go();
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.platform.console, "");
  EXPECT_NE(run.platform.errors.find("process 4242"), std::string::npos) << run.platform.errors;
  EXPECT_NE(run.platform.errors.find(run.survey.out), std::string::npos) << run.platform.errors;
  EXPECT_EQ(run.platform.answers.size(), 4u);  // not one question asked
  EXPECT_TRUE(std::filesystem::is_empty(run.survey.out));
}

// A key ends the run before a pair; stderr names the pair and the answer
// that goes on from there, and which pairs that examines again.
class KeyAfterPolls : public testing_support::FakePlatform {
 public:
  int quiet = 0;
  std::string PollKey() override { return quiet-- > 0 ? "" : "x"; }
};

struct KeyCase {
  int quietPolls;
  const char* message;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.quietPolls << " quiet polls"; }

class KeyEndTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyEndTest, SaysWhereTheRunStoppedAndHowToGoOn) {
  testing_support::SmallSurvey survey;
  KeyAfterPolls platform;
  platform.quiet = GetParam().quietPolls;
  platform.answers = {"d:VARS.TXT", "3", "200", "1"};
  EXPECT_EQ(RunMerovant(platform, RunOptions{survey.data, survey.out}), 0);
  EXPECT_EQ(platform.errors, GetParam().message);
  EXPECT_FALSE(survey.HasOut("velk3.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, KeyEndTest,
    ::testing::Values(
        KeyCase{0,
                "merovant: input left after the answers ended the run, as a key would, "
                "before pair (1, 2), B over A (2-1.LST); nothing was collated\n"
                "merovant: to go on from there, answer 1 to the first-variable "
                "question (--first 1)\n"},
        KeyCase{1,
                "merovant: input left after the answers ended the run, as a key would, "
                "before pair (1, 3), C over A (3-1.LST); nothing was collated\n"
                "merovant: to go on from there, answer 1 to the first-variable "
                "question (--first 1); pair (1, 2) is then examined again and added to the "
                "summary again\n"},
        KeyCase{2,
                "merovant: input left after the answers ended the run, as a key would, "
                "before pair (2, 3), C over B (3-2.LST); nothing was collated\n"
                "merovant: to go on from there, answer 2 to the first-variable "
                "question (--first 2)\n"}));

}  // namespace
}  // namespace workbench
