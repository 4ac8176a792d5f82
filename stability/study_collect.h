// Reading a study's finished runs into its tally. A replicate whose
// results file is missing, unreadable, cut off, or from a run that did not
// complete, or that was run with other seeds than the plan's, is left out
// and named, never counted.
#ifndef STABILITY_STUDY_COLLECT_H_
#define STABILITY_STUDY_COLLECT_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/results/results_model.h"
#include "report/results/results_reader.h"
#include "stability/replicate_plan.h"
#include "stability/stability_table.h"

namespace stability {

// Why a run's results cannot be counted; none when they can.
std::optional<std::string> RunProblem(const report::Results& results, const PlannedRun& run);

// A replicate left out, and why.
struct LeftOut {
  const PlannedRun* run = nullptr;
  std::string why;
  bool operator==(const LeftOut&) const = default;
};

struct CollectedStudy {
  StabilityTally tally;
  std::optional<std::string> baseProblem;  // the base run cannot be used
  std::vector<LeftOut> leftOut;            // in the plan's order
};

// Reads the results file of a run, handing each pair record to `handlers`
// as it is read: throws std::exception with a message naming the file when
// it cannot.
using ResultsSource = std::function<report::Results(const std::string& path,
                                                    const report::ResultsHandlers& handlers)>;

// Reads up to `threads` results files at a time and folds them into the
// tally in the plan's order, so that the tally is the same for any number
// of threads.
CollectedStudy CollectStudy(const std::vector<PlannedRun>& runs, const ResultsSource& read,
                            int threads = 1);

}  // namespace stability

#endif  // STABILITY_STUDY_COLLECT_H_
