// The board between the checker of the pair loop and the threads that run
// pairs ahead (pair_jobs.h): the pairs queued for them, their state, and the
// changes of the committed pairs that the threads' copies of the tables
// still lack. Every field is guarded by the board's mutex; a task's results
// are the worker's until it is finished, the checker's once collected.
#ifndef WORKBENCH_AHEAD_BOARD_H_
#define WORKBENCH_AHEAD_BOARD_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workbench/carried_state.h"
#include "workbench/case_file.h"
#include "workbench/pass_record.h"
#include "workbench/thread_annotations.h"

namespace workbench {

class PairRecorder;

struct PairRef {
  int i = 0;  // the reference variable of pass 1
  int j = 0;  // the scaled variable of pass 1
};

// One pair run ahead. The first fields are set by the checker before it is
// queued and only read after; the rest are written by the worker that runs
// it and read by the checker once it has collected it.
struct AheadTask {
  std::size_t k = 0;
  PairRef pair;
  const CaseColumn* columnI = nullptr;
  const CaseColumn* columnJ = nullptr;

  bool ran = false;  // the pair ran to its end
  // The worker whose thread made what the task holds (kHelper: the
  // checker's), which frees it: a block freed on another thread than the
  // one that took it waits for that thread's heap.
  std::size_t maker = 0;
  std::unique_ptr<PairRecorder> recorder;
  CarriedUse use;
  std::vector<CarriedEntry> writes;
  PairRecord record;
  std::string recordLine;  // with a results file: the record as its line

  AheadTask();
  ~AheadTask();
};

// Entries changed by one pair, with their new values; shared, never changed.
using CarriedChanges = std::shared_ptr<const std::vector<CarriedEntry>>;

// What a pair done by the loop leaves: its log, to be used again, and its
// record, to be freed on a thread that runs pairs ahead, where it was made,
// rather than on the loop's or the checker's.
struct SpentPair {
  std::unique_ptr<PairRecorder> recorder;
  PairRecord record;
  std::string recordLine;
  std::size_t maker = 0;  // of the record and line, as AheadTask::maker

  SpentPair();
  SpentPair(SpentPair&&) noexcept;
  SpentPair& operator=(SpentPair&&) noexcept;
  ~SpentPair();
};

// The checker's hand-on of a pair it committed: the entries it changed,
// and what is left of it to be freed.
struct CommittedPair {
  std::vector<CarriedEntry> changes;
  std::shared_ptr<AheadTask> done;
  std::vector<SpentPair> spent;
};

class AheadBoard {
 public:
  // What a task run ahead starts from: the committed pairs' changes its
  // worker lacks, and what the nearest pairs before it run ahead left.
  struct View {
    std::vector<CarriedChanges> missing;
    std::vector<CarriedChanges> before;  // in pair order
    bool operator==(const View& o) const = default;
  };

  // In lockstep (a switch for tests) one worker at a time runs a turn, the
  // checker lets the workers run all it queued before it goes on, and a pair
  // starts from what the pairs before it in its own turn left, not from
  // those of earlier turns: what each pair run ahead sees, and so what is
  // taken and what run again, depends on the pairs alone, not on how the
  // threads are scheduled, and the first pair of a turn misses what the
  // pairs just before it changed, as it does when the threads are slow.
  AheadBoard(std::size_t workers, bool lockstep);
  // Only the first `workers` were started.
  void KeepWorkers(std::size_t workers) EXCLUDES(mutex_);

  // The checker's side.
  // Wakes a worker when more turns of `turn` tasks (as many as Claim takes)
  // stand queued than there are workers awake to take them; a worker that
  // takes a turn wakes the next in the same way, so that the checker seldom
  // pays for a wake-up itself.
  void Queue(std::vector<std::shared_ptr<AheadTask>> fresh, std::size_t turn) EXCLUDES(mutex_);
  // In lockstep: waits until every queued task is done.
  void AwaitQueuedDone() EXCLUDES(mutex_);
  // Hands on `before` (the pair before k, when not null: the committed
  // changes of the next pair, and what the workers that made it are to
  // free, off the ordered threads; what no worker made stays in `before`
  // for the checker to free), then gives the task of pair k once no thread works on it any
  // more: null when the pair was never queued, or is taken back from the
  // queue here, or the board stops (then `stopped` is set). One lock for
  // both. `beforeWaiting` is called (under the board's lock) when the task
  // is still running, before the wait.
  // Unless `mayWait`, a task still running is not waited for: then
  // `running` is set and null given.
  std::shared_ptr<AheadTask> Collect(std::size_t k, CommittedPair* before,
                                     const std::function<void()>& beforeWaiting, bool mayWait,
                                     bool* running, bool* stopped) EXCLUDES(mutex_);
  // The checker's own thread, while a pair it waits for runs elsewhere, may
  // run the first queued task itself (false when there is none): as a
  // worker numbered kHelper, whose tables are the committed ones and so
  // lack nothing. Not while a worker sleeps: that one is woken instead.
  static constexpr std::size_t kHelper = static_cast<std::size_t>(-1);
  bool TryClaim(std::vector<std::shared_ptr<AheadTask>>* claimed) EXCLUDES(mutex_);
  void Stop() EXCLUDES(mutex_);

