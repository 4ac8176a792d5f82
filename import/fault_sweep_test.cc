// Every file operation of an import failed in turn: the first call of a
// kind, then the second, and so on until the import no longer reaches that
// call. Whichever fails, the import either leaves exactly the files of an
// undisturbed import (a failure it may pass over, such as closing its
// input) or ends with exit 1, a message naming the file or OUTDIR, and
// nothing of its own left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "import/test_support.h"
#include "testing/fault_sweep.h"

namespace survey_import {
namespace {

namespace fs = std::filesystem;
using testing_support::Tree;

struct SweepCase {
  const char* label;
  const char* input;  // file name in the work directory
  bool existingOutDir;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.label; }

// The inputs of every case: a CSV survey with an --order file, and an SPSS
// file, each small enough for a few hundred runs. Made once, so that every
// run reads the same bytes (the SPSS file carries its time of writing).
void WriteInputs(const testing::TempDir& dir) {
  static const testing::TempDir made;
  static const bool written = [] {
    testing::WriteFile(made / "s.csv", "a,b,c\n1,2,yes\n2,1,no\n1,1,yes\n");
    testing::WriteFile(made / "order.csv", "code,text\n1,no\n2,yes\n");
    testing::WriteFixture(
        made / "s.sav", testing::FixtureFormat::kSav,
        {testing::NumberVariable("q1", "Eins", {testing::Num(1), testing::Num(2)}),
         testing::NumberVariable("q2", "Zwei", {testing::Num(2), testing::Num(1)})});
    return true;
  }();
  (void)written;
  fs::copy(made.path(), dir.path(), fs::copy_options::recursive);
}

// The CSV survey's text variable c is ordered by the --order file.
std::vector<std::string> Args(const testing::TempDir& dir, const SweepCase& c) {
  std::vector<std::string> args = {dir / c.input, dir / "out"};
  if (std::string(c.input) == "s.csv") {
    args.insert(args.begin(), {"--order", "c=@" + (dir / "order.csv")});
  }
  return args;
}

class ImportFaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(ImportFaultSweep, EveryFailureEndsWholeOrWithNothing) {
  const SweepCase& c = GetParam();
  std::map<std::string, std::string> before;
  std::map<std::string, std::string> complete;
  {
    testing::TempDir dir;
    WriteInputs(dir);
    if (c.existingOutDir) fs::create_directory(dir / "out");
    before = Tree(dir.path());
    testing::RunResult clean = testing::RunImportCommand(Args(dir, c));
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    complete = Tree(dir.path());
  }
  testing_support::SweepFileFaults(
      [&](testing_support::FakePlatform& platform) {
        testing::TempDir dir;
        WriteInputs(dir);
        if (c.existingOutDir) fs::create_directory(dir / "out");
        testing::RunResult run = testing::RunImportCommand(Args(dir, c), &platform);
        return testing_support::SweepRun{run.exitCode, run.err, dir.path(), Tree(dir.path())};
      },
      {.before = before,
       .complete = complete,
       .program = "merovant-import",
       .callBound = 1000,
       .onFailure = [](const testing_support::SweepRun& run) {
         EXPECT_NE(run.err.find("Input/output error"), std::string::npos) << run.err;
       }});
}

INSTANTIATE_TEST_SUITE_P(Inputs, ImportFaultSweep,
                         ::testing::Values(SweepCase{"csv into a new OUTDIR", "s.csv", false},
                                           SweepCase{"csv into an empty OUTDIR", "s.csv", true},
                                           SweepCase{"sav into a new OUTDIR", "s.sav", false}));

}  // namespace
}  // namespace survey_import
