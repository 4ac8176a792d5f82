#include "workbench/dialogue.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/answers.h"
#include "text/console.h"
#include "text/file_table.h"
#include "text/run_time_error.h"
#include "workbench/case_file.h"
#include "workbench/file_numbers.h"
#include "workbench/rounding.h"
#include "workbench/run_state.h"
#include "workbench/variable_list.h"

namespace workbench {

namespace {

constexpr int kMostVariables = 32767;

// A line already checked against its question.
text::AnswerValue ValueOf(std::string_view line, text::ItemKind kind) {
  // values[0] exists only if the line parses as the one item asked for, so callers pass no
  // unchecked text.
  std::vector<text::AnswerValue> values;
  text::ParseAnswer(line, {kind}, &values);
  return values[0];
}

// A question without a word holds a null pointer, which has to be ruled out before the comparison.
// The match is exact, so "ALL" does not count as "all".
bool IsWord(const Question& question, const std::string& given) {
  return question.word != nullptr && given == question.word;
}

void WarnUnusableSampleSize(RunState& run) {
  if (run.answers.sampleSize > 0.0f) return;
  run.console->platform().ErrorWrite(
      "merovant: the sample size " + std::to_string(RoundToInt(run.answers.sampleSize)) +
      " is not above 0: no case line is read, so every pass counts no case\n");
}

}  // namespace

void Dialogue::AskQuestions() {
  CheckGivenList();
  // A count given as a number is known before any question.
  if (const auto& count = Given(given_, QuestionId::kCount);
      count && !IsWord(QuestionFor(QuestionId::kCount), *count)) {
    CheckGivenFirst(RoundToInt(ValueOf(*count, text::ItemKind::kReal).real));
  }
  run_.answers.variableListPath = TextAnswer(QuestionId::kList);
  run_.answers.variableCount = NumberAnswer(QuestionId::kCount, [this] { return CountOfAllRecords(); });
  run_.answers.variableCountM = RoundToInt(run_.answers.variableCount);
  CheckGivenFirst(run_.answers.variableCountM);
  if (!listLoaded_) SizeVariableList();
  run_.answers.sampleSize = NumberAnswer(QuestionId::kSample, [this] { return CaseLineCount(); });
  WarnUnusableSampleSize(run_);
  run_.answers.firstVariable = NumberAnswer(QuestionId::kFirst, [] { return std::string(); });
}

void Dialogue::LoadList() {
  if (listLoaded_) return;
  LoadVariableList(*run_.files, run_.answers.variableListPath, run_.answers.variableCountM, &run_.answers.variables);
  listLoaded_ = true;
}

// A list named on the command line is checked before the first question:
// read whole when the count is known too, else opened.
void Dialogue::CheckGivenList() {
  const auto& list = Given(given_, QuestionId::kList);
  if (!list) return;
  run_.answers.variableListPath = ValueOf(*list, text::ItemKind::kText).text;
  const auto& count = Given(given_, QuestionId::kCount);
  if (!count) {
    run_.files->OpenInput(kVariableListFile, run_.answers.variableListPath);
    run_.files->CloseFile(kVariableListFile);
    return;
  }
  std::string line = IsWord(QuestionFor(QuestionId::kCount), *count) ? CountOfAllRecords() : *count;
  run_.answers.variableCountM = RoundToInt(ValueOf(line, text::ItemKind::kReal).real);
  SizeVariableList();
  LoadList();
  CheckGivenFirst(run_.answers.variableCountM);
}

// A first variable given as an option that leaves no pair would only end
// the run with nothing examined (in a new output directory, with the
// collation's error 53): refused as soon as M is known.
void Dialogue::CheckGivenFirst(int m) {
  const auto& first = Given(given_, QuestionId::kFirst);
  if (!first) return;
  const int k = RoundToInt(ValueOf(*first, text::ItemKind::kReal).real);
  if (k < m) return;
  GivenAnswerDoesNotFit("--first " + std::to_string(k) + ": " + NoPairText(k, m));
}

std::string Dialogue::TextAnswer(QuestionId id) {
  const Question& question = QuestionFor(id);
  if (const auto& given = Given(given_, id)) {
    text::ShowGivenAnswer(*run_.console, question.prompt, *given);
    return ValueOf(*given, text::ItemKind::kText).text;
  }
  return text::AskText(*run_.console, question.prompt);
}

// `word` gives the answer line that the question's word stands for.
float Dialogue::NumberAnswer(QuestionId id, const std::function<std::string()>& word) {
  const Question& question = QuestionFor(id);
  if (const auto& given = Given(given_, id)) {
    // The word is replaced before the echo, so the console shows the number it stands for.
    std::string line = IsWord(question, *given) ? word() : *given;
    text::ShowGivenAnswer(*run_.console, question.prompt, line);
    return ValueOf(line, text::ItemKind::kReal).real;
  }
  // Bounds are applied here to typed answers only; for a question without bounds, accept stays
  // empty.
  std::function<bool(float)> accept;
  if (question.bounded) {
    accept = [&question](float v) { return v >= question.low && v <= question.high; };
  }
  return text::AskReal(*run_.console, question.prompt, accept);
}

std::string Dialogue::CountOfAllRecords() {
  if (!allRecords_.empty()) return allRecords_;
  int count = CountVariableRecords(*run_.files, run_.answers.variableListPath, kMostVariables);
  if (count > kMostVariables) {
    GivenAnswerDoesNotFit("--variables all: the list holds more than 32767 records");
  }
  allRecords_ = std::to_string(count);
  return allRecords_;
}

// The line count of the longest case file of the variables used; a note
// names the shortest when they differ.
std::string Dialogue::CaseLineCount() {
  LoadList();
  std::int64_t longest = 0;
  std::int64_t shortest = 0;
  std::string shortestName;
  for (int k = 1; k <= run_.answers.variableCountM; ++k) {
    std::string name = CaseFileName(run_.answers.variables[static_cast<std::size_t>(k)]);
    std::int64_t lines = run_.files->ReadInputFile(name).LinesLeft();
    if (k == 1 || lines > longest) longest = lines;
    if (k == 1 || lines < shortest) {
      shortest = lines;
      shortestName = name;
    }
  }
  if (longest > 2147483647) GivenAnswerDoesNotFit("--sample-size auto: too many case lines");
  if (shortest != longest) {
    run_.console->platform().ErrorWrite(
        "merovant: sample size " + std::to_string(longest) +
        " from the longest case files; they differ in length, the shortest is " + shortestName +
        " with " + std::to_string(shortest) + " lines\n");
  }
  return std::to_string(longest);
}

std::string NoPairText(int first, int m) {
  if (m <= 1) {
    return "the answers leave no pair: " + std::to_string(m) +
           (m == 1 ? " variable forms none" : " variables form none");
  }
  const std::string pairs =
      m == 2 ? "the one pair" : "all " + std::to_string(m * (m - 1) / 2) + " pairs";
  const std::string firsts = m == 2 ? "can only be 1" : "can be 1 to " + std::to_string(m - 1);
  return "the answers leave no pair of the " + std::to_string(m) + " variables from variable " +
         std::to_string(first) + " on; the first variable " + firsts + " (1 examines " + pairs + ")";
}

void Dialogue::SizeVariableList() {
  run_.answers.variables.assign(static_cast<std::size_t>(run_.answers.variableCountM) + 1, Variable{});
}

// A word that the data cannot turn into an answer is bad usage as well.
void Dialogue::GivenAnswerDoesNotFit(const std::string& problem) {
  // Pending console output goes out first, so that the error message follows it.
  run_.console->Flush();
  run_.console->platform().ErrorWrite("merovant: " + problem + "\n");
  throw text::ProgramEnd{2};
}

}  // namespace workbench
