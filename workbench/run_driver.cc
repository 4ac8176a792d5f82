#include "workbench/run_driver.h"

#include <cerrno>
#include <string>

#include "text/answers.h"
#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "text/program_body.h"
#include "text/run_time_error.h"
#include "workbench/dialogue.h"
#include "workbench/file_numbers.h"
#include "workbench/rounding.h"
#include "workbench/run_state.h"
#include "workbench/run_guards.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

// Literal texts are held in code page 437 (0x84 a-umlaut).
constexpr const char* kTitle = "merovant - automatische Skalierung kategorialer Variablen";
constexpr const char* kIdentification = "Paarweise Dreistufen-Skalierung nach Profilkorrelationen";
constexpr const char* kSortNotice =
    "Der Zugriff auf DOS-SORT, DOS-COPY muss gew\x84hrleistet sein!";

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

std::string PairText(int i, int j) { return "(" + std::to_string(i) + ", " + std::to_string(j) + ")"; }

// A run ended by a key leaves no collation behind; say where it stopped and
// how to go on, since the first-variable answer cannot start inside a row.
void ReportKeyEnd(RunState& run, int i, int j) {
  const VariableList& variables = run.variables;
  // With piped input the "key" is whatever follows the answers, which the
  // user may not have meant as one (answers piped in as well as given).
  std::string cause = run.console->platform().InputIsTerminal()
                          ? "a key ended the run"
                          : "input left after the answers ended the run, as a key would,";
  std::string message = "merovant: " + cause + " before pair " + PairText(i, j) + ", " +
                        variables[static_cast<std::size_t>(j)].name + " over " +
                        variables[static_cast<std::size_t>(i)].name + " (" + run.pairListingName +
                        "); nothing was collated\n";
  message += "merovant: to go on from there, answer " + std::to_string(i) +
             " to the first-variable question (--first " + std::to_string(i) + ")";
  if (j > i + 1) {
    message += j == i + 2 ? "; pair " + PairText(i, i + 1) + " is"
                          : "; pairs " + PairText(i, i + 1) + " to " + PairText(i, j - 1) + " are";
    message += " then examined again and added to the summary again";
  }
  run.console->platform().ErrorWrite(message + "\n");
}

void PairLoop(RunState& run) {
  const int first = RoundToInt(run.firstVariable);
  const int last = run.variableCountM;
  for (int i = first; i <= last; ++i) {
    for (int j = i + 1; j <= last; ++j) {
      run.pairListingName = Digits(j) + "-" + Digits(i) + ".LST";
      run.referenceVar = i;
      run.scaledVar = j;
      if (!run.console->platform().PollKey().empty()) {
        ReportKeyEnd(run, i, j);
        throw text::ProgramEnd{0};
      }
      run.summaryLine.NewPair();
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

// Two runs appending to one summary file would interleave their lines, and
// one would delete the listings the other writes: a run holds its output
// directory for its whole length. A directory that cannot be locked (missing,
// not readable) is left to the first file the run opens there to report.
bool HoldOutputDirectory(text::FileTable& files) {
  const std::string summary = files.HostPath(kSummaryName);
  const std::size_t slash = summary.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : summary.substr(0, slash);
  int holder = 0;
  text::IoStatus s = files.platform().LockDirectory(dir, &holder);
  if (s.ok || s.error != EWOULDBLOCK) return true;
  std::string other = "another merovant run";
  if (holder > 0) other += " (process " + std::to_string(holder) + ")";
  files.platform().ErrorWrite("merovant: " + other + " is writing into " + dir +
                              "; not started, try again when it has ended\n");
  return false;
}

}  // namespace

int RunMerovant(text::Platform& platform, const RunOptions& options) {
  text::Console console(&platform);
  text::FileTable files(&platform, text::DriveMap(options.dataDir, options.outDir));
  RunState run;
  run.console = &console;
  run.files = &files;
  if (!HoldOutputDirectory(files)) return text::kExitError;
  SignalGuard signals(&run.summaryLine, &platform, files.HostPath(kSummaryName));
  return text::RunProgramBody(
      console, files,
      [&] {
        Banner(console);
        Dialogue dialogue(run, options.given);
        dialogue.AskQuestions();
        dialogue.LoadList();
        {
          KeyModeGuard keys(platform);
          // Keys typed on a terminal before the loop (one Enter too many)
          // were not pressed to stop it; piped bytes after the answers are
          // keys.
          if (platform.InputIsTerminal()) platform.DiscardTypeAhead();
          console.Flush();
          PairLoop(run);
        }
        SummaryCollator(run);
      },
      [&] { run.summaryLine.CompleteOnAbnormalEnd(files); });
}

}  // namespace workbench
