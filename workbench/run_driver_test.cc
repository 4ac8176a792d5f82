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
// The six-pass survey's pair (1, 2).
constexpr const char* kSixPassLine = " B    6    1   A    6    1  562  562\r\n";

template <typename Survey>
struct SurveyRunOf {
  Survey survey;
  testing_support::FakePlatform platform;
  int exitCode = -1;

  explicit SurveyRunOf(int variables = 2) {
    platform.answers = {"d:VARS.TXT", std::to_string(variables), "200", "1"};
  }
  void Go() { exitCode = RunMerovant(platform, RunOptions{survey.data, survey.out, {}}); }
};
using SurveyRun = SurveyRunOf<testing_support::SmallSurvey>;
using SixPassRun = SurveyRunOf<testing_support::SixPassSurvey>;

// The head of the account on stderr after a complete run of the small
// survey, whose one pair fails pass 5.
const std::string kSmallSurveyAccount =
    "merovant: 1 pair examined, 0 retained\n"
    "merovant:   ended in pass 5: 1 (scale rejected 1)\n";

bool StartsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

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
  EXPECT_TRUE(StartsWith(run.platform.errors, kSmallSurveyAccount)) << run.platform.errors;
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
  // The listing of the pair the run ended in, put in place as far as it
  // went, which stderr names as incomplete; nullptr for none.
  const char* cutListing;
  std::size_t keep = 0;  // bytes a failing write still writes
  // The six-pass survey, whose pair's listing is written at all.
  bool sixPasses = false;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class RunFaultTest : public ::testing::TestWithParam<FaultCase> {};

template <typename Run>
void ExpectFaultEnd(const FaultCase& c) {
  Run run;
  run.platform.Fail(c.op, c.nth, c.error, c.file, c.sticky, c.keep);
  run.Go();
  const std::string numberAndMeaning = c.report;
  const std::string report = "Error " + numberAndMeaning.substr(0, 2) + " occurred while writing e:" +
                             c.file + " (" + run.survey.out + "/" + c.file +
                             ")" + numberAndMeaning.substr(2);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_TRUE(EndsWith(run.platform.console, "\r\n" + report + "\r\n")) << run.platform.console;
  std::string errors = report + "\n";
  if (c.cutListing != nullptr) {
    errors += std::string("merovant: e:") + c.cutListing + " (" + run.survey.out + "/" +
              c.cutListing + ") is incomplete: the run ended before its pair was done\n";
  }
  EXPECT_EQ(run.platform.errors, errors);
  EXPECT_EQ(run.survey.Out("summe.txt"), c.summary);
  EXPECT_FALSE(run.survey.HasOut("velk3.txt"));
}

