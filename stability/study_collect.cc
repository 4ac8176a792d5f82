/*
 * Turns the results files of a study's runs into one tally plus a list of what could not be used.
 * Reader threads claim runs from a shared counter and leave each outcome in that run's slot, while
 * the calling thread takes the slots in plan order and alone touches the tally. The first run is
 * taken as the base, the others as replicates. `read` may be called from several threads at once,
 * and `runs` must outlive the returned study, whose left-out entries point into it.
 */
#include "stability/study_collect.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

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
  // A completed run that recorded no exit code passes here.
  if (end.exitCode && *end.exitCode != 0) {
    return "the run ended with exit code " + std::to_string(*end.exitCode);
  }
  // Optionals compare by presence too: two unset seeds match, but an unset one against a planned 7
  // is a mismatch, shown as "none" and "7".
  if (results.run.resampleSeed != run.seeds.resample ||
      results.run.permuteOrderSeed != run.seeds.permuteOrder) {
    return "it was run with other seeds than the plan's (cases " +
           SeedText(results.run.resampleSeed) + ", order " +
           SeedText(results.run.permuteOrderSeed) + "; planned " +
           SeedText(run.seeds.resample) + ", " + SeedText(run.seeds.permuteOrder) + ")";
  }
  return std::nullopt;
}

namespace {

// What reading one run's results file gave.
struct ReadOutcome {
  std::optional<std::string> problem;
  std::vector<PairOutcome> outcomes;
};

ReadOutcome ReadRun(const PlannedRun& run, const ResultsSource& read) {
  ReadOutcome outcome;
  try {
    // Each pair as it is read: the reader need not keep them all.
    report::ResultsHandlers handlers;
    handlers.pair = [&outcome](const report::Results& results, const report::PairRecord& pair) {
      outcome.outcomes.push_back(OutcomeOf(results.run, pair));
    };
    report::Results results = read(run.dir + "/" + kRunResultsName, handlers);
    outcome.problem = RunProblem(results, run);
    // Pairs were gathered before the end record could be judged, so those of a rejected run are
    // dropped here.
    if (outcome.problem) outcome.outcomes.clear();
  } catch (const std::exception& failure) {
    // A failure midway may leave some pairs behind. It becomes this run's problem, since an
    // exception leaving a reader thread would end the process.
    outcome.outcomes.clear();
    outcome.problem = failure.what();
  }
  return outcome;
}

void Fold(const PlannedRun& run, bool base, ReadOutcome& outcome, CollectedStudy* study) {
  // A bad base run is only noted; the replicates after it are still folded.
  if (base) {
    if (outcome.problem) {
      study->baseProblem = outcome.problem;
    } else {
      study->tally.AddBase(outcome.outcomes);
    }
  } else if (outcome.problem) {
    study->leftOut.push_back({&run, *outcome.problem});
  } else {
    study->tally.AddReplicate(outcome.outcomes);
  }
  outcome = ReadOutcome{};
}

}  // namespace

CollectedStudy CollectStudy(const std::vector<PlannedRun>& runs, const ResultsSource& read,
                            int threads) {
  CollectedStudy study;
  std::vector<std::optional<ReadOutcome>> done(runs.size());
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k = next++; k < runs.size(); k = next++) {
      ReadOutcome outcome = ReadRun(runs[k], read);
      std::lock_guard<std::mutex> lock(mutex);
      done[k] = std::move(outcome);
      ready.notify_all();
    }
  };
  std::vector<std::thread> readers;
  // Zero or negative counts as one thread; 8 threads for 3 runs start only 3.
  const auto wanted = static_cast<std::size_t>(std::max(threads, 1));
  try {
    while (readers.size() < std::min(wanted, runs.size())) readers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those there are read the rest.
  }
  // With no thread started, the caller reads every run before folding, so the waits below return
  // at once.
  if (readers.empty()) work();
  // The base run first, then the replicates in order, each as soon as it is
  // read: only the files out of order wait in memory.
  for (std::size_t k = 0; k < runs.size(); ++k) {
    ReadOutcome outcome;
    {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return done[k].has_value(); });
      outcome = std::move(*done[k]);
      done[k].reset();
    }
    Fold(runs[k], k == 0, outcome, &study);
  }
  for (std::thread& reader : readers) reader.join();
  return study;
}

}  // namespace stability
