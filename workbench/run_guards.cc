#include "workbench/run_guards.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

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

// The pair in hand (NoteSignalPair).
volatile std::sig_atomic_t g_pairI = 0;
volatile std::sig_atomic_t g_pairJ = 0;

// Text built without allocating, for the handler.
class NoteText {
 public:
  NoteText& operator<<(const char* text) {
    while (*text != '\0' && size_ < sizeof bytes_) bytes_[size_++] = *text++;
    return *this;
  }
  NoteText& operator<<(long n) {
    char digits[24];
    std::size_t k = 0;
    do {
      digits[k++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0 && k < sizeof digits);
    while (k > 0 && size_ < sizeof bytes_) bytes_[size_++] = digits[--k];
    return *this;
  }
  void WriteTo(int fd) const {
    ssize_t ignored = write(fd, bytes_, size_);
    (void)ignored;
  }

 private:
  char bytes_[512];
  std::size_t size_ = 0;
};

// As the note of a key, for the pair the signal came in. Async-signal-safe.
void WriteSignalNote(int sig) {
  const long i = g_pairI, j = g_pairJ;
  if (i <= 0 || j <= i) return;
  NoteText note;
  note << "merovant: " << text::SignalName(sig) << " ended the run during pair (" << i << ", " << j
       << "); nothing was collated\n"
       << "merovant: to go on from there, answer " << i
       << " to the first-variable question (--first " << i << ")";
  if (j == i + 2) {
    note << "; pair (" << i << ", " << i + 1 << ") is";
  } else if (j > i + 2) {
    note << "; pairs (" << i << ", " << i + 1 << ") to (" << i << ", " << j - 1 << ") are";
  }
  if (j > i + 1) note << " then examined again and added to the summary again";
  note << "\n";
  note.WriteTo(STDERR_FILENO);
}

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
    // Last, after everything the run still does.
    WriteSignalNote(sig);
  }
  // A collated file being written is given up; the old one stays.
  text::RemoveUnfinishedReplacements();
}

}  // namespace

void NoteSignalPair(int i, int j) {
  g_pairI = i;
  g_pairJ = j;
}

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
