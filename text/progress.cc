/*
 * Decides when progress text reaches stderr and builds that text. The paced calls of ProgressLine
 * compare the steady clock with next_due_, then go through Show to Write, which either adds a
 * plain line or rewrites the one on the terminal. In place, the object registers itself with the
 * platform as the standing line, so that Clear can be called on it before other stderr text. The
 * free functions at the end only format counts and seconds.
 */
#include "text/progress.h"

#include <algorithm>
#include <cmath>

namespace text {

namespace {

constexpr std::int64_t kInPlaceInterval = 250'000'000;  // a quarter second
constexpr std::int64_t kLinesInterval = 10'000'000'000;  // ten seconds

std::int64_t IntervalOf(ProgressMode mode) {
  return mode == ProgressMode::kLines ? kLinesInterval : kInPlaceInterval;
}

std::string TwoDigits(long long value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::vector<OptionRule> ProgressOptions(ProgressChoice* choice) {
  // Makes one handler per value. Each keeps the raw `choice` pointer, so its target must outlive
  // the returned rules; if both options are handled, the later one wins.
  auto set = [choice](ProgressChoice value) {
    return [choice, value](const std::string&) {
      *choice = value;
      return std::string();
    };
  };
  return {{"--progress", false, set(ProgressChoice::kOn)},
          {"--no-progress", false, set(ProgressChoice::kOff)}};
}

ProgressMode ChooseProgressMode(Platform& platform, ProgressChoice choice, bool worth_showing) {
  switch (choice) {
    case ProgressChoice::kOff:
      return ProgressMode::kOff;
    case ProgressChoice::kOn:
      return platform.ErrorIsTerminal() ? ProgressMode::kInPlace : ProgressMode::kLines;
    case ProgressChoice::kAuto:
      break;
  }
  return worth_showing && platform.ErrorIsTerminal() ? ProgressMode::kInPlace
                                                     : ProgressMode::kOff;
}

// A null platform forces kOff, so the other methods need to test only the mode before they use
// platform_.
ProgressLine::ProgressLine(Platform* platform, ProgressMode mode, std::string prefix)
    : platform_(platform),
      mode_(platform == nullptr ? ProgressMode::kOff : mode),
      prefix_(std::move(prefix)) {
  if (mode_ == ProgressMode::kOff) return;
  start_ = last_reading_ = platform_->SteadyNanoseconds();
  next_due_ = start_ + IntervalOf(mode_);
  if (mode_ == ProgressMode::kInPlace) platform_->SetStandingLine(this);
}

ProgressLine::~ProgressLine() {
  if (mode_ == ProgressMode::kOff) return;
  Clear();
  // Unregisters only itself: another line may have been registered since.
  if (platform_->standing_line() == this) platform_->SetStandingLine(nullptr);
}

bool ProgressLine::Due() {
  if (mode_ == ProgressMode::kOff) return false;
  last_reading_ = platform_->SteadyNanoseconds();
  if (last_reading_ < next_due_) return false;
  // Counted from this reading, not from the missed due time, so a late call causes no burst: due
  // at 250 ms but asked at 900 ms, the next is due at 1150 ms.
  next_due_ = last_reading_ + IntervalOf(mode_);
  return true;
}

double ProgressLine::Elapsed() {
  // When off, platform_ may be null and both times are still 0, so the result is 0.
  if (mode_ != ProgressMode::kOff) last_reading_ = platform_->SteadyNanoseconds();
  return SecondsSoFar();
}

void ProgressLine::Write(std::string_view text) {
  std::string line = prefix_;
  line += text;
  if (mode_ == ProgressMode::kLines) {
    platform_->WriteErrorBytes(line + "\n");
    return;
  }
  // A line wider than the terminal would wrap, and the carriage return
  // would then rewrite only its last row: the parts after a ", " that do
  // not fit go, or failing that the end of the line.
  const int columns = platform_->ErrorTerminalColumns();
  // One column stays free, so 80 columns hold at most 79 bytes; a width of 0 or 1 leaves the line
  // uncut.
  if (columns > 1 && line.size() >= static_cast<std::size_t>(columns)) {
    const std::size_t room = static_cast<std::size_t>(columns - 1);
    // The search starts at `room`, so a cut there always fits; a ", " within the prefix does not
    // count.
    const std::size_t part = line.rfind(", ", room);
    line.resize(part != std::string::npos && part > prefix_.size() ? part : room);
  }
  // The erase sequence removes the tail of a longer line that stood here before.
  platform_->WriteErrorBytes("\r" + line + "\x1b[K");
  // Reached only in place, so in lines mode Clear writes no control characters.
  standing_ = true;
}

void ProgressLine::Show(std::string_view text) {
  if (mode_ == ProgressMode::kOff) return;
  last_text_ = text;
  Write(text);
}

void ProgressLine::Finish(std::string_view text) {
  if (mode_ == ProgressMode::kLines) Write(text);
  Clear();
}

void ProgressLine::Clear() {
  // Forgotten even when nothing stands, so that ShowFraction and ShowCount do not take a removed
  // text for one still shown.
  last_text_.clear();
  if (!standing_) return;
  standing_ = false;
  platform_->WriteErrorBytes("\r\x1b[K");
}

void ProgressLine::ShowStep(std::string_view text) {
  if (mode_ == ProgressMode::kLines) {
    if (Due()) Show(text);
    return;
  }
  if (mode_ == ProgressMode::kOff) return;
  last_reading_ = platform_->SteadyNanoseconds();
  // Measured from start_, not next_due_: a step 10 ms after another line is still shown.
  if (last_reading_ < start_ + kInPlaceInterval) return;
  next_due_ = last_reading_ + kInPlaceInterval;
  Show(text);
}

void ProgressLine::ShowFraction(std::string_view phase, double fraction) {
  if (!Due()) return;
  const double clamped = std::clamp(fraction, 0.0, 1.0);
  std::string text(phase);
  text += " " + std::to_string(static_cast<int>(clamped * 100.0)) + "%";
  // An unchanged text has still used up its turn, since Due has already moved next_due_.
  if (text != last_text_) Show(text);
}

void ProgressLine::ShowCount(std::string_view phase, std::int64_t done, std::int64_t total,
                             std::string_view things) {
  if (!Due()) return;
  std::string text(phase);
  text += " " + std::to_string(done) + " of " + std::to_string(total) + " ";
  text += things;
  if (text != last_text_) Show(text);
}

void ProgressLine::ShowDone(std::int64_t done, std::int64_t total, std::string_view things) {
  // Due must come first: DoneText uses the clock reading it stores.
  if (Due()) Show(DoneText(done, total, things));
}

std::string ProgressLine::DoneText(std::int64_t done, std::int64_t total,
                                   std::string_view things) const {
  std::string text = ShareText(done, total, things) + ", ";
  const double elapsed = SecondsSoFar();
  // Without a finished unit there is no rate, and the division would be by zero. Otherwise units
  // count as equally long: 5 of 20 in 30 s is 6 s each, so 90 s for the other 15.
  if (done > 0 && done < total && elapsed >= kSecondsBeforeEstimate) {
    text += TimeLeftText(elapsed / static_cast<double>(done) * static_cast<double>(total - done)) +
            ", ";
  }
  return text + ElapsedText(elapsed) + " elapsed";
}

std::string ShareText(std::int64_t done, std::int64_t total, std::string_view things) {
  const std::int64_t percent = total <= 0 ? 100 : done * 100 / total;
  std::string text = std::to_string(done) + " of " + std::to_string(total) + " ";
  text += things;
  return text + " (" + std::to_string(percent) + "%)";
}

std::string ElapsedText(double seconds) {
  const long long whole = seconds > 0.0 ? static_cast<long long>(seconds) : 0;
  const long long hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
  if (hours > 0) return std::to_string(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(rest);
  return std::to_string(minutes) + ":" + TwoDigits(rest);
}

std::string TimeLeftText(double seconds) {
  const double s = seconds > 0.0 ? seconds : 0.0;
  if (s < 120.0) {
    // At least one ten, so that 0 s does not read "about 0 s left"; 41 s rounds up to 50.
    const long long tens = std::max(1LL, static_cast<long long>(std::ceil(s / 10.0)));
    return "about " + std::to_string(tens * 10) + " s left";
  }
  if (s < 36000.0) {
    // Rounded before the hour is split off, so 3599.5 s becomes 60 minutes and reads "1 h 00 min",
    // not "60 min".
    const long long minutes = static_cast<long long>(std::ceil(s / 60.0));
    if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
    return "about " + std::to_string(minutes / 60) + " h " + TwoDigits(minutes % 60) +
           " min left";
  }
  return "about " + std::to_string(static_cast<long long>(std::ceil(s / 3600.0))) + " h left";
}

}  // namespace text
