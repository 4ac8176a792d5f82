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

class VerdictChannel {
 public:
  // At most `capacity` verdicts wait for the loop.
  explicit VerdictChannel(std::size_t capacity) : capacity_(capacity) {}

  // The checker's side. Give waits for room; `counts` are the checker's
  // counts so far. AwaitReport waits for the report of the pair given in
  // order; false when the channel stops.
  void Give(Verdict verdict, const PairJobCounts& counts) EXCLUDES(mutex_);
  bool AwaitReport(OrderReport* report) EXCLUDES(mutex_);

  // The loop's side.
  Verdict Take() EXCLUDES(mutex_);
  void Report(OrderReport report) EXCLUDES(mutex_);
  PairJobCounts counts() EXCLUDES(mutex_);

  void Stop() EXCLUDES(mutex_);

 private:
  const std::size_t capacity_;
  Mutex mutex_;
  CondVar verdictCv_;  // a verdict given or taken, or stop
  CondVar reportCv_;   // a report, or stop
  bool stop_ GUARDED_BY(mutex_) = false;
  std::deque<Verdict> verdicts_ GUARDED_BY(mutex_);  // in pair order
  PairJobCounts counts_ GUARDED_BY(mutex_);
  bool reported_ GUARDED_BY(mutex_) = false;
  OrderReport report_ GUARDED_BY(mutex_);
};

}  // namespace workbench

#endif  // WORKBENCH_VERDICT_CHANNEL_H_
