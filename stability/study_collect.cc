#include "stability/study_collect.h"

#include <exception>

namespace stability {

namespace {

std::string SeedText(const std::optional<std::uint64_t>& seed) {
  return seed ? std::to_string(*seed) : std::string("none");
}

}  // namespace

std::optional<std::string> RunProblem(const report::Results& results, const PlannedRun& run) {
  if (!results.end) return "its results file has no end record: the run was killed or is still running";
  const report::EndRecord& end = *results.end;
  if (end.kind != report::EndKind::kCompleted) {
    std::string why = "the run ended with \"" + end.ended + "\"";
    if (end.report) why += ": " + *end.report;
    return why;
  }
  if (end.exitCode && *end.exitCode != 0) {
    return "the run ended with exit code " + std::to_string(*end.exitCode);
  }
  if (results.run.resampleSeed != run.seeds.resample ||
      results.run.permuteOrderSeed != run.seeds.permuteOrder) {
    return "it was run with other seeds than the plan's (cases " +
           SeedText(results.run.resampleSeed) + ", order " +
           SeedText(results.run.permuteOrderSeed) + "; planned " +
           SeedText(run.seeds.resample) + ", " + SeedText(run.seeds.permuteOrder) + ")";
  }
  return std::nullopt;
}

CollectedStudy CollectStudy(const std::vector<PlannedRun>& runs, const ResultsSource& read) {
  CollectedStudy study;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const PlannedRun& run = runs[k];
    std::optional<std::string> problem;
    std::optional<report::Results> results;
    try {
      results = read(run.dir + "/" + kRunResultsName);
      problem = RunProblem(*results, run);
    } catch (const std::exception& failure) {
      problem = failure.what();
    }
    if (k == 0) {
      if (problem) {
        study.baseProblem = problem;
      } else {
        study.tally.AddBase(*results);
      }
    } else if (problem) {
      study.leftOut.push_back(run.name + ": " + *problem);
    } else {
      study.tally.AddReplicate(*results);
    }
  }
  return study;
}

}  // namespace stability
