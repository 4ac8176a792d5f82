#include "workbench/run_driver.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "text/answers.h"
#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "text/run_time_error.h"
#include "workbench/file_numbers.h"
#include "workbench/rounding.h"
#include "workbench/run_state.h"
#include "workbench/signal_hold.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

// Literal texts are held in code page 437 (0x84 a-umlaut, 0x94 o-umlaut,
// 0xE1 sharp s, 0x9A capital U-umlaut).
constexpr const char* kTitle = "merovant - automatische Skalierung kategorialer Variablen";
constexpr const char* kIdentification = "Paarweise Dreistufen-Skalierung nach Profilkorrelationen";
constexpr const char* kSortNotice =
    "Der Zugriff auf DOS-SORT, DOS-COPY muss gew\x84hrleistet sein!";
constexpr const char* kAskList = "Pfad und Name der zu skalierenden Variablenliste";
constexpr const char* kAskCount = "Anzahl der zu skalierenden Variablen";
constexpr const char* kAskSample = "Stichprobengr\x94\xE1" "e N";
constexpr const char* kAskFirst = "ANFANG DER SKALIERUNG MIT WIEVIELTER VARIABLE \x9A" "BER";

const char* const kHalfLineEnd = "   -1\r\n";

// What a signal handler needs to leave the files and the terminal in order.
// Signals arrive asynchronously, so this is the one place that cannot live
// in the run state proper.
struct SignalContext {
  RunState* run = nullptr;
  text::Platform* platform = nullptr;
  std::string summaryHostPath;
};
SignalContext* g_signal_context = nullptr;

extern "C" void OnTerminatingSignal(int sig) {
  SignalContext* context = g_signal_context;
  if (context != nullptr) {
    if (context->run != nullptr && context->run->summaryHalfOnDisk) {
      int fd = open(context->summaryHostPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      if (fd >= 0) {
        ssize_t ignored = write(fd, kHalfLineEnd, 7);
        (void)ignored;
        close(fd);
      }
    }
    if (context->platform != nullptr) context->platform->LeaveKeyMode();
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

class SignalGuard {
 public:
  SignalGuard(RunState* run, text::Platform* platform, std::string summaryHostPath) {
    context_.run = run;
    context_.platform = platform;
    context_.summaryHostPath = std::move(summaryHostPath);
    g_signal_context = &context_;
    previous_int_ = std::signal(SIGINT, OnTerminatingSignal);
    previous_term_ = std::signal(SIGTERM, OnTerminatingSignal);
  }
  ~SignalGuard() {
    std::signal(SIGINT, previous_int_);
    std::signal(SIGTERM, previous_term_);
    g_signal_context = nullptr;
  }

 private:
  SignalContext context_;
  void (*previous_int_)(int);
  void (*previous_term_)(int);
};

class KeyModeGuard {
 public:
  explicit KeyModeGuard(text::Platform& platform) : platform_(platform) { platform_.EnterKeyMode(); }
  ~KeyModeGuard() { platform_.LeaveKeyMode(); }

 private:
  text::Platform& platform_;
};

// A run that ends abnormally while the summary file holds only the pass-1
// half of a header line completes it as a failed pass 2 would, so the next
// run's lines do not run into it.
void CompleteHalfLine(RunState& run) {
  if (!run.summaryHalfStanding) return;
  run.summaryHalfStanding = false;
  try {
    if (!run.files->IsOpen(kSummaryFile)) run.files->OpenAppend(kSummaryFile, kSummaryName);
    text::TextWriter& summary = SummaryOut(run);
    summary.WriteItem("   -1");
    summary.EndLine();
    SignalHold hold;
    run.summaryHalfOnDisk = false;
    run.files->CloseFile(kSummaryFile);
  } catch (const text::RunTimeFailure&) {
    // The file cannot be written any more; the report follows regardless.
  }
}

std::string Digits(int value) {
  std::string text = text::NumberText(value);
  return text.substr(1);  // no sign place: the numbers are positive
}

void Banner(text::Console& console) {
  text::TextWriter& out = console.writer();
  out.WriteLiteral(kTitle);
  out.EndLine();
  out.WriteLiteral(kIdentification);
  out.EndLine();
  out.WriteLiteral(kSortNotice);
  out.EndLine();
  out.EndLine();
}

void AskQuestions(RunState& run) {
  text::Console& console = *run.console;
  run.variableListPath = text::AskText(console, kAskList);
  run.variableCount =
      text::AskReal(console, kAskCount, [](float v) { return v >= 0.0f && v <= 32767.0f; });
  run.sampleSize = text::AskReal(console, kAskSample);
  run.variableCountM = RoundToInt(run.variableCount);
  run.variables.assign(static_cast<std::size_t>(run.variableCountM) + 1, Variable{});
  run.firstVariable =
      text::AskReal(console, kAskFirst, [](float v) { return v >= 1.0f && v <= 32767.0f; });
}

void PairLoop(RunState& run) {
  const int first = RoundToInt(run.firstVariable);
  const int last = run.variableCountM;
  for (int i = first; i <= last; ++i) {
    for (int j = i + 1; j <= last; ++j) {
      run.pairListingName = Digits(j) + "-" + Digits(i) + ".LST";
      run.referenceVar = i;
      run.scaledVar = j;
      if (!run.console->platform().PollKey().empty()) throw text::ProgramEnd{0};
      run.summaryHalfStanding = false;
      run.summaryHalfOnDisk = false;
      bool allPassed = true;
      for (int p = 1; p <= kPassCount; ++p) {
        run.passIndex = p;
        run.passResult = 0.0f;
        PairAnalysis(run);
        if (run.passResult < run.passThreshold) {
          allPassed = false;
          break;
        }
        std::swap(run.referenceVar, run.scaledVar);
      }
      if (allPassed) CorrelationCheck(run);
    }
  }
}

}  // namespace

int RunMerovant(text::Platform& platform, const RunOptions& options) {
  text::Console console(&platform);
  text::FileTable files(&platform, text::DriveMap(options.dataDir, options.outDir));
  RunState run;
  run.console = &console;
  run.files = &files;
  SignalGuard signals(&run, &platform, files.HostPath(kSummaryName));
  try {
    Banner(console);
    AskQuestions(run);
    LoadVariableList(files, run.variableListPath, run.variableCountM, &run.variables);
    {
      KeyModeGuard keys(platform);
      console.Flush();
      PairLoop(run);
    }
    SummaryCollator(run);
    files.CloseAll();
    console.Flush();
    return 0;
  } catch (const text::RunTimeFailure& failure) {
    platform.LeaveKeyMode();
    files.FlushAllQuietly();
    CompleteHalfLine(run);
    console.WriteErrorReport(text::ErrorReportText(failure.number, failure.where));
    return text::kExitError;
  } catch (const text::ProgramEnd& end) {
    platform.LeaveKeyMode();
    files.FlushAllQuietly();
    console.Flush();
    return end.exit_code;
  }
}

}  // namespace workbench
