#include "workbench/run_driver.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/answers.h"
#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "text/program_body.h"
#include "text/run_time_error.h"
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

// The questions of a run and what the command line answered beforehand.
struct Dialogue {
  const GivenAnswers* given = nullptr;
  bool listLoaded = false;     // the list was read before its turn
  std::string allRecords;      // the count that "--variables all" stands for
};

float NumberOf(std::string_view line) {
  std::vector<text::AnswerValue> values;
  text::ParseAnswer(line, {text::ItemKind::kReal}, &values);
  return values[0].real;
}

// A question's answer: the one given on the command line, shown as a piped
// answer is, or else the one asked for. `word` stands for the answer line
// that replaces the question's word ("all", "auto") when it was given.
std::string TextAnswer(RunState& run, const Dialogue& dialogue, QuestionId id) {
  const Question& question = QuestionFor(id);
  if (const auto& given = Given(*dialogue.given, id)) {
    text::ShowGivenAnswer(*run.console, question.prompt, *given);
    std::vector<text::AnswerValue> values;
    text::ParseAnswer(*given, {text::ItemKind::kText}, &values);
    return values[0].text;
  }
  return text::AskText(*run.console, question.prompt);
}

float NumberAnswer(RunState& run, const Dialogue& dialogue, QuestionId id,
                   const std::function<std::string()>& word) {
  const Question& question = QuestionFor(id);
  if (const auto& given = Given(*dialogue.given, id)) {
    std::string line = question.word != nullptr && *given == question.word ? word() : *given;
    text::ShowGivenAnswer(*run.console, question.prompt, line);
    return NumberOf(line);
  }
  std::function<bool(float)> accept;
  if (question.bounded) {
    accept = [&question](float v) { return v >= question.low && v <= question.high; };
  }
  return text::AskReal(*run.console, question.prompt, accept);
}

[[noreturn]] void GivenAnswerDoesNotFit(RunState& run, const std::string& problem) {
  run.console->Flush();
  run.console->platform().ErrorWrite("merovant: " + problem + "\n");
  throw text::ProgramEnd{2};
}

std::string CountOfAllRecords(RunState& run, Dialogue& dialogue) {
  if (!dialogue.allRecords.empty()) return dialogue.allRecords;
  constexpr int kMostVariables = 32767;
  int count = CountVariableRecords(*run.files, run.variableListPath, kMostVariables);
  if (count > kMostVariables) {
    GivenAnswerDoesNotFit(run, "--variables all: the list holds more than 32767 records");
  }
  dialogue.allRecords = std::to_string(count);
  return dialogue.allRecords;
}

void LoadListOnce(RunState& run, Dialogue& dialogue) {
  if (dialogue.listLoaded) return;
  LoadVariableList(*run.files, run.variableListPath, run.variableCountM, &run.variables);
  dialogue.listLoaded = true;
}

// The number of case lines: the line count of the longest case file of the
// variables used; a note names the shortest when they differ.
std::string CaseLineCount(RunState& run, Dialogue& dialogue) {
  LoadListOnce(run, dialogue);
  std::int64_t longest = 0;
  std::int64_t shortest = 0;
  std::string shortestName;
  for (int k = 1; k <= run.variableCountM; ++k) {
    std::string name = CaseFileName(run.variables[static_cast<std::size_t>(k)]);
    std::int64_t lines = run.files->ReadInputFile(name).LinesLeft();
    if (k == 1 || lines > longest) longest = lines;
    if (k == 1 || lines < shortest) {
      shortest = lines;
      shortestName = name;
    }
  }
  if (longest > 2147483647) GivenAnswerDoesNotFit(run, "--sample-size auto: too many case lines");
  if (shortest != longest) {
    run.console->platform().ErrorWrite(
        "merovant: sample size " + std::to_string(longest) +
        " from the longest case files; they differ in length, the shortest is " + shortestName +
        " with " + std::to_string(shortest) + " lines\n");
  }
  return std::to_string(longest);
}

void WarnUnusableSampleSize(RunState& run) {
  if (run.sampleSize > 0.0f) return;
  run.console->platform().ErrorWrite(
      "merovant: the sample size " + std::to_string(RoundToInt(run.sampleSize)) +
      " is not above 0: no case line is read, so every pass counts no case\n");
}

// A list named on the command line is checked before the first question:
// read whole when the count is known too, else opened.
void CheckGivenList(RunState& run, Dialogue& dialogue) {
  const auto& list = Given(*dialogue.given, QuestionId::kList);
  if (!list) return;
  std::vector<text::AnswerValue> values;
  text::ParseAnswer(*list, {text::ItemKind::kText}, &values);
  run.variableListPath = values[0].text;
  const auto& count = Given(*dialogue.given, QuestionId::kCount);
  if (!count) {
    run.files->OpenInput(kVariableListFile, run.variableListPath);
    run.files->CloseFile(kVariableListFile);
    return;
  }
  std::string line =
      *count == QuestionFor(QuestionId::kCount).word ? CountOfAllRecords(run, dialogue) : *count;
  run.variableCountM = RoundToInt(NumberOf(line));
  run.variables.assign(static_cast<std::size_t>(run.variableCountM) + 1, Variable{});
  LoadListOnce(run, dialogue);
}

void AskQuestions(RunState& run, Dialogue& dialogue) {
  CheckGivenList(run, dialogue);
  run.variableListPath = TextAnswer(run, dialogue, QuestionId::kList);
  run.variableCount =
      NumberAnswer(run, dialogue, QuestionId::kCount,
                   [&run, &dialogue] { return CountOfAllRecords(run, dialogue); });
  run.variableCountM = RoundToInt(run.variableCount);
  if (!dialogue.listLoaded) {
    run.variables.assign(static_cast<std::size_t>(run.variableCountM) + 1, Variable{});
  }
  run.sampleSize = NumberAnswer(run, dialogue, QuestionId::kSample,
                                [&run, &dialogue] { return CaseLineCount(run, dialogue); });
  WarnUnusableSampleSize(run);
  run.firstVariable = NumberAnswer(run, dialogue, QuestionId::kFirst, [] { return std::string(); });
}

std::string PairText(int i, int j) { return "(" + std::to_string(i) + ", " + std::to_string(j) + ")"; }

// A run ended by a key leaves no collation behind; say where it stopped and
// how to go on, since the first-variable answer cannot start inside a row.
void ReportKeyEnd(RunState& run, int i, int j) {
  const VariableList& variables = run.variables;
  std::string message = "merovant: a key ended the run before pair " + PairText(i, j) + ", " +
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
        Dialogue dialogue;
        dialogue.given = &options.given;
        AskQuestions(run, dialogue);
        LoadListOnce(run, dialogue);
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
