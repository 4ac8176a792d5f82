// The hand-offs between the checker of the pair loop and the loop's own
// thread (pair_jobs.h): the checker's verdicts, one per pair in pair order,
// and the loop's report of a pair it ran itself. Every field is guarded by
// the channel's mutex.
#ifndef WORKBENCH_VERDICT_CHANNEL_H_
#define WORKBENCH_VERDICT_CHANNEL_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "workbench/ahead_board.h"
#include "workbench/carried_state.h"
#include "workbench/pass_record.h"
#include "workbench/thread_annotations.h"

namespace workbench {

class PairRecorder;

// How the pairs were done, for the note of --jobs-report.
struct PairJobCounts {
  std::size_t taken = 0;    // run ahead and taken
  std::size_t again = 0;    // run ahead, then run again in order
  std::size_t inOrder = 0;  // never run ahead (run by the checker or the loop)
};

// What the loop does with pair k: replay the log of a run that the checker
// took or made, or run the pair itself on the committed tables.
struct Verdict {
  std::size_t k = 0;
  bool inOrder = true;
  std::unique_ptr<PairRecorder> recorder;  // unless in order
  PairRecord record;                       // unless in order
  std::string recordLine;                  // with a results file, unless in order
  std::size_t maker = 0;                   // of record and line (AheadTask::maker)
  // In order: the checker's tables, which it leaves alone until the loop's
  // report of the pair.
  const CarriedState* committed = nullptr;

  Verdict();
  Verdict(Verdict&&) noexcept;
  Verdict& operator=(Verdict&&) noexcept;
  ~Verdict();
};

// The loop's report of a pair it ran itself: what it changed in the tables,
// and the columns it left the console and the summary file in.
struct OrderReport {
  std::vector<CarriedEntry> changes;
  int consoleColumn = 0;
  int summaryColumn = 0;
};

// The loop, once it has done every verdict given, sleeps until a batch of
// them stands (or one it must not wait for): waking a thread costs about
// as much as replaying a pair, and the checker would pay it for each.
class VerdictChannel {
 public:
  // At most `capacity` verdicts wait for the loop; the loop is woken when
  // `batch` wait for it.
  VerdictChannel(std::size_t capacity, std::size_t batch) : capacity_(capacity), batch_(batch) {}

  // The checker's side. Give waits for room; `counts` are the checker's
  // counts so far; `urgent` wakes the loop at once (a verdict it must act on
  // before the checker goes on, or the last). Flush wakes the loop for what
  // stands, before the checker waits for anything else. AwaitReport waits
  // for the report of the pair given in order; false when the channel
  // stops.
  // `returned` (when empty) gets what the loop is done with (TakeAll).
  void Give(Verdict verdict, const PairJobCounts& counts, bool urgent,
            std::vector<SpentPair>* returned) EXCLUDES(mutex_);
  void Flush() EXCLUDES(mutex_);
  bool AwaitReport(OrderReport* report) EXCLUDES(mutex_);

  // The loop's side. TakeAll moves every verdict given into `taken` (empty
  // before), waiting for one when there is none, and takes what `spent`
  // holds back to the checker.
  void TakeAll(std::deque<Verdict>* taken, std::vector<SpentPair>* spent) EXCLUDES(mutex_);
  void Report(OrderReport report) EXCLUDES(mutex_);
  PairJobCounts counts() EXCLUDES(mutex_);

  void Stop() EXCLUDES(mutex_);

 private:
  const std::size_t capacity_;
  const std::size_t batch_;
  Mutex mutex_;
  CondVar verdictCv_;  // the loop may take verdicts, or stop
  CondVar roomCv_;     // verdicts taken, or stop
  CondVar reportCv_;   // a report, or stop
  bool stop_ GUARDED_BY(mutex_) = false;
  std::deque<Verdict> verdicts_ GUARDED_BY(mutex_);  // in pair order
  std::vector<SpentPair> returned_ GUARDED_BY(mutex_);  // done by the loop
  bool takerAsleep_ GUARDED_BY(mutex_) = false;  // the loop waits, not yet woken
  bool giverAsleep_ GUARDED_BY(mutex_) = false;  // the checker waits for room
  PairJobCounts counts_ GUARDED_BY(mutex_);
  bool reported_ GUARDED_BY(mutex_) = false;
  OrderReport report_ GUARDED_BY(mutex_);
};

}  // namespace workbench

#endif  // WORKBENCH_VERDICT_CHANNEL_H_
