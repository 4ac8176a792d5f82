/*
 * Keeps one status line up to date on a stream, overwriting it in place and redrawing it when the
 * phase or the whole percentage changes. Clear wipes the line and forgets the last state, so the
 * next report draws again even at the same percentage.
 */
#include "import/progress.h"

#include <unistd.h>

#include <string_view>

namespace survey_import {

namespace {

// Below this a whole import takes a blink: no line is worth printing.
constexpr std::int64_t kLargeInputBytes = std::int64_t{4} * 1024 * 1024;

}  // namespace

// The erase sequence removes the tail of a longer earlier text. Without a newline, the flush is
// what makes the line appear.
void Progress::Show(const std::string& line) {
  *out_ << '\r' << line << "\x1b[K" << std::flush;
  shown_ = true;
}

void Progress::Reading(double fraction) {
  if (!enabled_) return;
  if (fraction < 0.0) fraction = 0.0;
  if (fraction > 1.0) fraction = 1.0;
  int percent = static_cast<int>(fraction * 100.0);
  if (phase_ == "reading" && percent == lastPercent_) return;
  phase_ = "reading";
  lastPercent_ = percent;
  Show("merovant-import: reading " + std::to_string(percent) + "%");
}

void Progress::Writing(std::int64_t done, std::int64_t total) {
  if (!enabled_ || total <= 0) return;
  // With 1000 files, 10 to 19 done all give 1, so the line is redrawn about every tenth file.
  int percent = static_cast<int>(done * 100 / total);
  if (phase_ == "writing" && percent == lastPercent_) return;
  phase_ = "writing";
  lastPercent_ = percent;
  Show("merovant-import: writing " + std::to_string(done) + " of " + std::to_string(total) +
       " case files");
}

void Progress::Clear() {
  if (!enabled_ || !shown_) return;
  *out_ << "\r\x1b[K" << std::flush;
  shown_ = false;
  phase_.clear();
  lastPercent_ = -1;
}

bool WantsProgress(std::int64_t inputBytes) {
  return inputBytes >= kLargeInputBytes && isatty(STDERR_FILENO) == 1;
}

}  // namespace survey_import
