// Every file operation of an import failed in turn: the first call of a
// kind, then the second, and so on until the import no longer reaches that
// call. Whichever fails, the import either leaves exactly the files of an
// undisturbed import (a failure it may pass over, such as closing its
// input) or ends with exit 1, a message naming the file or OUTDIR, and
// nothing of its own left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "import/test_support.h"
#include "testing/fake_platform.h"

namespace survey_import {
namespace {

namespace fs = std::filesystem;
using testing_support::FaultOp;

// Every file under `root` by its path below it, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      files[name + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

const char* OpName(FaultOp op) {
  switch (op) {
    case FaultOp::kOpen: return "open";
    case FaultOp::kRead: return "read";
    case FaultOp::kWrite: return "write";
    case FaultOp::kClose: return "close";
    case FaultOp::kRename: return "rename";
    case FaultOp::kRemove: return "remove";
    case FaultOp::kMakeDirectory: return "make directory";
    case FaultOp::kConsoleWrite: break;
  }
  return "console";
}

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
  std::map<std::string, int> failedRuns;  // by operation
  for (FaultOp op : testing_support::kFileFaultOps) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(OpName(op)) + " call " + std::to_string(nth));
      testing::TempDir dir;
      WriteInputs(dir);
      if (c.existingOutDir) fs::create_directory(dir / "out");
      testing_support::FakePlatform platform;
      platform.Fail(op, nth, EIO);
      testing::RunResult run = testing::RunImportCommand(Args(dir, c), &platform);
      if (platform.faults_hit == 0) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        break;
      }
      if (run.exitCode == 0) {
        EXPECT_EQ(Tree(dir.path()), complete) << run.err;
        continue;
      }
      ++failedRuns[OpName(op)];
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(Tree(dir.path()), before) << run.err;
      // The error is the last line, after any warnings about the input.
      const std::string lastLine =
          run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);  // npos + 1 == 0
      EXPECT_TRUE(lastLine.starts_with("merovant-import: " + dir.path() + "/")) << run.err;
      EXPECT_NE(run.err.find("Input/output error"), std::string::npos) << run.err;
      ASSERT_LT(nth, 1000) << "the sweep does not end";
    }
  }
  // Each kind of call the import makes on its files is one the platform
  // sees: a file opened, read or written around it would not be here.
  for (const char* op : {"open", "read", "write", "close", "rename", "make directory"}) {
    EXPECT_GT(failedRuns[op], 0) << op;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ImportFaultSweep,
                         ::testing::Values(SweepCase{"csv into a new OUTDIR", "s.csv", false},
                                           SweepCase{"csv into an empty OUTDIR", "s.csv", true},
                                           SweepCase{"sav into a new OUTDIR", "s.sav", false}));

}  // namespace
}  // namespace survey_import
