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

#include "report/results_model.h"
#include "stability/replicate_plan.h"
#include "stability/stability_table.h"

namespace stability {

// Why a run's results cannot be counted; none when they can.
std::optional<std::string> RunProblem(const report::Results& results, const PlannedRun& run);

struct CollectedStudy {
  StabilityTally tally;
  std::optional<std::string> baseProblem;  // the base run cannot be used
  std::vector<std::string> leftOut;        // "0007: why", one per replicate left out
};

// Reads the results file of a run: throws std::exception with a message
// naming the file when it cannot.
using ResultsSource = std::function<report::Results(const std::string& path)>;

CollectedStudy CollectStudy(const std::vector<PlannedRun>& runs, const ResultsSource& read);

}  // namespace stability

#endif  // STABILITY_STUDY_COLLECT_H_
