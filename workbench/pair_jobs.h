// The pair loop on several threads. Every pair's outputs are made in order
// by the loop's own thread; the work is done ahead. Threads run the next
// pairs, each on its own copy of the carried tables (carried_state.h), with
// their outputs in a log (pair_output.h). A checker thread, which keeps the
// committed tables, takes the pairs in order: a pair run ahead whose every
// table entry read still holds the value the pair saw is taken (its writes
// go into the committed tables); any other is run again by the checker on
// the committed tables, its outputs in a log as well. The loop's thread
// replays the logs in order through the run's files and console, so that
// every byte, system call and error comes at the point it comes on one
// thread, and polls the keys before each pair as the loop on one thread
// does.
//
// A pair whose case files have not been read yet, or whose negative codes
// still have a warning to give, or that needs anything else only the
// platform gives, is run by the loop's thread itself, on the committed
// tables, while the checker waits: only that thread reads case files and
// writes to stderr, so that they come in their order. No other thread
// touches the platform or takes a signal.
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
  std::size_t inOrder = 0;  // never run ahead (run by the checker or the loop)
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

  // Does pair k's outputs on the run state, whose pairs before k are done
  // and whose referenceVar, scaledVar and pairListingName name pair k: the
  // log the checker gives for it, or the pair itself.
  void Commit(std::size_t k);

  // Final once the last pair is done.
  const PairJobCounts& counts() const;

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace workbench

#endif  // WORKBENCH_PAIR_JOBS_H_
