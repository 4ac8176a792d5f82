#include "workbench/pair_jobs.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "testing/small_survey.h"
#include "workbench/carried_state.h"
#include "workbench/run_driver.h"

namespace workbench {
namespace {

using testing_support::FaultOp;

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The commit rule on hand-made tables: a pair run ahead on an old copy is
// taken when what it read still stands, and not when an earlier pair changed
// it since.
struct CommitRule : ::testing::Test {
  CarriedTables committed;
  CarriedTables ahead;  // the copy the pair ran on
  CarriedTracker tracker;

  // The pair: reads map 2 at code 5, writes map 1 at code 7 from it, reads
  // what it wrote, and counts two changes of pass 3's values.
  bool RunPair() {
    tracker.StartTracking(ahead);
    const float seen = tracker.Read(ahead.RecodeMap[2][5]);
    tracker.Write(ahead.RecodeMap[1][7], seen + 1.0f);
    (void)tracker.Read(ahead.RecodeMap[1][7]);
    const bool enough = tracker.AddValueChanges(ahead.ValueChangeCount[3], 2);
    tracker.StopTracking();
    return enough;
  }
};

TEST_F(CommitRule, UnchangedReadsAreTaken) {
  committed.RecodeMap[2][5] = 1.0f;
  ahead = committed;
  RunPair();
  // An earlier pair wrote other entries, and this one the same value again.
  committed.RecodeMap[2][6] = 2.0f;
  committed.RecodeMap[2][5] = 1.0f;
  committed.RecodeMap[1][7] = 9.0f;  // written by the pair before it read it
  ASSERT_TRUE(StillValid(tracker.use(), committed));
  std::vector<CarriedEntry> writes{{0, 0}};
  writes.clear();
  for (std::uint32_t id : tracker.use().written) writes.push_back({id, EntryBits(ahead, id)});
  std::vector<CarriedEntry> handedOn;
  TakeOver(tracker.use(), writes, committed, &handedOn);
  EXPECT_EQ(committed.RecodeMap[1][7], 2.0f);
  EXPECT_EQ(committed.ValueChangeCount[3], 2.0f);
  EXPECT_EQ(handedOn.size(), 2u);
}

TEST_F(CommitRule, ChangedReadsAreRunAgain) {
  ahead = committed;
  RunPair();
  committed.RecodeMap[2][5] = 2.0f;  // an earlier pair changed what it read
  EXPECT_FALSE(StillValid(tracker.use(), committed));
}

TEST_F(CommitRule, CountersKeepTheirVerdicts) {
  // Run ahead from 0 the counter ends at 2: enough. An earlier pair that
  // added changes meanwhile leaves the verdict as it was.
  ahead = committed;
  EXPECT_TRUE(RunPair());
  committed.ValueChangeCount[3] = 5.0f;
  EXPECT_TRUE(StillValid(tracker.use(), committed));
  std::vector<CarriedEntry> handedOn;
  TakeOver(tracker.use(), {}, committed, &handedOn);
  EXPECT_EQ(committed.ValueChangeCount[3], 7.0f);

  // From -1 two changes are not enough; from 0 they are: run again.
  ahead = committed = CarriedTables{};
  ahead.ValueChangeCount[3] = -1.0f;
  EXPECT_FALSE(RunPair());
  EXPECT_FALSE(StillValid(tracker.use(), committed));
  // A read of the bits, not of the value: -0 is not 0.
  ahead = committed = CarriedTables{};
  RunPair();
  committed.RecodeMap[2][5] = -0.0f;
  EXPECT_NE(Bits(committed.RecodeMap[2][5]), Bits(0.0f));
  EXPECT_FALSE(StillValid(tracker.use(), committed));
}

// A survey of eight variables whose pairs go through several passes and
// hand recode maps on to each other: a seeded latent trait with noise,
// widths 1 and 2, empty answers, and a negative code in one variable.
struct JobsSurvey {
  std::string dir = testing_support::MakeTempDir();
  std::string data = dir + "/data";
  static constexpr int kVariables = 12;
  static constexpr int kCases = 400;

