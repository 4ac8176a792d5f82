#include "workbench/run_guards.h"

#include <fcntl.h>
#include <unistd.h>

#include "text/file_table.h"
#include "text/platform.h"
#include "workbench/results_writer.h"
#include "workbench/summary_line.h"

namespace workbench {

namespace {

// What the last words need. Signals arrive asynchronously, so this is the
// one place that cannot live in the run state proper.
struct SignalContext {
  const SummaryLine* summary = nullptr;
  text::Platform* platform = nullptr;
  std::string summaryHostPath;
  ResultsWriter* results = nullptr;
};
SignalContext* volatile g_context = nullptr;

void RunLastWords(int sig) {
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
}

}  // namespace

SignalGuard::SignalGuard(const SummaryLine* summary, text::Platform* platform,
                         std::string summaryHostPath, ResultsWriter* results) {
  auto* context = new SignalContext;
  context->summary = summary;
  context->platform = platform;
  context->summaryHostPath = std::move(summaryHostPath);
  context->results = results;
  g_context = context;
  signals_ = std::make_unique<text::TerminatingSignalGuard>(text::kTerminatingSignals, RunLastWords);
}

SignalGuard::~SignalGuard() {
  // The earlier handlers are back before the context goes.
  signals_.reset();
  SignalContext* context = g_context;
  g_context = nullptr;
  delete context;
}

KeyModeGuard::KeyModeGuard(text::Platform& platform) : platform_(platform) {
  platform_.EnterKeyMode();
}

KeyModeGuard::~KeyModeGuard() { platform_.LeaveKeyMode(); }

}  // namespace workbench
