// Every file operation of a report failed in turn: the first call of a
// kind, then the second, and so on until the report no longer reaches that
// call. Whichever fails, the report either leaves exactly the files of an
// undisturbed one (a failure it may pass over, such as closing an input)
// or ends with exit 1, a message naming the file or OUTDIR, and nothing of
// its own left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "import/test_support.h"
#include "report/report_run.h"
#include "report/test_support.h"
#include "testing/fault_sweep.h"

namespace report {
namespace {

namespace fs = std::filesystem;
using testing_support::Tree;

struct SweepCase {
  const char* label;
  const char* data;  // the original for the scaled copy
  bool existingOutDir;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.label; }

// The inputs of every case, made once so that every run reads the same
// bytes: a run's results with its codebook and a label text, and the
// original survey as CSV and as a Stata file.
void WriteInputs(const testing::ScratchDir& dir) {
  static const testing::ScratchDir made;
  static const bool written = [] {
    fs::copy_file(testing::TestData("two_pairs.jsonl"), made / "run.jsonl");
    fs::copy_file(testing::TestData("two_pairs_codebook.csv"), made / "CODEBOOK.csv");
    testing::WriteText(made / "LABELS.TXT", "V A Vertrauen\nV B Zufriedenheit\n");
    std::string csv = "q1,q2,q3\n";
    std::vector<survey_import::testing::Cell> numbers;
    std::vector<survey_import::testing::Cell> texts;
    for (int k = 0; k < 12; ++k) {
      csv += std::to_string(1 + k % 4) + "," + std::to_string(1 + k % 4) + "," +
             (k % 2 == 0 ? "ja" : "nein") + "\n";
      numbers.push_back(survey_import::testing::Num(1 + k % 4));
      texts.push_back(survey_import::testing::Str(k % 2 == 0 ? "ja" : "nein"));
    }
    testing::WriteText(made / "survey.csv", csv);
    survey_import::testing::WriteFixture(
        made / "survey.dta", survey_import::testing::FixtureFormat::kDta,
        {survey_import::testing::NumberVariable("q1", "Vertrauen", numbers),
         survey_import::testing::NumberVariable("q2", "Zufriedenheit", numbers),
         survey_import::testing::TextVariable("q3", "", texts)});
    return true;
  }();
  (void)written;
  fs::copy(made.path(), dir.path(), fs::copy_options::recursive);
}

ReportOptions Options(const testing::ScratchDir& dir, const SweepCase& c) {
  ReportOptions options;
  options.resultsPath = dir / "run.jsonl";
  options.outDir = dir / "out";
  options.codebookPath = dir / "CODEBOOK.csv";
  options.labelsPath = dir / "LABELS.TXT";
  options.dataPath = dir / c.data;
  return options;
}

class ReportFaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(ReportFaultSweep, EveryFailureEndsWholeOrWithNothing) {
  const SweepCase& c = GetParam();
  std::map<std::string, std::string> before;
  std::map<std::string, std::string> complete;
  {
    testing::ScratchDir dir;
    WriteInputs(dir);
    if (c.existingOutDir) fs::create_directory(dir / "out");
    before = Tree(dir.path(), true);
    std::ostringstream err;
    ASSERT_EQ(RunReport(Options(dir, c), err), 0) << err.str();
    complete = Tree(dir.path(), true);
    ASSERT_EQ(complete.count(std::string("out/scaled.") + (c.data + 7)), 1u);
  }
  testing_support::SweepFileFaults(
      [&](testing_support::FakePlatform& platform) {
        testing::ScratchDir dir;
        WriteInputs(dir);
        if (c.existingOutDir) fs::create_directory(dir / "out");
        std::ostringstream err;
        const int exitCode = RunReport(Options(dir, c), err, platform);
        return testing_support::SweepRun{exitCode, err.str(), dir.path(), Tree(dir.path(), true)};
      },
      {.before = before, .complete = complete, .program = "merovant-report", .callBound = 5000, .onFailure = {}});
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReportFaultSweep,
    ::testing::Values(SweepCase{"scaled CSV into a new OUTDIR", "survey.csv", false},
                      SweepCase{"scaled CSV into an empty OUTDIR", "survey.csv", true},
                      SweepCase{"scaled Stata file into a new OUTDIR", "survey.dta", false}));

}  // namespace
}  // namespace report