  // A worker's side; `worker` numbers it from 0. Claim waits for tasks and
  // takes the first queued one and those right after it (at most `most`):
  // a pair reads most often what the pair just before it wrote, which one
  // thread running them in turn hands on. False when the board stops.
  bool Claim(std::size_t worker, std::size_t most, std::vector<std::shared_ptr<AheadTask>>* claimed,
             std::vector<std::shared_ptr<AheadTask>>* toFree, std::vector<SpentPair>* spent)
      EXCLUDES(mutex_);
  // Marks the task running and gives its view; false when it was taken
  // back meanwhile or the board stops.
  bool Start(std::size_t worker, const AheadTask& task, View* view) EXCLUDES(mutex_);
  // The task's view now; false when the board stops.
  bool Look(std::size_t worker, const AheadTask& task, View* view) EXCLUDES(mutex_);
  // The task is done; `left` what it left in the entries it changed.
  void Finish(const AheadTask& task, CarriedChanges left) EXCLUDES(mutex_);
  // A task done, not yet collected, marked running again for another look
  // by the worker that ran it, with its view now and what it left; false
  // when it is collected, or the board stops. Finish ends the look.
  bool Reopen(std::size_t worker, const AheadTask& task, View* view, CarriedChanges* left)
      EXCLUDES(mutex_);
  // The end of a claimed turn.
  void EndTurn() EXCLUDES(mutex_);

 private:
  enum class State { kQueued, kRunning, kDone };
  struct Slot {
    std::shared_ptr<AheadTask> task;
    State state = State::kQueued;
    CarriedChanges left;  // set when done, if the pair ran to its end
  };
  View ViewFor(std::size_t worker, std::size_t k) REQUIRES(mutex_);
  bool AllDone() const REQUIRES(mutex_);
  // True when a sleeping worker is to be woken: the queued turns are more
  // than the workers awake, `taking` of them about to take a turn each.
  bool WantsWaking(std::size_t taking) REQUIRES(mutex_);

  const bool lockstep_;
  Mutex mutex_;
  CondVar workCv_;  // tasks queued, a turn ended, or stop
  CondVar doneCv_;  // a task done, or stop
  bool stop_ GUARDED_BY(mutex_) = false;
  std::size_t workers_ GUARDED_BY(mutex_) = 0;
  std::size_t turn_ GUARDED_BY(mutex_) = 1;  // the tasks a worker takes at a time
  std::size_t sleeping_ GUARDED_BY(mutex_) = 0;  // workers waiting in Claim
  std::size_t wakesSent_ GUARDED_BY(mutex_) = 0;  // of those, woken but not yet up
  static constexpr std::size_t kNoPair = static_cast<std::size_t>(-1);
  std::size_t awaitedPair_ GUARDED_BY(mutex_) = kNoPair;  // the pair the checker waits for
  bool turnHeld_ GUARDED_BY(mutex_) = false;  // lockstep: a worker runs a turn
  std::size_t turnStart_ GUARDED_BY(mutex_) = 0;  // lockstep: the turn's first pair
  std::map<std::size_t, Slot> slots_ GUARDED_BY(mutex_);  // queued, running or done
  std::map<std::size_t, std::shared_ptr<AheadTask>> queued_ GUARDED_BY(mutex_);  // not yet claimed
  // The changes each committed pair made to the tables, from pair
  // handedOnBase_ on, and how many of them each worker has taken in.
  std::deque<CarriedChanges> handedOn_ GUARDED_BY(mutex_);
  std::size_t handedOnBase_ GUARDED_BY(mutex_) = 0;
  std::vector<std::size_t> applied_ GUARDED_BY(mutex_);
  // What each worker is to free, by the worker that made it.
  std::vector<std::vector<std::shared_ptr<AheadTask>>> spent_ GUARDED_BY(mutex_);
  std::vector<std::vector<SpentPair>> spentPairs_ GUARDED_BY(mutex_);
};

}  // namespace workbench

#endif  // WORKBENCH_AHEAD_BOARD_H_
