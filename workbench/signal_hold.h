// Holds back SIGINT and SIGTERM for the few statements in which the summary
// file on disk and the run state's account of it change together, so that
// the handler never sees the one without the other.
#ifndef WORKBENCH_SIGNAL_HOLD_H_
#define WORKBENCH_SIGNAL_HOLD_H_

#include <signal.h>

namespace workbench {

class SignalHold {
 public:
  SignalHold() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace workbench

#endif  // WORKBENCH_SIGNAL_HOLD_H_
