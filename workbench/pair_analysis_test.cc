/*
 * Builds a run state by hand around a fake platform and a small survey on disk, calls PairAnalysis
 * once, and checks what that single pass leaves: the end of the console output, the pass result,
 * the summary file and the presence of the listing. The three cases differ in the pair chosen, and
 * so in the exit taken.
 */
#include <string>

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "testing/small_survey.h"
#include "text/console.h"
#include "text/drives.h"
#include "text/file_table.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_output.h"
#include "workbench/run_state.h"
#include "workbench/stages.h"
#include "workbench/variable_list.h"

namespace workbench {
namespace {

// Pass 1 of one pair of the small survey, run whole: the exit each kind of
// pair takes decides the result, the summary's half line and whether the
// pair's listing survives.
struct PassCase {
  const char* what;
  int scaled;
  int reference;
  std::string consoleEnd;  // the last lines the pass shows
  float result;
  const char* summary;  // the summary file after the pass
  bool listingKept;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.what; }

class PairAnalysisTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(PairAnalysisTest, FirstPassEndsByItsExit) {
  const PassCase& c = GetParam();
  testing_support::SmallSurvey survey;
  testing_support::FakePlatform platform;
  text::Console console(&platform);
  text::FileTable files(&platform, text::DriveMap(survey.data, survey.out));
  RunState run;
  run.console = &console;
  run.files = &files;
  DirectEffects effects(run);
  run.effects = &effects;
  run.answers.variableCountM = 3;
  run.answers.sampleSize = 200.0f;
  // Four entries for three variables: the pair's indexes count from 1, and entry 0 is not used.
  run.answers.variables.assign(4, Variable{});
  LoadVariableList(files, "d:VARS.TXT", 3, &run.answers.variables);
  run.referenceVar = c.reference;
  run.scaledVar = c.scaled;
  // RunPair sets these two before each pass; the test calls PairAnalysis directly and so must do
  // it itself.
  run.passIndex = 1;
  run.passResult = 0.0f;
  run.pairListingName = std::to_string(c.scaled) + "-" + std::to_string(c.reference) + ".LST";

  PairAnalysis(run);
  // Files are closed and the console flushed before the comparisons, so that no output is still
  // held back when it is read.
  files.CloseAll();
  console.Flush();

  // Without this check a shorter output would make the unsigned subtraction below wrap around, and
  // substr would throw instead of the test failing with a message.
  ASSERT_GE(platform.console.size(), c.consoleEnd.size());
  EXPECT_EQ(platform.console.substr(platform.console.size() - c.consoleEnd.size()), c.consoleEnd)
      << platform.console;
  EXPECT_EQ(run.passResult, c.result);
  EXPECT_EQ(survey.Out("summe.txt"), c.summary);
  EXPECT_EQ(survey.HasOut(run.pairListingName), c.listingKept);
}

// In the related pair 344 appears three times: on the console, as the result and at the end of the
// half line, which has no line break after one pass.
INSTANTIATE_TEST_SUITE_P(
    Exits, PairAnalysisTest,
    ::testing::Values(
        PassCase{"related pair: scale, recode, structure test passes", 2, 1,
                 "CHI2  344 Komb Ties 0  0 \r\n", 344.0f, " B    6    1   A    6    1  344", true},
        PassCase{"unrelated pair: a constant profile aborts the pass", 3, 1,
                 "C 6  1 UEBER A 6  1 Index = 1 \r\n", 0.0f, "", false},
        PassCase{"no order of the scale: the rejected scale ends the pass", 3, 2,
                 "C 6  1 UEBER B 6  1 Index = 1 \r\nKomb Ties 0  0 \r\n", -1.0f, "", false}));

}  // namespace
}  // namespace workbench
