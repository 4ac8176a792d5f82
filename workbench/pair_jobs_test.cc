#include "workbench/pair_jobs.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "testing/small_survey.h"
#include "testing/stage_fixture.h"
#include "text/run_time_error.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_output.h"
#include "workbench/carried_state.h"
#include "workbench/run_driver.h"

namespace workbench {
namespace {

using testing_support::FaultOp;

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

constexpr CarriedTable kMap = CarriedTable::kRecodeMap;

float Counter(const CarriedState& tables, int row) {
  return std::bit_cast<float>(tables.EntryBits(CarriedState::CounterId(row)));
}

// The commit rule on hand-made tables: a pair run ahead on an old copy is
// taken when what it read still stands, and not when an earlier pair changed
// it since.
struct CommitRule : ::testing::Test {
  CarriedState committed;
  CarriedState ahead;  // the copy the pair ran on

  // The pair: reads map 2 at code 5, writes map 1 at code 7 from it, reads
  // what it wrote, and counts two changes of pass 3's values.
  bool RunPair() {
    ahead.StartTracking();
    const float seen = ahead.Read(kMap, 2, 5);
    ahead.Write(kMap, 1, 7, seen + 1.0f);
    (void)ahead.Read(kMap, 1, 7);
    const bool enough = ahead.AddValueChanges(3, 2);
    ahead.StopTracking();
    return enough;
  }
};

TEST_F(CommitRule, UnchangedReadsAreTaken) {
  committed.Write(kMap, 2, 5, 1.0f);
  ahead = committed;
  RunPair();
  // An earlier pair wrote other entries, and this one the same value again.
  committed.Write(kMap, 2, 6, 2.0f);
  committed.Write(kMap, 2, 5, 1.0f);
  committed.Write(kMap, 1, 7, 9.0f);  // written by the pair before it read it
  ASSERT_TRUE(StillValid(ahead.use(), committed));
  std::vector<CarriedEntry> writes;
  for (std::uint32_t id : ahead.use().written) writes.push_back({id, ahead.EntryBits(id)});
  std::vector<CarriedEntry> handedOn;
  TakeOver(ahead.use(), writes, committed, &handedOn);
  EXPECT_EQ(committed.Read(kMap, 1, 7), 2.0f);
  EXPECT_EQ(Counter(committed, 3), 2.0f);
  EXPECT_EQ(handedOn.size(), 2u);
}

TEST_F(CommitRule, ChangedReadsAreRunAgain) {
  ahead = committed;
  RunPair();
  committed.Write(kMap, 2, 5, 2.0f);  // an earlier pair changed what it read
  EXPECT_FALSE(StillValid(ahead.use(), committed));
}

TEST_F(CommitRule, CountersKeepTheirVerdicts) {
  // Run ahead from 0 the counter ends at 2: enough. An earlier pair that
  // added changes meanwhile leaves the verdict as it was.
  ahead = committed;
  EXPECT_TRUE(RunPair());
  committed.AddValueChanges(3, 5);
  EXPECT_TRUE(StillValid(ahead.use(), committed));
  std::vector<CarriedEntry> handedOn;
  TakeOver(ahead.use(), {}, committed, &handedOn);
  EXPECT_EQ(Counter(committed, 3), 7.0f);

  // From -1 two changes are not enough; from 0 they are: run again.
  ahead = committed = CarriedState{};
  ahead.SetEntryBits(CarriedState::CounterId(3), Bits(-1.0f));
  EXPECT_FALSE(RunPair());
  EXPECT_FALSE(StillValid(ahead.use(), committed));
  // A read of the bits, not of the value: -0 is not 0.
  ahead = committed = CarriedState{};
  RunPair();
  committed.Write(kMap, 2, 5, -0.0f);
  EXPECT_NE(committed.EntryBits(CarriedState::EntryId(kMap, 2, 5)), Bits(0.0f));
  EXPECT_FALSE(StillValid(ahead.use(), committed));
}

// Entries are numbered by table, row and index alike in every copy, and
// each entry has a number of its own.
TEST(CarriedStateTest, EntriesAreNumberedAlikeInEveryCopy) {
  CarriedState a;
  a.Write(CarriedTable::kScaleValue, 6, kMaxPosition, 3.0f);
  a.Write(CarriedValue::kScatterColMax, 2.0f);
  CarriedState b;
  b.SetEntryBits(CarriedState::EntryId(CarriedTable::kScaleValue, 6, kMaxPosition), Bits(3.0f));
  EXPECT_EQ(b.Read(CarriedTable::kScaleValue, 6, kMaxPosition), 3.0f);
  EXPECT_NE(CarriedState::EntryId(CarriedTable::kRecodeMap, 1, kMaxCode),
            CarriedState::EntryId(CarriedTable::kPresentCode, 0, 0));
  EXPECT_NE(CarriedState::EntryId(CarriedTable::kPresentCode, 6, kMaxPosition),
            CarriedState::EntryId(CarriedTable::kScaleValue, 0, 0));
  EXPECT_NE(CarriedState::EntryId(CarriedTable::kScaleValue, 6, kMaxPosition),
            CarriedState::CounterId(0));
  // A copy holds the values, not the account.
  a.StartTracking();
  (void)a.Read(kMap, 1, 1);
  CarriedState c = a;
  EXPECT_FALSE(c.tracking());
  EXPECT_TRUE(c.use().reads.empty());
  EXPECT_EQ(c.Read(CarriedValue::kScatterColMax), 2.0f);
  EXPECT_EQ(a.use().reads.size(), 1u);
}

// Undoing a tracked pair leaves every entry it wrote, counters included, as
// it was before the pair, however often it wrote it.
TEST(CarriedStateTest, UndoLeavesTheTablesAsBefore) {
  CarriedState tables;
  tables.Write(kMap, 3, 4, 5.0f);
  tables.AddValueChanges(2, 1);
  const CarriedState before = tables;
  tables.StartTracking();
  tables.Write(kMap, 3, 4, 6.0f);
  tables.Write(kMap, 3, 4, 7.0f);
  tables.Write(CarriedTable::kScaleValue, 1, 2, 1.0f);
  tables.Write(CarriedValue::kScatterRowMax, 2.0f);
  EXPECT_TRUE(tables.AddValueChanges(2, 3));
  tables.AddValueChanges(2, 1);
  tables.StopTracking();
  tables.UndoTrackedWrites();
  for (std::uint32_t id : {CarriedState::EntryId(kMap, 3, 4), CarriedState::EntryId(CarriedTable::kScaleValue, 1, 2),
                           CarriedState::CounterId(2)}) {
    EXPECT_EQ(tables.EntryBits(id), before.EntryBits(id)) << id;
  }
  EXPECT_EQ(tables.Read(CarriedValue::kScatterRowMax), 0.0f);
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
                  bool report = false, bool lockstep = false) {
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
  options.aheadInLockstep = lockstep;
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

struct JobCounts {
  std::size_t taken = 0, again = 0, inOrder = 0;
  bool operator==(const JobCounts&) const = default;
};

// The note of --jobs-report.
JobCounts CountsNoted(const Outcome& noted, int jobs) {
  JobCounts counts;
  const std::string lead = std::to_string(jobs) + " threads: ";
  const std::size_t at = noted.errors.find(lead);
  EXPECT_NE(at, std::string::npos) << noted.errors;
  if (at == std::string::npos) return counts;
  const int read = std::sscanf(noted.errors.c_str() + at + lead.size(),
                               "%zu pairs taken as run ahead, %zu run again, %zu not run",
                               &counts.taken, &counts.again, &counts.inOrder);
  EXPECT_EQ(read, 3) << noted.errors;
  return counts;
}

constexpr std::size_t kSurveyPairs = JobsSurvey::kVariables * (JobsSurvey::kVariables - 1) / 2;

TEST(PairJobsTest, ManyThreadsLeaveWhatOneLeaves) {
  JobsSurvey survey;
  auto none = [](testing_support::FakePlatform&) {};
  const Outcome one = RunSurvey(survey, 1, none, true);
  ASSERT_EQ(one.exitCode, 0) << one.console;
  // The survey reaches the correlation check, and its negative code warns.
  EXPECT_NE(one.console.find("r12"), std::string::npos);
  EXPECT_NE(one.errors.find("negative code"), std::string::npos);
  for (bool lockstep : {false, true}) {
    for (int jobs : {2, 8}) {
      const Outcome many = RunSurvey(survey, jobs, none, true, false, lockstep);
      EXPECT_TRUE(many == one) << jobs << " jobs" << (lockstep ? " in lockstep: " : ": ")
                               << Difference(many, one);
    }
  }
  // Every pair is accounted for once. How many are run ahead, and how many
  // of them again, depends on how the threads are scheduled.
  const JobCounts free = CountsNoted(RunSurvey(survey, 8, none, false, true), 8);
  EXPECT_EQ(free.taken + free.again + free.inOrder, kSurveyPairs);
}

// In lockstep the same pairs are run ahead and taken, found changed and run
// again, run by the loop's thread, on every run: pairs are taken ahead,
// conflicts are found, and what is run again still leaves what one thread
// leaves (above).
TEST(PairJobsTest, InLockstepPairsAreTakenAndRunAgain) {
  JobsSurvey survey;
  auto none = [](testing_support::FakePlatform&) {};
  for (int jobs : {2, 4}) {
    const JobCounts first = CountsNoted(RunSurvey(survey, jobs, none, false, true, true), jobs);
    EXPECT_EQ(first.taken + first.again + first.inOrder, kSurveyPairs) << jobs;
    EXPECT_GT(first.taken, 0u) << jobs << " jobs";
    EXPECT_GT(first.again, 0u) << jobs << " jobs";
    // The pairs whose case files are not read yet run in order.
    EXPECT_GT(first.inOrder, 0u) << jobs << " jobs";
    for (int repeat = 0; repeat < 3; ++repeat) {
      const JobCounts again = CountsNoted(RunSurvey(survey, jobs, none, false, true, true), jobs);
      EXPECT_TRUE(again == first) << jobs << " jobs, run " << repeat << ": " << again.taken << "/"
                                  << again.again << "/" << again.inOrder << " against "
                                  << first.taken << "/" << first.again << "/" << first.inOrder;
    }
  }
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
      for (bool lockstep : {false, true}) {
        const Outcome many = RunSurvey(survey, 8, fail, false, false, lockstep);
        EXPECT_TRUE(many == one) << "fault " << static_cast<int>(op) << " at call " << nth
                                 << (lockstep ? " in lockstep: " : ": ") << Difference(many, one);
      }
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
    for (bool lockstep : {false, true}) {
      const Outcome many = RunSurvey(survey, 8, key, true, false, lockstep);
      EXPECT_TRUE(many == one) << "key at poll " << poll << (lockstep ? " in lockstep: " : ": ")
                               << Difference(many, one);
    }
  }
}

// A pair that keeps no listing removes the file of its listing's name that
// an earlier run left, and looks for none that was not there when the pair
// loop began: a removal of that name that would fail is made only when the
// file is there, with one thread and with eight.
TEST(PairJobsTest, GivenUpListingsAreRemovedOnlyWhenThere) {
  JobsSurvey survey;
  auto none = [](testing_support::FakePlatform&) {};
  const Outcome kept = RunSurvey(survey, 1, none);
  ASSERT_EQ(kept.exitCode, 0);
  // The first pair in order whose listing the run does not keep.
  std::string given;
  for (int i = 1; i < JobsSurvey::kVariables && given.empty(); ++i) {
    for (int j = i + 1; j <= JobsSurvey::kVariables && given.empty(); ++j) {
      const std::string name = PairListingName(i, j);
      if (kept.files.count(name) == 0) given = name;
    }
  }
  ASSERT_FALSE(given.empty());
  for (bool stale : {false, true}) {
    for (int jobs : {1, 8}) {
      auto setup = [&](testing_support::FakePlatform& p) {
        if (stale) testing_support::WriteBytes(survey.dir + "/out/" + given, "an earlier run's\r\n");
        p.Fail(FaultOp::kRemove, 1, EIO, "/" + given);
      };
      const Outcome run = RunSurvey(survey, jobs, setup);
      EXPECT_EQ(run.faultsHit, stale ? 1 : 0) << given << (stale ? " left" : " not left") << ", " << jobs << " jobs";
      EXPECT_EQ(run.exitCode == 0, !stale) << given << ", " << jobs << " jobs: " << run.errors;
    }
  }
  // Without the fault the earlier run's file goes.
  auto leave = [&](testing_support::FakePlatform&) {
    testing_support::WriteBytes(survey.dir + "/out/" + given, "an earlier run's\r\n");
  };
  const Outcome cleaned = RunSurvey(survey, 8, leave);
  EXPECT_TRUE(cleaned == kept) << Difference(cleaned, kept);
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

// A listing no file stood for is checked on the thread that runs its pair
// ahead; replayed, the check's outcome opens it, or fails it with the error
// the check in order gives.
TEST(PairRecorderTest, ListingCheckedAheadOpensOrFailsAsInOrder) {
  testing_support::StageFixture f;
  RunState::OutputNames names;
  names.known = true;
  const AheadChecks checks{&f.files, &f.platform, &names};
  for (const char* name : {"e:2-1.LST", "e:gone/2-1.LST"}) {
    names.dir = text::DirectoryOf(f.files.HostPath(name));
    PairRecorder recorder(false, &checks);
    recorder.Begin(1, nullptr, 2, nullptr);
    recorder.OpenHeld(kListingFile, name);
    const bool missingDir = std::string(name).find("gone") != std::string::npos;
    EXPECT_EQ(recorder.entries().back().checkError, missingDir ? ENOENT : 0) << name;
    auto failure = [&](const std::function<void()>& open) {
      try {
        open();
      } catch (const text::RunTimeFailure& e) {
        return e.number;
      }
      return 0;
    };
    const int replayed = failure([&] { Replay(recorder, f.effects); });
    const int inOrder = failure([&] { f.effects.OpenHeld(kListingFile, name); });
    EXPECT_EQ(replayed, inOrder) << name;
    EXPECT_EQ(replayed != 0, missingDir) << name;
  }
}

// What a pair's effects leave, `leaves` looked at on a fixture of its own:
// done in order, and recorded and replayed.
template <typename Pair, typename Leaves>
std::pair<std::string, std::string> InOrderAndReplayed(const Pair& pair, const Leaves& leaves) {
  testing_support::StageFixture inOrder;
  std::string one = leaves(inOrder, [&] { pair(inOrder.effects); });
  testing_support::StageFixture replayed;
  PairRecorder recorder(false);
  recorder.Begin(1, nullptr, 2, nullptr);
  pair(recorder);
  recorder.End();
  std::string many = leaves(replayed, [&] { Replay(recorder, replayed.effects); });
  return {one, many};
}

// The bytes of a held listing that its pair gives up are not copied on
// replay; when an effect fails before the listing is given up, the way out
// finds in it what it holds in order.
TEST(PairRecorderTest, GivenUpListingHoldsWhatItHoldsInOrderWhenThePairStops) {
  struct Case {
    const char* label;
    bool dateLine;  // the date line between the listing's bytes
    bool fails;     // an effect fails before the listing is given up
  };
  const Case cases[] = {
      {"given up", false, false},
      {"failure before it is given up", false, true},
      {"date line between, failure", true, true},
  };
  const std::string name = "e:2-1.LST";
  for (const Case& c : cases) {
    auto pair = [&](PairEffects& fx) {
      fx.OpenHeld(kListingFile, name);
      fx.Writer(kListingFile).WriteItem("before");
      fx.Console().WriteItem("on the console");
      fx.Writer(kListingFile).EndLine();
      if (c.dateLine) fx.ListingDateLine();
      fx.Writer(kListingFile).WriteItem("after");
      if (c.fails) fx.DeleteFile("e:NOT-THERE");
      fx.DiscardFile(kListingFile);
    };
    // What the way out leaves: the failure's number and the listing.
    auto leaves = [&](testing_support::StageFixture& f, const std::function<void()>& run) {
      int failure = 0;
      try {
        run();
      } catch (const text::RunTimeFailure& e) {
        failure = e.number;
      }
      f.files.FlushAllQuietly();
      const std::string path = f.files.HostPath(name);
      const bool there = std::filesystem::exists(path);
      return std::to_string(failure) + (there ? ": " + testing_support::ReadBytes(path) : ": none");
    };
    const auto [one, many] = InOrderAndReplayed(pair, leaves);
    EXPECT_EQ(many, one) << c.label;
    EXPECT_EQ(one.find("before") != std::string::npos, c.fails) << c.label << ": " << one;
  }
}

// A pair's console bytes go into the console's buffer at once on replay only
// where none of them makes it hand the buffer on: a console nearly full, whose
// write fails, fails at the same byte as in order, before the effects after.
TEST(PairRecorderTest, ConsoleHandedOnMidPairFailsAsInOrder) {
  const std::string name = "e:OLD.LST";
  auto pair = [&](PairEffects& fx) {
    fx.Console().WriteItem("the pair's line");
    fx.Console().EndLine();
    fx.DeleteFile(name);
    fx.Console().WriteItem("after the removal");
  };
  for (std::size_t room : {std::size_t{0}, std::size_t{5}, std::size_t{1000}}) {
    auto leaves = [&](testing_support::StageFixture& f, const std::function<void()>& run) {
      f.WriteFile("OLD.LST", "an earlier run's\r\n");
      // The buffer `room` bytes short of its bound (64 KiB), then a write that fails.
      f.console.writer().WriteRaw(std::string((1u << 16) - 1 - room, 'x'), 0);
      f.platform.Fail(testing_support::FaultOp::kConsoleWrite, 1, EIO);
      int failure = 0;
      try {
        run();
      } catch (const text::RunTimeFailure& e) {
        failure = e.number;
      }
      const bool old = std::filesystem::exists(f.files.HostPath(name));
      return std::to_string(failure) + (old ? ", old listing" : ", removed") + ", column " +
             std::to_string(f.console.writer().column()) + ", room " +
             std::to_string(f.console.writer().Room());
    };
    const auto [one, many] = InOrderAndReplayed(pair, leaves);
    EXPECT_EQ(many, one) << "room " << room;
  }
}

}  // namespace
}  // namespace workbench
