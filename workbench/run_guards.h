// What keeps the files and the terminal in order on the ways out of a run
// that no catch block sees: the terminating signals. A SignalGuard catches
// each of them (unless it was ignored when the run began), finishes a half
// summary line that stands on disk, gives the terminal back and then dies
// by the same signal, so the caller still learns how the run ended. A
// collated file that is still being written is removed; the old one stays.
#ifndef WORKBENCH_RUN_GUARDS_H_
#define WORKBENCH_RUN_GUARDS_H_

#include <signal.h>

#include <array>
#include <memory>
#include <string>

#include "text/signal_guard.h"

namespace text {
class Platform;
}

namespace workbench {

class SummaryLine;
class ResultsWriter;

// The pair in hand, for the note a terminating signal leaves on stderr
// (which pair it ended the run in and the first-variable answer that goes
// on from there); 0, 0 outside the pair loop, where it leaves none. Called
// by the pair loop at the start of each pair.
void NoteSignalPair(int i, int j);

// Holds back the terminating signals for the few statements in which the
// summary file on disk and its account in SummaryLine change together, so
// that the handler never sees the one without the other. A signal that
// arrives meanwhile takes effect when the outermost hold ends. The summary
// is written thousands of times a run: this hold costs no system call.
class SignalHold : public text::DeferredSignalHold {};

// One per run, for its whole length. Not reentrant: one guard at a time.
class SignalGuard {
 public:
  // `summaryHostPath` is where a half line on disk is finished; `results`,
  // when given, gets its end record.
  SignalGuard(const SummaryLine* summary, text::Platform* platform, std::string summaryHostPath,
              ResultsWriter* results = nullptr);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  std::unique_ptr<text::TerminatingSignalGuard> signals_;
};

// The pair loop's key mode for as long as the guard lives.
class KeyModeGuard {
 public:
  explicit KeyModeGuard(text::Platform& platform);
  ~KeyModeGuard();
  KeyModeGuard(const KeyModeGuard&) = delete;
  KeyModeGuard& operator=(const KeyModeGuard&) = delete;

 private:
  text::Platform& platform_;
};

}  // namespace workbench

#endif  // WORKBENCH_RUN_GUARDS_H_