TEST_P(RunFaultTest, EndsWithTheReportAndWholeLines) {
  const FaultCase& c = GetParam();
  if (c.sixPasses) {
    ExpectFaultEnd<SixPassRun>(c);
  } else {
    ExpectFaultEnd<SurveyRun>(c);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RunFaultTest,
    ::testing::Values(
        // The listing is held in memory until pass 6 has passed; then it is
        // written at once, and the file closed.
        FaultCase{"listing write fails after pass 6", FaultOp::kWrite, 1, EIO, "2-1.LST", false,
                  "57: device I/O error", kSixPassLine, "2-1.LST", 0, true},
        FaultCase{"listing full after pass 6", FaultOp::kWrite, 1, ENOSPC, "2-1.LST", false,
                  "61: disk full", kSixPassLine, "2-1.LST", 0, true},
        FaultCase{"listing close fails after pass 6", FaultOp::kClose, 1, EIO, "2-1.LST", false,
                  "57: device I/O error", kSixPassLine, "2-1.LST", 0, true},
        // The summary stays open for the run and is closed once, after the
        // last pair: every line is on disk when that close fails.
        FaultCase{"summary close fails after the last pair", FaultOp::kClose, 1, EIO, "summe.txt",
                  false, "57: device I/O error", kWholeLine, nullptr},
        // Nothing of the half line reached the disk: nothing to finish.
        FaultCase{"summary write fails once under a half line", FaultOp::kWrite, 1, ENOSPC,
                  "summe.txt", false, "61: disk full", "", "2-1.LST"},
        // The disk fills up in the middle of the half line.
        FaultCase{"summary full inside the half line", FaultOp::kWrite, 1, ENOSPC, "summe.txt",
                  false, "61: disk full", " B    6    1   A \r\n", "2-1.LST", 17},
        FaultCase{"summary full from the first byte", FaultOp::kWrite, 1, ENOSPC, "summe.txt", true,
                  "61: disk full", "", "2-1.LST"},
        FaultCase{"summary full at pass 2", FaultOp::kWrite, 2, ENOSPC, "summe.txt", true,
                  "61: disk full",
                  " B    6    1   A    6    1  344", "2-1.LST"}));

// A pair that fails a pass writes no listing; a listing of its name left by
// an earlier run is removed (its absence, the usual case, is fine), and a
// removal that fails otherwise ends the run with error 53. Pair (1, 2) of
// the small survey fails pass 5.
TEST(RunDriverTest, FailedPairRemovesAnOlderListing) {
  struct Case {
    const char* what;
    bool olderListing;
    int removalError;  // 0: the removal works
    int exitCode;
    const char* errors;
  };
  const std::string report =
      "Error 53 occurred while deleting e:2-1.LST (%/2-1.LST): file not found\n";
  for (const Case& c : {Case{"no older listing", false, 0, 0, "account"},
                        Case{"an older listing", true, 0, 0, "account"},
                        Case{"its removal fails", true, EACCES, 255, "report"}}) {
    SurveyRun run;
    const std::string older = "merovant 01-02-2025 10:00:00\r\nan earlier run\r\n";
    if (c.olderListing) testing_support::WriteBytes(run.survey.out + "/2-1.LST", older);
    if (c.removalError != 0) run.platform.Fail(FaultOp::kRemove, 1, c.removalError, "2-1.LST");
    run.Go();
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    std::string errors = c.errors;
    if (errors == "report") {
      errors = report;
      errors.replace(errors.find('%'), 1, run.survey.out);
    }
    if (errors == "account") {
      EXPECT_TRUE(StartsWith(run.platform.errors, kSmallSurveyAccount)) << c.what << run.platform.errors;
    } else {
      EXPECT_EQ(run.platform.errors, errors) << c.what;
    }
    EXPECT_EQ(run.survey.HasOut("2-1.LST"), c.removalError != 0) << c.what;
    if (c.removalError != 0) {
      EXPECT_EQ(run.survey.Out("2-1.LST"), older) << c.what;
    }
    EXPECT_EQ(run.survey.Out("summe.txt"), kWholeLine) << c.what;
  }
}

// An error in the middle of a pair writes what the pair's listing holds so
// far into its file on the way out, as an open listing file would have been
// flushed: the date line and every pass up to the one that failed to write
// the summary.
TEST(RunDriverTest, ErrorInsideAPairLeavesItsListingSoFar) {
  struct Case {
    int failingWrite;  // of the summary: 1 at the end of pass 1, 2 of pass 2
    const char* lastPass;
    const char* nextPass;
  };
  for (const Case& c : {Case{1, "B 6  1 ueber A 6  1 Index = 1 \r\n", "Index = 2"},
                        Case{2, "A 6  1 ueber B 6  1 Index = 2 \r\n", "Index = 3"}}) {
    SurveyRun run;
    run.platform.Fail(FaultOp::kWrite, c.failingWrite, ENOSPC, "summe.txt", true);
    run.Go();
    EXPECT_EQ(run.exitCode, 255);
    const std::string listing = run.survey.Out("2-1.LST");
    EXPECT_EQ(listing.rfind("merovant 12-23-2026 08:05:09\r\nB 6  1 ueber A 6  1 Index = 1 \r\n", 0), 0u)
        << listing;
    EXPECT_NE(listing.find(c.lastPass), std::string::npos) << listing;
    EXPECT_TRUE(EndsWith(listing, "CHI2  344 Komb Ties 0  0 \r\n")) << listing;
    EXPECT_EQ(listing.find(c.nextPass), std::string::npos) << listing;
  }
}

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

// A device in the place of an input file is refused at its open, never read
// without end: the variable list, a case file, and the summary file read
// back by the collation.
TEST(RunDriverTest, DeviceInPlaceOfAnInputIsRefused) {
  struct Case {
    const char* file;  // made a link to the device
    const char* device;
    const char* first;  // the first-variable answer
    const char* report;
    const char* before = "";  // what stderr holds before the report
  };
  for (const Case& c :
       {Case{"data/VARS.TXT", "/dev/zero", "1", "opening d:VARS.TXT (%/data/VARS.TXT)"},
        Case{"data/KARTEB", "/dev/zero", "1", "opening d:KARTEB (%/data/KARTEB)"},
        // The last variable first: no pair writes the summary before it is read.
        Case{"out/summe.txt", "/dev/full", "3", "opening e:\\summe.txt (%/out/summe.txt)",
             "merovant: first variable 3: the answers leave no pair of the 3 variables from "
             "variable 3 on; the first variable can be 1 to 2 (1 examines all 3 pairs); nothing "
             "is examined\n"}}) {
    SurveyRun run(3);
    run.platform.answers.back() = c.first;
    const std::string link = run.survey.dir + "/" + c.file;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(c.device, link);
    run.Go();
    std::string report = std::string(c.before) + "Error 75 occurred while " + c.report +
                         ": path/file access error (a device, not a file)\n";
    report.replace(report.find('%'), 1, run.survey.dir);
    EXPECT_EQ(run.exitCode, 255) << c.file;
    EXPECT_EQ(run.platform.errors, report) << c.file;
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

// A refused run touches nothing: not the output directory, not the results
// file the other run is writing, and it creates no results file of its own.
TEST(RunDriverTest, RunRefusedWhileAnotherHoldsTheOutputDirectory) {
  const std::string holders = "{\"record\":\"run\",\"format\":\"merovant-results\"}\n";
  for (const char* results : {"", "holders.jsonl", "mine.jsonl"}) {
    SurveyRun run;
    const std::string resultsDir = run.survey.dir + "/results";
    std::filesystem::create_directories(resultsDir);
    testing_support::WriteBytes(resultsDir + "/holders.jsonl", holders);
    run.platform.lock_holder = 4242;
    RunOptions options{run.survey.data, run.survey.out, {}};
    if (*results != '\0') options.resultsPath = resultsDir + "/" + results;
    EXPECT_EQ(RunMerovant(run.platform, options), 255) << results;
    EXPECT_EQ(run.platform.console, "");
    EXPECT_NE(run.platform.errors.find("process 4242"), std::string::npos) << run.platform.errors;
    EXPECT_NE(run.platform.errors.find(run.survey.out), std::string::npos) << run.platform.errors;
    EXPECT_EQ(run.platform.answers.size(), 4u);  // not one question asked
    EXPECT_TRUE(std::filesystem::is_empty(run.survey.out));
    EXPECT_EQ(testing_support::ReadBytes(resultsDir + "/holders.jsonl"), holders) << results;
    EXPECT_FALSE(std::filesystem::exists(resultsDir + "/mine.jsonl")) << results;
  }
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
