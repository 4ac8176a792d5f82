#include "workbench/run_driver.h"

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <optional>
#include <system_error>
#include <string>
#include <utility>
#include <vector>

#include "text/answers.h"
#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "text/program_body.h"
#include "text/run_time_error.h"
#include "workbench/dialogue.h"
#include "workbench/draws.h"
#include "workbench/file_numbers.h"
#include "workbench/list_mix.h"
#include "workbench/pair_jobs.h"
#include "workbench/pair_output.h"
#include "workbench/pair_progress.h"
#include "workbench/results_writer.h"
#include "workbench/run_account.h"
#include "workbench/rounding.h"
#include "workbench/run_state.h"
#include "workbench/run_guards.h"
#include "workbench/stages.h"
#include "workbench/variable_list.h"

namespace workbench {

namespace {

// Literal texts are held in code page 437 (0x84 a-umlaut).
constexpr const char* kTitle = "merovant - automatische Skalierung kategorialer Variablen";
constexpr const char* kIdentification = "Paarweise Dreistufen-Skalierung nach Profilkorrelationen";
constexpr const char* kSortNotice =
    "Der Zugriff auf DOS-SORT, DOS-COPY muss gew\x84hrleistet sein!";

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
void ReportKeyEnd(RunState& run, int i, int j, bool drawnOrder) {
  const VariableList& variables = run.answers.variables;
  // With piped input the "key" is whatever follows the answers, which the
  // user may not have meant as one (answers piped in as well as given).
  std::string cause = run.console->platform().InputIsTerminal()
                          ? "a key ended the run"
                          : "input left after the answers ended the run, as a key would,";
  std::string message = "merovant: " + cause + " before pair " + PairText(i, j) + ", " +
                        variables[static_cast<std::size_t>(j)].name + " over " +
                        variables[static_cast<std::size_t>(i)].name + " (" + run.pairListingName +
                        "); nothing was collated\n";
  if (drawnOrder) {
    // The rows of a drawn order are not the list's: no first variable
    // takes up the rest.
    run.console->platform().ErrorWrite(
        message + "merovant: the pairs were taken in a drawn order (--permute-order); run again "
                  "to examine the others\n");
    return;
  }
  message += "merovant: to go on from there, answer " + std::to_string(i) +
             " to the first-variable question (--first " + std::to_string(i) + ")";
  if (j > i + 1) {
    message += j == i + 2 ? "; pair " + PairText(i, i + 1) + " is"
                          : "; pairs " + PairText(i, i + 1) + " to " + PairText(i, j - 1) + " are";
    message += " then examined again and added to the summary again";
  }
  // After every console byte, so that on a terminal it is the last line.
  run.console->Flush();
  run.console->platform().ErrorWrite(message + "\n");
}

// The threads of the pair loop: as given, or one per processor the run may
// use.
int JobsFor(text::Platform& platform, const RunOptions& options) {
  if (options.jobs > 0) return options.jobs;
  return std::min(platform.AvailableProcessors(), kMaxJobs);
}

void ReportJobs(RunState& run, const PairJobCounts& counts, int jobs) {
  run.console->platform().ErrorWrite(
      "merovant: " + std::to_string(jobs) + (jobs == 1 ? " thread: " : " threads: ") +
      std::to_string(counts.taken) +
      " pairs taken as run ahead, " + std::to_string(counts.again) + " run again, " +
      std::to_string(counts.inOrder) + " not run ahead\n");
}

// The line is for a run whose console goes to a file: on a terminal the
// console itself shows how far the pairs are. Asked for on the console's
// own terminal, it comes as plain lines, since a line rewritten in place
// would erase the console's text.
text::ProgressMode ProgressModeFor(text::Platform& platform, const RunOptions& options) {
  const text::ProgressMode mode =
      text::ChooseProgressMode(platform, options.progress, !platform.ConsoleIsTerminal());
  if (mode == text::ProgressMode::kInPlace && platform.ErrorIsConsole()) {
    return text::ProgressMode::kLines;
  }
  return mode;
}

// The pairs of variables first..last in the order the loop takes them: row
// by row in list order, or with --permute-order row by row in a drawn order
// of the variables. A pair keeps its numbers either way (i < j, i the
// reference of its first pass), so only what earlier pairs leave in the
// carried tables differs.
std::vector<PairRef> PairsInOrder(int first, int last, const std::optional<std::uint64_t>& seed) {
  std::vector<int> order;
  if (seed) {
    order = PermutedOrder(*seed, first, last);
  } else {
    for (int v = first; v <= last; ++v) order.push_back(v);
  }
  std::vector<PairRef> pairs;
  for (std::size_t a = 0; a < order.size(); ++a) {
    for (std::size_t b = a + 1; b < order.size(); ++b) {
      pairs.push_back({std::min(order[a], order[b]), std::max(order[a], order[b])});
    }
  }
  return pairs;
}

// What the output directory holds as the pair loop begins, each name by the
// host path the file table gives it.
RunState::OutputNames OutputNamesNow(text::FileTable& files) {
  RunState::OutputNames names;
  const std::string dir = text::DirectoryOf(files.HostPath(kSummaryName));
  std::string listed;
  if (!files.platform().ListDirectory(dir, &listed)) return names;
  names.known = true;
  names.dir = dir;
  std::size_t start = 0;
  while (start < listed.size()) {
    std::size_t end = listed.find('\0', start);
    if (end == std::string::npos) end = listed.size();
    names.present.insert(files.HostPath("e:" + listed.substr(start, end - start)));
    start = end + 1;
  }
  return names;
}

void PairLoop(RunState& run, ResultsWriter* results, const RunOptions& options, RunAccount& account,
              int jobs) {
  const std::vector<PairRef> pairs =
      PairsInOrder(RoundToInt(run.answers.firstVariable), run.answers.variableCountM, options.permuteOrderSeed);
  if (pairs.empty()) {
    // Typed at the question the answer stands; say why nothing follows.
    const int first = RoundToInt(run.answers.firstVariable);
    run.console->Flush();
    run.console->platform().ErrorWrite("merovant: first variable " + std::to_string(first) + ": " +
                                       NoPairText(first, run.answers.variableCountM) +
                                       "; nothing is examined\n");
  }
  const bool report = options.jobsReport;
  text::Platform& platform = run.console->platform();
  PairProgress progress(&platform, ProgressModeFor(platform, options),
                        RoundToInt(run.answers.firstVariable), run.answers.variableCountM);
  if (platform.ErrorIsConsole()) {
    // Lines between the console's own: its text so far goes out first.
    progress.SetReadyCheck([&run] {
      if (run.console->writer().column() != 0) return false;
      run.console->Flush();
      return true;
    });
  }
  run.namesAtLoopStart = OutputNamesNow(*run.files);
  if (jobs > 1 && pairs.size() > 1 && platform.ReadsFromAnyThread()) {
    // Every variable of the pairs is read in the first row, one after the
    // other; read at once on the cores, the first row can run ahead too.
    std::vector<int> variables;
    for (int v = RoundToInt(run.answers.firstVariable); v <= run.answers.variableCountM; ++v) {
      variables.push_back(v);
    }
    run.cases.ReadAhead(*run.files, run.answers.variables, variables,
                        RoundToInt(run.answers.sampleSize), jobs);
  }
  // With one job there are no other threads and no speculation.
  std::optional<PairJobs> ahead;
  if (jobs > 1 && pairs.size() > 1) {
    try {
      ahead.emplace(run, pairs, jobs, options.aheadInLockstep);
    } catch (const std::system_error&) {
      // No thread to be had: the pairs one after the other, as with one job.
      ahead.reset();
    }
  }
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const int i = pairs[k].i, j = pairs[k].j;
    run.pairListingName = PairListingName(i, j);
    run.referenceVar = i;
    run.scaledVar = j;
    if (results != nullptr) results->BeginPair(i, j);
    NoteSignalPair(i, j);
    if (!run.console->platform().PollKey().empty()) {
      NoteSignalPair(0, 0);  // the key's own note says where the run ended
      run.summaryLine.Close(*run.files);
      ReportKeyEnd(run, i, j, options.permuteOrderSeed.has_value());
      throw text::ProgramEnd{0};
    }
    if (ahead) {
      ahead->Commit(k);
    } else {
      RunPair(run);
    }
    if (results != nullptr) results->WritePair(run.pair, std::move(run.pairRecordLine));
    run.pairRecordLine.clear();
    const PairEnding& ending = run.pair.ending;
    progress.Take(i, j, ending.pass, ending.checked, ending.retained);
    account.Take(ending);
  }
  NoteSignalPair(0, 0);
  progress.Finish();
  run.summaryLine.Close(*run.files);
  if (report) ReportJobs(run, ahead ? ahead->counts() : PairJobCounts{0, 0, pairs.size()}, jobs);
}

// The collated result lines as the run left them in velk3.txt.
std::optional<std::vector<std::string>> CollatedLines(text::FileTable& files) {
  try {
    text::InputTextFile in = files.ReadInputFile("e:\\velk3.txt");
    std::vector<std::string> lines;
    while (!in.AtEnd()) lines.push_back(in.ReadLine());
    return lines;
  } catch (const text::RunTimeFailure& failure) {
    files.platform().ErrorWrite("merovant: results file: velk3.txt not read back: " +
                                text::ErrorReportText(failure.number, failure.where) + "\n");
    return std::nullopt;
  }
}

// How a run that does not complete ended, for its end record; called while
// the exception is being handled. The way out itself stays the program
// body's.
EndFacts AbnormalEnd(const ResultsWriter& results) {
  EndFacts end;
  try {
    throw;
  } catch (const text::RunTimeFailure& failure) {
    end.ended = RunEnd::kError;
    end.exitCode = text::kExitError;
    end.duringPair = results.CurrentPair();
    end.error = failure.number;
    end.report = text::ErrorReportText(failure.number, failure.where);
  } catch (const text::ProgramEnd& programEnd) {
    end.exitCode = programEnd.exit_code;
    // A key in the pair loop is the one early end with exit code 0, a given
    // answer that does not fit the one with 2.
    if (programEnd.exit_code == 0) {
      end.ended = RunEnd::kKey;
      end.beforePair = results.CurrentPair();
    } else if (programEnd.exit_code == 2) {
      end.ended = RunEnd::kAnswerRefused;
    } else {
      end.ended = RunEnd::kEndOfInput;
    }
  } catch (...) {
    end.ended = RunEnd::kError;
    end.exitCode = text::kExitError;
    end.duringPair = results.CurrentPair();
  }
  return end;
}

// Every record of the run's variable list, not only the M it uses: runs on
// fewer of a list's variables add to one summary. A list that cannot be read
// beyond the M (a bad record there) leaves the M.
VariableList WholeList(RunState& run) {
  try {
    const int count = CountVariableRecords(*run.files, run.answers.variableListPath, 32767);
    VariableList whole(static_cast<std::size_t>(count) + 1);
    LoadVariableList(*run.files, run.answers.variableListPath, count, &whole);
    return whole;
  } catch (const text::RunTimeFailure&) {
    if (run.files->IsOpen(kVariableListFile)) run.files->CloseFile(kVariableListFile);
    return run.answers.variables;
  }
}

// A summary left by a run on another variable list is accumulated all the
// same, but the user hears of it before the pairs.
void WarnOfMixedList(RunState& run) {
  // Only a regular file is read (a device or a pipe in its place is for the
  // run's own writes to meet); none yet, or one that cannot be read, is the
  // run's to report on.
  const std::string path = run.files->HostPath(kSummaryName);
  std::string bytes;
  constexpr std::size_t kWhole = std::size_t{1} << 40;
  if (!run.console->platform().ReadTail(path, kWhole, &bytes).ok || bytes.empty()) return;
  text::InputTextFile in(std::move(bytes), kSummaryName, path);
  std::vector<std::string> lines;
  while (!in.AtEnd()) lines.push_back(in.ReadLine());
  for (const std::string& warning : ListMixWarnings(lines, WholeList(run))) {
    run.console->platform().ErrorWrite("merovant: " + warning + "\n");
  }
}

// Two runs appending to one summary file would interleave their lines, and
// one would delete the listings the other writes: a run holds its output
// directory for its whole length. A directory that cannot be locked (missing,
// not readable) is left to the first file the run opens there to report.
bool HoldOutputDirectory(text::FileTable& files) {
  const std::string dir = text::DirectoryOf(files.HostPath(kSummaryName));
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
  // A run refused because another holds the directory touches nothing, the
  // other run's results file least of all: the lock comes first.
  if (!HoldOutputDirectory(files)) return text::kExitError;
  // What a run killed outright while it replaced a file left there goes.
  files.RemoveStaleReplacementsIn(text::DirectoryOf(files.HostPath(kSummaryName)));
  // The results file is tried before the first question, so a bad name
  // costs the user no typing.
  std::optional<ResultsWriter> results;
  if (!options.resultsPath.empty()) {
    results.emplace(platform, options.resultsPath);
    if (std::optional<std::string> why = results->Open()) {
      platform.ErrorWrite("merovant: " + *why + "\n");
      return 2;
    }
  }
  ResultsWriter* resultsOut = results ? &*results : nullptr;

  RunState run;
  run.console = &console;
  run.files = &files;
  run.results = resultsOut;
  DirectEffects effects(run);
  run.effects = &effects;
  if (resultsOut != nullptr) {
    run.answers.recordPasses = true;
    resultsOut->Start(run.answers, RunFacts{MEROVANT_VERSION, platform.Now(), options.dataDir,
                                    options.outDir, false, false, options.resampleSeed,
                                    options.permuteOrderSeed});
  }
  SignalGuard signals(&run.summaryLine, &platform, files.HostPath(kSummaryName), resultsOut);
  std::optional<EndFacts> abnormalEnd;
  RunAccount account;
  const int exitCode = text::RunProgramBody(
      console, files,
      [&] {
        try {
          Banner(console);
          Dialogue dialogue(run, options.given);
          dialogue.AskQuestions();
          if (resultsOut != nullptr) resultsOut->AnswersGiven();
          dialogue.LoadList();
          if (options.resampleSeed) {
            run.cases.UseResampledLines(
                ResampledLines(*options.resampleSeed, RoundToInt(run.answers.sampleSize)));
          }
          if (resultsOut != nullptr) resultsOut->WriteRun();
          WarnOfMixedList(run);
          {
            KeyModeGuard keys(platform);
            // Keys typed on a terminal before the loop (one Enter too many)
            // were not pressed to stop it; piped bytes after the answers are
            // keys.
            if (platform.InputIsTerminal()) platform.DiscardTypeAhead();
            console.Flush();
            PairLoop(run, resultsOut, options, account, JobsFor(platform, options));
          }
          SummaryCollator(run);
          if (resultsOut != nullptr) {
            // The end record says "completed" only once nothing else can
            // fail: every file closed, the console written.
            files.CloseAll();
            console.Flush();
            EndFacts end;
            end.exitCode = 0;
            end.collated = CollatedLines(files);
            resultsOut->WriteEnd(std::move(end));
          }
          // After the console's last line, so that on a terminal it is read
          // last.
          console.Flush();
          platform.ErrorWrite(account.Text());
        } catch (...) {
          if (resultsOut != nullptr) abnormalEnd = AbnormalEnd(*resultsOut);
          throw;
        }
      },
      [&] {
        run.summaryLine.CompleteOnAbnormalEnd(files);
        if (resultsOut != nullptr && abnormalEnd) resultsOut->WriteEndQuietly(*abnormalEnd);
      });
  // The error report names the file that failed; a listing the way out
  // wrote as far as its pair had gone is not one a complete run leaves.
  for (const std::string& file : files.LeftIncomplete()) {
    platform.ErrorWrite("merovant: " + file +
                        " is incomplete: the run ended before its pair was done\n");
  }
  return exitCode;
}

}  // namespace workbench