  JobsSurvey() {
    std::filesystem::create_directories(data);
    std::mt19937 random(20261225);
    std::normal_distribution<double> normal;
    std::vector<double> latent(kCases);
    for (double& v : latent) v = normal(random);
    std::string list;
    // Classes of equal size: symmetric answer distributions, whose scales
    // survive the later passes.
    const std::vector<std::vector<double>> cuts = {
        {-0.4307, 0.4307}, {-0.6745, 0.0, 0.6745}, {-0.8416, -0.2533, 0.2533, 0.8416}};
    for (int v = 1; v <= kVariables; ++v) {
      const std::string name = "V" + std::to_string(v);
      const std::vector<double>& cut = cuts[static_cast<std::size_t>(v % 3)];
      const int width = v % 3 == 0 ? 2 : 1;
      const double loading = v % 4 == 0 ? 0.5 : 0.92;
      const double noise = std::sqrt(1.0 - loading * loading);
      std::string lines;
      for (int k = 0; k < kCases; ++k) {
        std::string id = std::to_string(100000 + k);
        const double x = loading * latent[static_cast<std::size_t>(k)] + noise * normal(random);
        int code = 1;
        for (double c : cut) code += x > c ? 1 : 0;
        // Some variables number their classes out of order.
        if (v % 5 == 0) code = static_cast<int>(cut.size()) + 2 - code;
        if (v % 5 == 2 && code == 1) code = 7;
        if (width == 2) code *= 10;
        std::string text = std::to_string(code);
        // Rare special codes, which the combinations take in.
        if (v % 2 == 1 && (k * 7 + v) % 37 == 0) text = width == 2 ? "99" : "9";
        if (v == 6 && k == 17) text = "-3";
        if (v % 4 == 0 && (k + v) % 41 == 0) {
          lines += id + "\r\n";  // no answer
          continue;
        }
        while (static_cast<int>(text.size()) < width) text = " " + text;
        lines += id + "  " + text + "\r\n";
      }
      testing_support::WriteBytes(data + "/KARTE" + name, lines);
      list += name + ",9," + std::to_string(width) + ",0," + std::to_string(width == 2 ? 90 : 9) +
              ",\"" + name + "\"\r\n";
    }
    testing_support::WriteBytes(data + "/VARS.TXT", list);
  }
  ~JobsSurvey() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string errors;
  std::map<std::string, std::string> files;
  int faultsHit = 0;
  bool operator==(const Outcome& o) const {
    return exitCode == o.exitCode && console == o.console && errors == o.errors && files == o.files;
  }
};

// Everything one run leaves: exit code, console, stderr, every output file.
template <typename Setup>
Outcome RunSurvey(const JobsSurvey& survey, int jobs, Setup&& setup, bool results = false,
                  bool report = false) {
  // One name for every run: the results file's run record names it.
  const std::string out = survey.dir + "/out";
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  testing_support::FakePlatform platform;
  platform.answers = {"d:VARS.TXT", std::to_string(JobsSurvey::kVariables),
                      std::to_string(JobsSurvey::kCases), "1"};
  setup(platform);
  RunOptions options{survey.data, out, {}};
  options.jobs = jobs;
  options.jobsReport = report;
  if (results) options.resultsPath = out + "/run.jsonl";
  Outcome outcome;
  outcome.exitCode = RunMerovant(platform, options);
  outcome.console = platform.console;
  outcome.errors = platform.errors;
  outcome.faultsHit = platform.faults_hit;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    outcome.files[entry.path().filename().string()] = testing_support::ReadBytes(entry.path().string());
  }
  return outcome;
}

// What differs between two outcomes, for the failure message.
std::string Difference(const Outcome& a, const Outcome& b) {
  std::string text;
  if (a.exitCode != b.exitCode) text += "exit code; ";
  if (a.console != b.console) text += "console; ";
  if (a.errors != b.errors) text += "stderr: " + a.errors + " / " + b.errors + "; ";
  for (const auto& [name, bytes] : a.files) {
    auto it = b.files.find(name);
    if (it == b.files.end()) {
      text += name + " only in one; ";
    } else if (it->second != bytes) {
      text += name + " differs; ";
    }
  }
  for (const auto& [name, bytes] : b.files) {
    if (a.files.find(name) == a.files.end()) text += name + " only in the other; ";
  }
  return text;
}

TEST(PairJobsTest, ManyThreadsLeaveWhatOneLeaves) {
  JobsSurvey survey;
  auto none = [](testing_support::FakePlatform&) {};
  const Outcome one = RunSurvey(survey, 1, none, true);
  ASSERT_EQ(one.exitCode, 0) << one.console;
  // The survey reaches the correlation check, and its negative code warns.
  EXPECT_NE(one.console.find("r12"), std::string::npos);
  EXPECT_NE(one.errors.find("negative code"), std::string::npos);
  for (int jobs : {2, 8}) {
    const Outcome many = RunSurvey(survey, jobs, none, true);
    EXPECT_TRUE(many == one) << jobs << " jobs: " << Difference(many, one);
  }
  // Every pair is accounted for once. How many are run ahead, and how many
  // of them again, depends on how the threads are scheduled.
  const Outcome noted = RunSurvey(survey, 8, none, false, true);
  std::size_t taken = 0, again = 0, inOrder = 0;
  const std::size_t at = noted.errors.find("8 threads: ");
  ASSERT_NE(at, std::string::npos) << noted.errors;
  ASSERT_EQ(std::sscanf(noted.errors.c_str() + at,
                        "8 threads: %zu pairs taken as run ahead, %zu run again, %zu not run",
                        &taken, &again, &inOrder),
            3);
  EXPECT_EQ(taken + again + inOrder, std::size_t{JobsSurvey::kVariables * (JobsSurvey::kVariables - 1) / 2});
}

// Each N-th write, close, rename and removal failing, and each console write:
// the run with eight threads reports the same error at the same point and
// leaves the same files as the run on one.
TEST(PairJobsTest, EveryFaultEndsAsInOrder) {
  JobsSurvey survey;
  for (FaultOp op : {FaultOp::kWrite, FaultOp::kClose, FaultOp::kRename, FaultOp::kRemove,
                     FaultOp::kConsoleWrite}) {
    for (int nth = 1;; ++nth) {
      auto fail = [&](testing_support::FakePlatform& p) { p.Fail(op, nth, nth % 2 ? EIO : ENOSPC); };
      const Outcome one = RunSurvey(survey, 1, fail);
      const Outcome many = RunSurvey(survey, 8, fail);
      EXPECT_TRUE(many == one) << "fault " << static_cast<int>(op) << " at call " << nth << ": "
                               << Difference(many, one);
      if (one.faultsHit == 0) break;
      ASSERT_NE(one.exitCode, 0);
      ASSERT_LT(nth, 400);
    }
  }
}

// A key at the N-th poll ends the run before the N-th pair in order.
TEST(PairJobsTest, KeyEndsAtTheSamePair) {
  JobsSurvey survey;
  const int pairs = JobsSurvey::kVariables * (JobsSurvey::kVariables - 1) / 2;
  for (int poll : {1, 2, 3, 9, 17, pairs}) {
    auto key = [&](testing_support::FakePlatform& p) {
      p.polls_before_keys = poll - 1;
      p.keys = "x";
    };
    const Outcome one = RunSurvey(survey, 1, key, true);
    EXPECT_NE(one.errors.find(" before pair "), std::string::npos) << one.errors;
    const Outcome many = RunSurvey(survey, 8, key, true);
    EXPECT_TRUE(many == one) << "key at poll " << poll << ": " << Difference(many, one);
  }
}

// A case file that is missing, or a directory, is found at its pair in order.
TEST(PairJobsTest, BadCaseFileEndsAsInOrder) {
  for (const char* how : {"missing", "directory"}) {
    JobsSurvey survey;
    const std::string path = survey.data + "/KARTEV6";
    std::filesystem::remove(path);
    if (std::string(how) == "directory") std::filesystem::create_directories(path);
    auto none = [](testing_support::FakePlatform&) {};
    const Outcome one = RunSurvey(survey, 1, none);
    EXPECT_NE(one.exitCode, 0) << how;
    const Outcome many = RunSurvey(survey, 8, none);
    EXPECT_TRUE(many == one) << how << ": " << Difference(many, one);
  }
}

}  // namespace
}  // namespace workbench
