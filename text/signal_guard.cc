#include "text/signal_guard.h"

#include <atomic>

namespace text {

namespace {

// Read by the handler; set and cleared with the signals held.
TerminatingSignalGuard::LastWords volatile g_last_words = nullptr;
// The open DeferredSignalHolds, and the signal that came during them.
volatile sig_atomic_t g_holds = 0;
volatile sig_atomic_t g_held_signal = 0;

sigset_t SetOf(std::span<const int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : signals) sigaddset(&set, sig);
  return set;
}

extern "C" void OnTerminatingSignal(int sig) {
  if (g_holds > 0) {
    if (g_held_signal == 0 || sig < g_held_signal) g_held_signal = sig;
    return;
  }
  TerminatingSignalGuard::LastWords last_words = g_last_words;
  if (last_words != nullptr) last_words(sig);
  // Die by the signal itself: it is blocked while this handler runs and
  // arrives as soon as the handler returns.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

SignalHold::SignalHold(std::span<const int> signals) {
  sigset_t held = SetOf(signals);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

SignalHold::~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

DeferredSignalHold::DeferredSignalHold() {
  g_holds = g_holds + 1;
  // The statements of the hold must not be moved before it begins.
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

DeferredSignalHold::~DeferredSignalHold() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_holds = g_holds - 1;
  if (g_holds == 0 && g_held_signal != 0) {
    const int sig = g_held_signal;
    g_held_signal = 0;
    raise(sig);
  }
}

TerminatingSignalGuard::TerminatingSignalGuard(std::span<const int> signals, LastWords last_words)
    : signals_(signals.begin(), signals.end()) {
  installed_.reserve(signals_.size());
  SignalHold hold(signals_);
  g_last_words = last_words;
  struct sigaction action {};
  action.sa_handler = OnTerminatingSignal;
  // Every other signal of the set waits while one is handled, so the last
  // words are said once.
  action.sa_mask = SetOf(signals_);
  for (int sig : signals_) {
    Installed entry{sig, {}};
    if (sigaction(sig, nullptr, &entry.previous) != 0) continue;
    if (entry.previous.sa_handler == SIG_IGN) continue;
    if (sigaction(sig, &action, nullptr) == 0) installed_.push_back(entry);
  }
}

TerminatingSignalGuard::~TerminatingSignalGuard() {
  SignalHold hold(signals_);
  for (const Installed& entry : installed_) sigaction(entry.signal, &entry.previous, nullptr);
  g_last_words = nullptr;
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
    default: return "";
  }
}

}  // namespace text
