#include "workbench/pair_progress.h"

#include <algorithm>

namespace workbench {

namespace {

std::size_t PairCount(int first, int last) {
  if (last <= first) return 0;
  const std::size_t n = static_cast<std::size_t>(last - first + 1);
  return n * (n - 1) / 2;
}

}  // namespace

PairProgress::PairProgress(text::Platform* platform, text::ProgressMode mode, int first, int last)
    : line_(platform, mode, "merovant: "),
      first_(first),
      last_(last),
      total_(PairCount(first, last)),
      depthSum_(static_cast<std::size_t>(std::max(last, 0) + 1), 0.0),
      depthCount_(depthSum_.size(), 0),
      pairsLeft_(depthSum_.size(), 0) {
  // Every variable meets each of the others once, in whatever order.
  for (int v = std::max(first, 0); v <= last; ++v) {
    pairsLeft_[static_cast<std::size_t>(v)] = last - first;
  }
}

void PairProgress::Take(int i, int j, int pass, bool checked, bool retained) {
  if (!line_.on()) return;
  const double passes = pass + (checked ? 1.0 : 0.0);
  ++done_;
  if (retained) ++retained_;
  passesDone_ += passes;
  for (int v : {i, j}) {
    if (v < std::max(first_, 0) || v > last_) continue;
    const std::size_t at = static_cast<std::size_t>(v);
    depthSum_[at] += passes;
    ++depthCount_[at];
    if (pairsLeft_[at] > 0) --pairsLeft_[at];
  }
  if (line_.Due() && (!ready_ || ready_())) line_.Show(Text());
}

void PairProgress::Finish() {
  if (!line_.on()) return;
  if (ready_) ready_();
  line_.Elapsed();
  line_.Finish(Text());
}

double PairProgress::PassesLeft() const {
  if (done_ == 0) return 0.0;
  const double overall = passesDone_ / static_cast<double>(done_);
  // Each pair still to come holds two variables: half the sum over the
  // variables of their expected depth times their pairs still to come.
  double sum = 0.0;
  for (int v = std::max(first_, 0); v <= last_; ++v) {
    const std::size_t at = static_cast<std::size_t>(v);
    const double mean = depthCount_[at] > 0 ? depthSum_[at] / depthCount_[at] : overall;
    sum += mean * pairsLeft_[at];
  }
  return sum / 2.0;
}

double PairProgress::SecondsLeft() const {
  const double elapsed = line_.SecondsSoFar();
  if (done_ == 0 || elapsed < text::kSecondsBeforeEstimate) return -1.0;
  return elapsed / passesDone_ * PassesLeft();
}

std::string PairProgress::Text() const {
  std::string text = text::ShareText(static_cast<std::int64_t>(done_),
                                     static_cast<std::int64_t>(total_), "pairs") +
                     ", " + std::to_string(retained_) + " retained, ";
  // The estimate before the time so far: a narrow terminal cuts the end.
  const double left = SecondsLeft();
  if (done_ < total_ && left >= 0.0) text += text::TimeLeftText(left) + ", ";
  return text + text::ElapsedText(line_.SecondsSoFar()) + " elapsed";
}

}  // namespace workbench
