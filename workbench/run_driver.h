// The top-level sequence of merovant: banner, the four questions, the
// variable list, the pair loop with its pass cascade, and the collation.
#ifndef WORKBENCH_RUN_DRIVER_H_
#define WORKBENCH_RUN_DRIVER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "text/progress.h"
#include "workbench/questions.h"

namespace text {
class Platform;
}

namespace workbench {

// The most threads --jobs takes.
inline constexpr int kMaxJobs = 256;

struct RunOptions {
  std::string dataDir = ".";
  std::string outDir = ".";
  GivenAnswers given{};  // answers taken from the command line
  std::string resultsPath{};  // --results: empty for none
  // --jobs: threads for the pairs; 1 runs them all in order on this one, 0
  // takes as many as the platform has processors for the run.
  int jobs = 1;
  bool jobsReport = false;  // --jobs-report: a note of how the pairs were done
  // --progress, --no-progress: the progress line of the pair loop.
  text::ProgressChoice progress = text::ProgressChoice::kAuto;
  // --resample SEED: the cases drawn with replacement (draws.h); none for
  // the cases as they are.
  std::optional<std::uint64_t> resampleSeed{};
  // --permute-order SEED: the pairs taken with the variables in a drawn
  // order; none for list order.
  std::optional<std::uint64_t> permuteOrderSeed{};
  // For tests, no option: the threads run ahead in lockstep, so that what is
  // taken and what run again does not depend on their scheduling.
  bool aheadInLockstep = false;
};

// Runs the whole dialogue; returns the exit code (0; 255 after the error
// report or at the end of input; 2 when a given answer does not fit the
// data or the results file cannot be written).
int RunMerovant(text::Platform& platform, const RunOptions& options);

}  // namespace workbench

#endif  // WORKBENCH_RUN_DRIVER_H_
