/*
 * Passes verdicts from the checker to the loop through a bounded queue, and reports the other way
 * through a single slot. Spent pairs go back with TakeAll and reach the checker on a later Give.
 * Sleep flags kept under the mutex let Give, Flush and TakeAll notify only a side that waits.
 */
#include "workbench/verdict_channel.h"

#include <utility>

#include "workbench/pair_output.h"

namespace workbench {

Verdict::Verdict() = default;
Verdict::Verdict(Verdict&&) noexcept = default;
Verdict& Verdict::operator=(Verdict&&) noexcept = default;
Verdict::~Verdict() = default;

void VerdictChannel::Give(Verdict verdict, const PairJobCounts& counts, bool urgent,
                          std::vector<SpentPair>* returned) {
  bool wake = false;
  {
    MutexLock lock(mutex_);
    while (!stop_ && verdicts_.size() >= capacity_) {
      giverAsleep_ = true;
      roomCv_.Wait(mutex_);
    }
    giverAsleep_ = false;
    verdicts_.push_back(std::move(verdict));
    counts_ = counts;
    if (returned->empty()) returned->swap(returned_);
    // With a batch of 4, three plain verdicts leave a sleeping loop alone; the fourth clears the
    // flag and notifies, and a fifth finds it clear.
    if (takerAsleep_ && (urgent || verdicts_.size() >= batch_)) {
      takerAsleep_ = false;
      wake = true;
    }
  }
  if (wake) verdictCv_.NotifyOne();
}

void VerdictChannel::Flush() {
  bool wake = false;
  {
    MutexLock lock(mutex_);
    // Without this, a partial batch could leave the loop asleep while the checker waits for its
    // report.
    if (takerAsleep_ && !verdicts_.empty()) {
      takerAsleep_ = false;
      wake = true;
    }
  }
  if (wake) verdictCv_.NotifyOne();
}

bool VerdictChannel::AwaitReport(OrderReport* report) {
  MutexLock lock(mutex_);
  while (!stop_ && !reported_) reportCv_.Wait(mutex_);
  if (stop_) return false;
  reported_ = false;
  *report = std::move(report_);
  return true;
}

void VerdictChannel::TakeAll(std::deque<Verdict>* taken, std::vector<SpentPair>* spent) {
  bool wake = false;
  {
    MutexLock lock(mutex_);
    for (SpentPair& pair : *spent) returned_.push_back(std::move(pair));
    spent->clear();
    // The checker gives a verdict for every pair; it stops only with the
    // pair loop.
    if (verdicts_.empty()) {
      // The wait lasts until a giver clears the flag, so a spurious wakeup on a partial batch
      // sleeps again.
      takerAsleep_ = true;
      while (takerAsleep_ || verdicts_.empty()) verdictCv_.Wait(mutex_);
    }
    // Anything left in `taken` would be queued again by the swap.
    taken->swap(verdicts_);
    wake = giverAsleep_;
  }
  if (wake) roomCv_.NotifyOne();
}

void VerdictChannel::Report(OrderReport report) {
  {
    MutexLock lock(mutex_);
    reported_ = true;
    report_ = std::move(report);
  }
  reportCv_.NotifyAll();
}

PairJobCounts VerdictChannel::counts() {
  MutexLock lock(mutex_);
  return counts_;
}

void VerdictChannel::Stop() {
  {
    MutexLock lock(mutex_);
    stop_ = true;
    takerAsleep_ = false;
  }
  verdictCv_.NotifyAll();
  roomCv_.NotifyAll();
  reportCv_.NotifyAll();
}

}  // namespace workbench
