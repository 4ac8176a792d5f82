// How far long work is, on stderr: on a terminal one line rewritten in place
// a few times a second and gone when the work ends; forced into a file or a
// pipe, a plain line now and then and one at the end, without control
// characters. While a line stands on the terminal, every other stderr text
// clears it first (Platform::ErrorWrite), so notes and warnings come as
// whole lines. Time comes from the platform's steady clock, so tests can
// set it.
#ifndef TEXT_PROGRESS_H_
#define TEXT_PROGRESS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "text/option_reader.h"
#include "text/platform.h"

namespace text {

enum class ProgressMode {
  kOff,
  kInPlace,  // stderr is a terminal
  kLines,    // asked for, with stderr a file or a pipe
};

// --progress and --no-progress: forced on, forced off, or left to the
// program.
enum class ProgressChoice { kAuto, kOn, kOff };

// Forced on: in place on a terminal, else lines. Left to the program: in
// place when stderr is a terminal and the program finds the work worth it
// (`worth_showing`), else nothing.
ProgressMode ChooseProgressMode(Platform& platform, ProgressChoice choice, bool worth_showing);

// The options --progress and --no-progress of a program's table, setting
// `choice`.
std::vector<OptionRule> ProgressOptions(ProgressChoice* choice);

class ProgressLine final : public StandingLine {
 public:
  // Silent.
  ProgressLine() = default;
  // Lines begin with `prefix` ("merovant-import: "). Work is timed from
  // here.
  ProgressLine(Platform* platform, ProgressMode mode, std::string prefix);
  // Clears a line still standing.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool on() const { return mode_ != ProgressMode::kOff; }
  ProgressMode mode() const { return mode_; }

  // Whether a new line is due: on a terminal every quarter second, the
  // first after a quarter second (a blink of work shows nothing); as lines
  // every ten seconds, the first after ten. Reads the clock once.
  bool Due();
  // The line, now.
  void Show(std::string_view text);
  // The work is done: the last line stays in a file or pipe, and goes from
  // a terminal.
  void Finish(std::string_view text);
  // Removes the line from the terminal, if it stands there.
  void Clear() override;

  // A new step of the work, which may take long without a call here: on a
  // terminal shown at once (once the work has lasted a quarter second), so
  // that the line does not stand stale meanwhile; as lines when due.
  void ShowStep(std::string_view text);

  // "reading 42%": `fraction` from 0 to 1, shown when due and changed.
  void ShowFraction(std::string_view phase, double fraction);
  // "writing 3 of 12 case files", shown when due and changed.
  void ShowCount(std::string_view phase, std::int64_t done, std::int64_t total,
                 std::string_view things);

  // "3 of 20 replicates (15%), about 2 min left, 0:41 elapsed", shown when
  // due: like units of work, the rest estimated from the time so far.
  void ShowDone(std::int64_t done, std::int64_t total, std::string_view things);
  // That line as it would be shown now (without the prefix).
  std::string DoneText(std::int64_t done, std::int64_t total, std::string_view things) const;

  // Since the line was made, by the last clock reading (Due or Elapsed).
  double SecondsSoFar() const { return static_cast<double>(last_reading_ - start_) * 1e-9; }
  // Reads the clock.
  double Elapsed();

 private:
  void Write(std::string_view text);

  Platform* platform_ = nullptr;
  ProgressMode mode_ = ProgressMode::kOff;
  std::string prefix_;
  std::int64_t start_ = 0;
  std::int64_t last_reading_ = 0;
  std::int64_t next_due_ = 0;
  std::string last_text_;
  bool standing_ = false;
};

// Under a second of work says too little about the rest.
inline constexpr double kSecondsBeforeEstimate = 1.0;

// "N of T THINGS (P%)": the percentage rounded down.
std::string ShareText(std::int64_t done, std::int64_t total, std::string_view things);

// "0:07", "12:34", "1:02:03": whole seconds, rounded down.
std::string ElapsedText(double seconds);
// A rough time still to go: "about 40 s left", "about 12 min left",
// "about 2 h 05 min left"; rounded up to 10 s under two minutes, to minutes
// under ten hours, then to hours.
std::string TimeLeftText(double seconds);

}  // namespace text

#endif  // TEXT_PROGRESS_H_
