// The pair loop on several threads. Pairs are done in order, one after the
// other, on the run state; meanwhile other threads run the next pairs ahead,
// each on its own copy of the carried tables (carried_state.h) and with its
// outputs in a log (pair_output.h). When the loop comes to a pair run ahead,
// it takes that run if every table entry the pair read still holds the value
// the pair saw, and then replays the pair's log through the run's own files
// and console; otherwise it runs the pair again itself. Either way the pair
// does exactly what it does on one thread, and so does every output: the
// replay makes the same calls in the same order as the run in order does.
//
// A pair whose case files have not been read yet, or whose negative codes
// still have a warning to give, is not run ahead: only the loop reads case
// files and writes to stderr, so that they come in their order. Threads
// other than the loop's never touch the platform and never see a signal.
#ifndef WORKBENCH_PAIR_JOBS_H_
#define WORKBENCH_PAIR_JOBS_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "workbench/run_state.h"

namespace workbench {

struct PairRef {
  int i = 0;  // the reference variable of pass 1
  int j = 0;  // the scaled variable of pass 1
};

// "j-i.LST".
std::string PairListingName(int i, int j);

// How the pairs were done, for the note of --jobs-report.
struct PairJobCounts {
  std::size_t taken = 0;    // run ahead and taken
  std::size_t again = 0;    // run ahead, then run again in order
  std::size_t inOrder = 0;  // never run ahead
};

class PairJobs {
 public:
  // `jobs` - 1 threads run ahead of the loop on `run` (the loop's own thread
  // is the last job), at most a few pairs each.
  PairJobs(RunState& run, std::vector<PairRef> pairs, int jobs);
  // Stops the threads; what they ran ahead is dropped.
  ~PairJobs();
  PairJobs(const PairJobs&) = delete;
  PairJobs& operator=(const PairJobs&) = delete;

  // Does pair k on the run state, whose pairs before k are done and whose
  // referenceVar, scaledVar and pairListingName name pair k.
  void Commit(std::size_t k);

  // Final once the last pair is done.
  const PairJobCounts& counts() const;

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace workbench

#endif  // WORKBENCH_PAIR_JOBS_H_
