#include "workbench/run_guards.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>

#include "text/file_table.h"
#include "text/platform.h"
#include "workbench/results_writer.h"
#include "workbench/summary_line.h"

namespace workbench {

namespace {

// What the handler needs. Signals arrive asynchronously, so this is the one
// place that cannot live in the run state proper.
struct SignalContext {
  const SummaryLine* summary = nullptr;
  text::Platform* platform = nullptr;
  std::string summaryHostPath;
  ResultsWriter* results = nullptr;
  std::array<struct sigaction, kTerminatingSignals.size()> previous{};
  std::array<bool, kTerminatingSignals.size()> installed{};
};
SignalContext* volatile g_context = nullptr;

// A hold is a flag the handler honours rather than a signal mask: the summary
// is written a few thousand times a run, and two system calls each time cost
// more than the writes. A signal that comes during a hold is noted and raised
// again when the hold ends; of several, the lowest-numbered, which is the
// one the kernel would have delivered first from a blocked set.
volatile sig_atomic_t g_holds = 0;
volatile sig_atomic_t g_heldSignal = 0;

extern "C" void OnTerminatingSignal(int sig) {
  if (g_holds > 0) {
    if (g_heldSignal == 0 || sig < g_heldSignal) g_heldSignal = sig;
    return;
  }
  SignalContext* context = g_context;
  if (context != nullptr) {
    if (context->summary != nullptr && context->summary->onDisk()) {
      // Never blocks: a pipe in the file's place without a reader must not
      // keep the process from dying.
      int fd = open(context->summaryHostPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
      if (fd >= 0) {
        ssize_t ignored = write(fd, kHalfLineEnd.data(), kHalfLineEnd.size());
        (void)ignored;
        close(fd);
      }
    }
    if (context->results != nullptr) context->results->WriteSignalEnd(sig);
    if (context->platform != nullptr) context->platform->LeaveKeyMode();
  }
  // A collated file being written is given up; the old one stays.
  text::RemoveUnfinishedReplacements();
  // Die by the signal itself: it is blocked while this handler runs and
  // arrives as soon as the handler returns.
  signal(sig, SIG_DFL);
  raise(sig);
}

sigset_t TerminatingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminatingSignals) sigaddset(&set, sig);
  return set;
}

}  // namespace

SignalHold::SignalHold() {
  g_holds = g_holds + 1;
  // The statements of the hold must not be moved before it begins.
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

SignalHold::~SignalHold() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_holds = g_holds - 1;
  if (g_holds == 0 && g_heldSignal != 0) {
    const int sig = g_heldSignal;
    g_heldSignal = 0;
    raise(sig);
  }
}

SignalGuard::SignalGuard(const SummaryLine* summary, text::Platform* platform,
                         std::string summaryHostPath, ResultsWriter* results) {
  auto* context = new SignalContext;
  context->summary = summary;
  context->platform = platform;
  context->summaryHostPath = std::move(summaryHostPath);
  context->results = results;
  g_context = context;
  struct sigaction action {};
  action.sa_handler = OnTerminatingSignal;
  // Every other terminating signal waits while one is handled, so the
  // half line is finished once.
  action.sa_mask = TerminatingSet();
  for (std::size_t k = 0; k < kTerminatingSignals.size(); ++k) {
    struct sigaction& previous = context->previous[k];
    if (sigaction(kTerminatingSignals[k], nullptr, &previous) != 0) continue;
    // A signal the caller chose to ignore (nohup, a background job) stays
    // ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    context->installed[k] = sigaction(kTerminatingSignals[k], &action, nullptr) == 0;
  }
}

SignalGuard::~SignalGuard() {
  SignalContext* context = g_context;
  {
    SignalHold hold;
    for (std::size_t k = 0; k < kTerminatingSignals.size(); ++k) {
      if (context->installed[k]) sigaction(kTerminatingSignals[k], &context->previous[k], nullptr);
    }
    g_context = nullptr;
  }
  delete context;
}

KeyModeGuard::KeyModeGuard(text::Platform& platform) : platform_(platform) {
  platform_.EnterKeyMode();
}

KeyModeGuard::~KeyModeGuard() { platform_.LeaveKeyMode(); }

}  // namespace workbench
