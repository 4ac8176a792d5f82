/*
 * Shares out pairs to threads that run them ahead, and gives finished ones to the caller that
 * collects them by number. A queued pair stands in queued_, from which it is claimed, and in
 * slots_, which tracks it from queued through running to done until Collect removes it. Changes
 * passed to Collect form a log that each worker takes in at its own pace. This state is guarded by
 * mutex_; workCv_ wakes threads wanting work, doneCv_ those awaiting results. In lockstep one turn
 * is held at a time, and EndTurn must release it before the next Claim.
 */
#include "workbench/ahead_board.h"

#include <algorithm>
#include <utility>

#include "workbench/pair_output.h"

namespace workbench {

namespace {

// How many of the pairs before it a pair run ahead starts from: a pair
// depends most often on the pair just before it, hardly ever on one far back.
constexpr std::size_t kPairsForwarded = 12;

}  // namespace

AheadTask::AheadTask() = default;
AheadTask::~AheadTask() = default;
SpentPair::SpentPair() = default;
SpentPair::SpentPair(SpentPair&&) noexcept = default;
SpentPair& SpentPair::operator=(SpentPair&&) noexcept = default;
SpentPair::~SpentPair() = default;

AheadBoard::AheadBoard(std::size_t workers, bool lockstep) : lockstep_(lockstep) {
  MutexLock lock(mutex_);
  applied_.assign(workers, 0);
  workers_ = workers;
  spent_.resize(workers);
  spentPairs_.resize(workers);
}

// A dropped worker must not call again, as Claim and ViewFor index by worker number. Removing its
// applied_ entry stops it from holding back the trimming in Collect.
void AheadBoard::KeepWorkers(std::size_t workers) {
  MutexLock lock(mutex_);
  applied_.resize(workers);
  workers_ = workers;
  spent_.resize(workers);
  spentPairs_.resize(workers);
}

// Needs mutex_ held, and a true result obliges the caller to notify, since the wake is already
// counted. With 10 queued and turn_ 4 there are 3 turns; 2 workers awake are too few, so a sleeper
// is wanted.
bool AheadBoard::WantsWaking(std::size_t taking) {
  const std::size_t asleep = sleeping_ - wakesSent_;
  if (asleep == 0) return false;
  const std::size_t awake = workers_ - asleep;
  const std::size_t turns = (queued_.size() + turn_ - 1) / turn_;
  if (turns + taking <= awake) return false;
  ++wakesSent_;
  return true;
}

void AheadBoard::Queue(std::vector<std::shared_ptr<AheadTask>> fresh, std::size_t turn) {
  bool wake = false;
  {
    MutexLock lock(mutex_);
    // At least 1, because WantsWaking divides by it.
    turn_ = std::max<std::size_t>(turn, 1);
    for (std::shared_ptr<AheadTask>& task : fresh) {
      queued_[task->k] = task;
      slots_[task->k].task = std::move(task);
    }
    // One wake is enough here: each worker that claims wakes another if turns are still left over.
    wake = !lockstep_ && WantsWaking(0);
  }
  if (lockstep_) {
    workCv_.NotifyAll();
    return;
  }
  if (wake) workCv_.NotifyOne();
}

bool AheadBoard::AllDone() const {
  for (const auto& [k, slot] : slots_) {
    if (slot.state != State::kDone) return false;
  }
  return true;
}

void AheadBoard::AwaitQueuedDone() {
  if (!lockstep_) return;
  MutexLock lock(mutex_);
  while (!stop_ && (turnHeld_ || !AllDone())) doneCv_.Wait(mutex_);
}

std::shared_ptr<AheadTask> AheadBoard::Collect(std::size_t k, CommittedPair* before,
                                               const std::function<void()>& beforeWaiting,
                                               bool mayWait, bool* running, bool* stopped) {
  *running = false;
  CarriedChanges shared;
  if (before != nullptr) {
    shared = std::make_shared<const std::vector<CarriedEntry>>(std::move(before->changes));
  }
  MutexLock lock(mutex_);
  if (before != nullptr) {
    // Spent data goes back to the worker that made it, which receives it in its next Claim. A
    // maker beyond the present workers has no list, so its data stays with `before`.
    if (before->done && before->done->maker < spent_.size()) {
      spent_[before->done->maker].push_back(std::move(before->done));
    }
    std::size_t kept = 0;
    for (SpentPair& pair : before->spent) {
      if (pair.maker < spentPairs_.size()) {
        spentPairs_[pair.maker].push_back(std::move(pair));
      } else {
        before->spent[kept++] = std::move(pair);
      }
    }
    before->spent.resize(kept);
    handedOn_.push_back(std::move(shared));
    // What every worker has taken in is no longer needed.
    std::size_t least = handedOnBase_ + handedOn_.size();
    // With base 5, three entries and workers at 6 and 8, the least is 6: one entry goes and the
    // base becomes 6.
    for (std::size_t applied : applied_) least = std::min(least, applied);
    while (handedOnBase_ < least) {
      handedOn_.pop_front();
      ++handedOnBase_;
    }
  }
  *stopped = stop_;
  if (stop_) return nullptr;
  auto it = slots_.find(k);
  if (it == slots_.end()) return nullptr;
  if (it->second.state == State::kQueued) {
    // Waiting, or claimed by a thread that has not come to it yet: that
    // thread finds no slot and leaves it.
    queued_.erase(k);
    slots_.erase(it);
    return nullptr;
  }
  if (!mayWait && it->second.state != State::kDone) {
    *running = true;
    return nullptr;
  }
  awaitedPair_ = k;
  // The callback runs with mutex_ held, so it must not call into the board. awaitedPair_ is set
  // first so that Finish knows to notify.
  if (it->second.state != State::kDone) beforeWaiting();
  while (!stop_ && it->second.state != State::kDone) doneCv_.Wait(mutex_);
  awaitedPair_ = kNoPair;
  *stopped = stop_;
  if (it->second.state != State::kDone) return nullptr;  // stopped
  std::shared_ptr<AheadTask> task = std::move(it->second.task);
  slots_.erase(it);
  return task;
}

void AheadBoard::Stop() {
  {
    MutexLock lock(mutex_);
    stop_ = true;
  }
  workCv_.NotifyAll();
  doneCv_.NotifyAll();
}

// Takes neighbouring pairs from the lowest up: of 4, 5 and 7 with `most` 3, it claims 4 and 5.
// `most` must be at least 1. The slots stay queued until Start.
bool AheadBoard::Claim(std::size_t worker, std::size_t most,
                       std::vector<std::shared_ptr<AheadTask>>* claimed,
                       std::vector<std::shared_ptr<AheadTask>>* toFree,
                       std::vector<SpentPair>* spent) {
  bool wake = false;
  {
    MutexLock lock(mutex_);
    while (!stop_ && (queued_.empty() || (lockstep_ && turnHeld_))) {
      ++sleeping_;
      workCv_.Wait(mutex_);
      --sleeping_;
      if (wakesSent_ > 0) --wakesSent_;
    }
    if (stop_) return false;
    // Swapped out so the worker can free them without the lock; pass both lists empty, or their
    // contents land on the board.
    toFree->swap(spent_[worker]);
    spent->swap(spentPairs_[worker]);
    claimed->clear();
    for (auto it = queued_.begin(); it != queued_.end() && claimed->size() < most;) {
      if (!claimed->empty() && it->first != claimed->back()->k + 1) break;
      claimed->push_back(it->second);
      it = queued_.erase(it);
    }
    if (lockstep_) {
      turnHeld_ = true;
      turnStart_ = claimed->front()->k;
    }
    // The turns left are for the others awake; one more is woken when
    // they are not enough.
    wake = !lockstep_ && WantsWaking(1);
  }
  if (wake) workCv_.NotifyOne();
  return true;
}

bool AheadBoard::TryClaim(std::vector<std::shared_ptr<AheadTask>>* claimed) {
  MutexLock lock(mutex_);
  claimed->clear();
  // A worker waiting for work takes it sooner than the checker would
  // come back to the pair it checks.
  if (stop_ || lockstep_ || queued_.empty() || sleeping_ > wakesSent_) return false;
  claimed->push_back(queued_.begin()->second);
  queued_.erase(queued_.begin());
  return true;
}

// Needs mutex_ held. Entries put in `missing` count as applied and are not shown again, so the
// worker must take them in.
AheadBoard::View AheadBoard::ViewFor(std::size_t worker, std::size_t k) {
  View view;
  if (worker != kHelper) {
    std::size_t& applied = applied_[worker];
    for (; applied < handedOnBase_ + handedOn_.size(); ++applied) {
      view.missing.push_back(handedOn_[applied - handedOnBase_]);
    }
  }
  auto it = slots_.lower_bound(k);
  for (std::size_t n = 0; n < kPairsForwarded && it != slots_.begin(); ++n) {
    --it;
    if (lockstep_ && it->first < turnStart_) break;
    if (it->second.state == State::kDone && it->second.left) view.before.push_back(it->second.left);
  }
  // Collected walking back from k, so reversed to give ascending pair order.
  std::reverse(view.before.begin(), view.before.end());
  return view;
}

bool AheadBoard::Start(std::size_t worker, const AheadTask& task, View* view) {
  MutexLock lock(mutex_);
  if (stop_) return false;
  auto it = slots_.find(task.k);
  if (it == slots_.end() || it->second.state != State::kQueued) return false;  // taken back
  it->second.state = State::kRunning;
  *view = ViewFor(worker, task.k);
  return true;
}

bool AheadBoard::Look(std::size_t worker, const AheadTask& task, View* view) {
  MutexLock lock(mutex_);
  if (stop_) return false;
  *view = ViewFor(worker, task.k);
  return true;
}

// Puts a done pair back to running, so Collect waits for it again and ViewFor passes over it until
// the next Finish. It fails once Collect has taken the pair.
bool AheadBoard::Reopen(std::size_t worker, const AheadTask& task, View* view,
                        CarriedChanges* left) {
  MutexLock lock(mutex_);
  if (stop_) return false;
  auto it = slots_.find(task.k);
  if (it == slots_.end() || it->second.state != State::kDone) return false;
  it->second.state = State::kRunning;
  *left = it->second.left;
  *view = ViewFor(worker, task.k);
  return true;
}

void AheadBoard::Finish(const AheadTask& task, CarriedChanges left) {
  bool wake = lockstep_;
  {
    MutexLock lock(mutex_);
    auto it = slots_.find(task.k);
    if (it != slots_.end()) {
      it->second.state = State::kDone;
      it->second.left = std::move(left);
    }
    // Outside lockstep only the awaited pair matters to a waiter; in lockstep AwaitQueuedDone
    // watches every slot.
    wake = wake || task.k == awaitedPair_;
  }
  if (wake) doneCv_.NotifyAll();
}

// Both condition variables are notified because Claim and AwaitQueuedDone each wait for turnHeld_
// to clear.
void AheadBoard::EndTurn() {
  if (!lockstep_) return;
  {
    MutexLock lock(mutex_);
    turnHeld_ = false;
  }
  workCv_.NotifyAll();
  doneCv_.NotifyAll();
}

}  // namespace workbench
