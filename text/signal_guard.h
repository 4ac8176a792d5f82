// The one shape both programs' signal guards share: while a guard lives,
// each signal of its set runs the program's last words (finish a half line,
// remove a staging directory, give the terminal back) and then ends the
// process by that very signal, so that whoever started it still learns how
// it ended. What the last words do stays with each program.
#ifndef TEXT_SIGNAL_GUARD_H_
#define TEXT_SIGNAL_GUARD_H_

#include <signal.h>

#include <array>
#include <span>
#include <vector>

namespace text {

// The signals by which a run of merovant is ended from outside: a user's Ctrl-C or
// Ctrl-\, a closed terminal, a closed pipe behind stdout, kill, and the CPU
// time and file size limits. SIGALRM and SIGUSR1/2 stay with whoever hosts
// the run (a test harness times its runs with them).
inline constexpr std::array<int, 7> kTerminatingSignals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                                           SIGPIPE, SIGXCPU, SIGXFSZ};

// "SIGINT" and the like for the terminating signals, "" for any other.
const char* SignalName(int sig);

// Holds back `signals` for its lifetime: for the few statements in which a
// file on disk and the program's account of it change together, so that
// the last words never see the one without the other.
class SignalHold {
 public:
  explicit SignalHold(std::span<const int> signals);
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

// A hold that costs no system call, for statements that run thousands of
// times: a flag the guard's handler honours. A signal that comes during the
// hold is noted and raised again when the outermost hold ends; of several,
// the lowest-numbered, which the kernel would have delivered first from a
// blocked set. It holds nothing while no TerminatingSignalGuard is in place.
class DeferredSignalHold {
 public:
  DeferredSignalHold();
  ~DeferredSignalHold();
  DeferredSignalHold(const DeferredSignalHold&) = delete;
  DeferredSignalHold& operator=(const DeferredSignalHold&) = delete;
};

// Catches `signals` until it is destroyed, which puts the earlier handlers
// back. A signal that was ignored when the guard was made stays ignored
// (nohup, a background job). Not reentrant: one guard at a time.
class TerminatingSignalGuard {
 public:
  // Runs inside the handler with every signal of the set held, so once
  // only: async-signal-safe calls alone.
  using LastWords = void (*)(int signal);

  TerminatingSignalGuard(std::span<const int> signals, LastWords last_words);
  ~TerminatingSignalGuard();
  TerminatingSignalGuard(const TerminatingSignalGuard&) = delete;
  TerminatingSignalGuard& operator=(const TerminatingSignalGuard&) = delete;

 private:
  struct Installed {
    int signal;
    struct sigaction previous;
  };
  std::vector<int> signals_;
  std::vector<Installed> installed_;
};

}  // namespace text

#endif  // TEXT_SIGNAL_GUARD_H_
