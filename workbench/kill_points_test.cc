// What a run ended by a signal at one exact point leaves behind: each case
// kills a run of the near-copies survey right after one file operation, in
// a death test's child, with one thread and with four, and the files are
// then held against a complete run's. Every file of the output directory is
// either as the run found it or as a complete run leaves it, no temporary
// is left, and the results file's end record agrees with its pair records.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "testing/kill_platform.h"
#include "testing/small_survey.h"
#include "workbench/results_writer.h"
#include "workbench/run_driver.h"

namespace workbench {
namespace {

using testing_support::KillOp;
using testing_support::KillPlatform;
using Files = std::map<std::string, std::string>;

// Left in the output directory before each run: an earlier run's files of
// the names this one writes, for pairs it retains (5-2) and drops (4-1).
const std::vector<std::string> kOlderFiles = {"5-2.LST", "4-1.LST", "summzeil.lst",
                                              "summsort.lst", "velk3.txt"};

std::string Older(const std::string& name) { return "an earlier run's " + name + "\r\n"; }

Files FilesIn(const std::string& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = testing_support::ReadBytes(entry.path().string());
  }
  return files;
}

struct KillRun {
  testing_support::NearCopiesSurvey survey;
  std::string results = survey.dir + "/run.jsonl";

  KillRun() {
    for (const std::string& name : kOlderFiles) {
      testing_support::WriteBytes(survey.out + "/" + name, Older(name));
    }
  }
  int Go(testing_support::FakePlatform& platform, int jobs) {
    platform.answers = {"d:VARS.TXT", std::to_string(testing_support::NearCopiesSurvey::kVariables),
                        "200", "1"};
    RunOptions options{survey.data, survey.out, {}};
    options.jobs = jobs;
    options.resultsPath = results;
    return RunMerovant(platform, options);
  }
};

std::vector<ResultsJson> Records(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<ResultsJson> records;
  std::string line;
  while (std::getline(in, line)) records.push_back(ResultsJson::parse(line));
  return records;
}

// Each file is the one found or the complete run's; a file the complete run
// removes may also be there as it was found.
void ExpectFoundOrComplete(const Files& left, const Files& complete, const std::string& what) {
  for (const auto& [name, bytes] : left) {
    EXPECT_NE(name[0], '.') << what << ": temporary " << name << " left";
    const bool found = std::find(kOlderFiles.begin(), kOlderFiles.end(), name) != kOlderFiles.end();
    auto it = complete.find(name);
    const bool asComplete = it != complete.end() && it->second == bytes;
    const bool asFound = found && bytes == Older(name);
    // A summary cut short by the kill ends a line the complete run goes on.
    const bool summaryPart = name == "summe.txt";
    EXPECT_TRUE(asComplete || asFound || summaryPart)
        << what << ": " << name << " is neither as found nor as a complete run leaves it ("
        << bytes.size() << " bytes)";
  }
  for (const std::string& name : kOlderFiles) {
    if (complete.count(name) != 0) {
      EXPECT_EQ(left.count(name), 1u) << what << ": " << name << " gone";
    }
  }
}

// The end record after a signal counts the pair records before it, and the
// pair it was in is not among them.
void ExpectEndRecordAgrees(const std::string& path, const std::string& what) {
  const std::vector<ResultsJson> records = Records(path);
  ASSERT_GE(records.size(), 2u) << what;
  const ResultsJson& end = records.back();
  ASSERT_EQ(end["record"], "end") << what;
  // A signal after the end record is written adds nothing.
  EXPECT_TRUE(end["ended"] == "signal" || end["ended"] == "completed") << what << ": " << end["ended"];
  EXPECT_EQ(records.front()["record"], "run") << what;
  int pairs = 0;
  for (std::size_t k = 1; k + 1 < records.size(); ++k) {
    const ResultsJson& r = records[k];
    EXPECT_EQ(r["record"], "pair") << what << ": record " << k;
    if (r["record"] != "pair") continue;
    ++pairs;
    if (!end["during_pair"].is_null()) {
      EXPECT_FALSE(r["i"] == end["during_pair"]["i"] && r["j"] == end["during_pair"]["j"])
          << what << ": the end record says the run stopped in pair (" << r["i"] << ", " << r["j"]
          << "), whose record is complete";
    }
  }
  EXPECT_EQ(end["pairs_examined"], pairs) << what;
}

struct KillCase {
  const char* what;
  KillOp op;
  const char* path;  // part of the host path
  int nth;
  int signal;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.what; }

class KillPointTest : public ::testing::TestWithParam<std::tuple<KillCase, int>> {};

TEST_P(KillPointTest, LeavesFilesAsFoundOrComplete) {
  // Forked where it stands: the child writes into this test's directories.
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto& [c, jobs] = GetParam();
  const std::string what = std::string(c.what) + ", " + std::to_string(jobs) + " jobs";
  Files complete;
  {
    KillRun run;
    testing_support::FakePlatform platform;
    ASSERT_EQ(run.Go(platform, jobs), 0) << platform.errors;
    complete = FilesIn(run.survey.out);
  }
  KillRun run;
  EXPECT_EXIT(
      {
        KillPlatform platform;
        platform.KillAt(c.op, c.path, c.nth, c.signal);
        run.Go(platform, jobs);
        _exit(0);  // the kill point was never reached
      },
      ::testing::KilledBySignal(c.signal), "")
      << what;
  ExpectFoundOrComplete(FilesIn(run.survey.out), complete, what);
  ExpectEndRecordAgrees(run.results, what);
}

INSTANTIATE_TEST_SUITE_P(
    Points, KillPointTest,
    ::testing::Combine(
        ::testing::Values(
            // The results file: run record, then a record per pair.
            KillCase{"the run record written", KillOp::kWrite, "run.jsonl", 1, SIGINT},
            KillCase{"the first pair's record written", KillOp::kWrite, "run.jsonl", 2, SIGTERM},
            KillCase{"the sixth pair's record written", KillOp::kWrite, "run.jsonl", 7, SIGINT},
            KillCase{"the last pair's record written", KillOp::kWrite, "run.jsonl", 16, SIGHUP},
            KillCase{"the end record written", KillOp::kWrite, "run.jsonl", 17, SIGTERM},
            // A retained pair's listing after pass 6 and in the check.
            KillCase{"the listing written after pass 6", KillOp::kCreate, "5-2.LST", 1, SIGTERM},
            KillCase{"the listing reopened by the check", KillOp::kAppendOpen, "5-2.LST", 1,
                     SIGINT},
            KillCase{"the check's block written", KillOp::kWrite, "5-2.LST", 2, SIGHUP},
            KillCase{"the first pair's listing in place", KillOp::kRename, "2-1.LST", 1, SIGTERM},
            // The collation.
            KillCase{"the collation's temporary created", KillOp::kCreate, "summzeil.lst", 1,
                     SIGTERM},
            KillCase{"the first collated file in place", KillOp::kRename, "summzeil.lst", 1,
                     SIGINT}),
        ::testing::Values(1, 4)));

// A run killed outright leaves its temporary; the next run into the
// directory removes it.
TEST(KillPointTest, NextRunRemovesTheTemporaryOfAKilledRun) {
  // Forked where it stands: the child writes into this test's directories.
  GTEST_FLAG_SET(death_test_style, "fast");
  Files complete;
  {
    KillRun run;
    testing_support::FakePlatform platform;
    ASSERT_EQ(run.Go(platform, 1), 0) << platform.errors;
    complete = FilesIn(run.survey.out);
  }
  for (const char* name : {"summzeil.lst", "5-2.LST"}) {
    KillRun run;
    EXPECT_EXIT(
        {
          KillPlatform platform;
          platform.KillAt(KillOp::kWrite, name, 1, SIGKILL);
          run.Go(platform, 1);
          _exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    bool temporary = false;
    for (const auto& [file, bytes] : FilesIn(run.survey.out)) temporary |= file[0] == '.';
    EXPECT_TRUE(temporary) << name << ": the kill left no temporary to remove";
    testing_support::FakePlatform platform;
    EXPECT_EQ(run.Go(platform, 1), 0) << platform.errors;
    // The summary goes on from the killed run's lines, and so do the
    // collated files; the listings are the complete run's.
    for (const auto& [file, bytes] : FilesIn(run.survey.out)) {
      EXPECT_NE(file[0], '.') << name << ": temporary " << file << " left";
      if (file.find(".LST") != std::string::npos) {
        EXPECT_TRUE(complete.count(file) != 0 && complete.at(file) == bytes) << name << ": " << file;
      }
    }
  }
}

}  // namespace
}  // namespace workbench
