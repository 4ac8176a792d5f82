#include "workbench/verdict_channel.h"

#include <utility>

#include "workbench/pair_output.h"

namespace workbench {

Verdict::Verdict() = default;
Verdict::Verdict(Verdict&&) noexcept = default;
Verdict& Verdict::operator=(Verdict&&) noexcept = default;
Verdict::~Verdict() = default;

void VerdictChannel::Give(Verdict verdict, const PairJobCounts& counts) {
  {
    MutexLock lock(mutex_);
    while (!stop_ && verdicts_.size() >= capacity_) verdictCv_.Wait(mutex_);
    verdicts_.push_back(std::move(verdict));
    counts_ = counts;
  }
  verdictCv_.NotifyAll();
}

bool VerdictChannel::AwaitReport(OrderReport* report) {
  MutexLock lock(mutex_);
  while (!stop_ && !reported_) reportCv_.Wait(mutex_);
  if (stop_) return false;
  reported_ = false;
  *report = std::move(report_);
  return true;
}

Verdict VerdictChannel::Take() {
  Verdict verdict;
  {
    MutexLock lock(mutex_);
    // The checker gives a verdict for every pair; it stops only with the
    // pair loop.
    while (verdicts_.empty()) verdictCv_.Wait(mutex_);
    verdict = std::move(verdicts_.front());
    verdicts_.pop_front();
  }
  verdictCv_.NotifyAll();
  return verdict;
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
  }
  verdictCv_.NotifyAll();
  reportCv_.NotifyAll();
}

}  // namespace workbench
