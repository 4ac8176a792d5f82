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
//
// Who owns what: the loop's thread owns the run state and its effects; the
// checker owns the committed tables (lent to the loop for a pair the loop
// runs, while the checker waits) and reads the loop's case store, which
// changes only while the checker waits so; each worker owns its copies of
// the tables. They share only the board (ahead_board.h) and the verdict
// channel (verdict_channel.h).
#ifndef WORKBENCH_PAIR_JOBS_H_
#define WORKBENCH_PAIR_JOBS_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "workbench/ahead_board.h"
#include "workbench/pair_output.h"
#include "workbench/run_state.h"
#include "workbench/verdict_channel.h"

namespace workbench {

// "j-i.LST".
std::string PairListingName(int i, int j);

class PairJobs {
 public:
  // `jobs` - 1 threads run ahead of the loop on `run` (the loop's own thread
  // is the last job), at most a few pairs each. `lockstep` (for tests) makes
  // what is run ahead, taken and run again independent of the scheduling
  // (ahead_board.h).
  PairJobs(RunState& run, std::vector<PairRef> pairs, int jobs, bool lockstep = false);
  // Stops the threads; what they ran ahead is dropped.
  ~PairJobs();
  PairJobs(const PairJobs&) = delete;
  PairJobs& operator=(const PairJobs&) = delete;

  // Does pair k's outputs on the run state, whose pairs before k are done
  // and whose referenceVar, scaledVar and pairListingName name pair k: the
  // log the checker gives for it, or the pair itself.
  void Commit(std::size_t k);

  // Final once the last pair is done.
  PairJobCounts counts();

 private:
  class Checker;
  struct Worker;
  void Work(Worker& w);
  // Runs a claimed task; `ranWith` gets the view it was finished with.
  void RunClaimed(Worker& w, AheadTask& task, AheadBoard::View* ranWith = nullptr);
  void LookAgain(Worker& w, AheadTask& task, const AheadBoard::View& ranWith);
  void StopAndJoin();

  RunState& run_;
  // The checks a log makes ahead, where the platform allows.
  const AheadChecks* checks() const { return checkAhead_ ? &checks_ : nullptr; }

  const bool utf8Console_;
  const bool lockstep_;
  const AheadChecks checks_;
  const bool checkAhead_;
  AheadBoard board_;
  VerdictChannel channel_;
  std::deque<Verdict> taken_;  // the loop's: verdicts taken, not yet done
  std::vector<SpentPair> spent_;  // the loop's: done, to be given back
  std::size_t lastMaker_ = AheadBoard::kHelper;  // of the run's pair record now
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<Checker> checker_;
  std::thread checkerThread_;
};

}  // namespace workbench

#endif  // WORKBENCH_PAIR_JOBS_H_
