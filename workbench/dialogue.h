// The four questions of a run: each answered from the command line (shown as
// a piped answer is) or asked on standard input, the variable list read
// before its turn when the command line names it, and the words "all" and
// "auto" turned into the numbers they stand for.
#ifndef WORKBENCH_DIALOGUE_H_
#define WORKBENCH_DIALOGUE_H_

#include <functional>
#include <string>

#include "workbench/questions.h"

namespace workbench {

struct RunState;

class Dialogue {
 public:
  // Not owned; both outlive the dialogue.
  Dialogue(RunState& run, const GivenAnswers& given) : run_(run), given_(given) {}

  // Sets the answers of the run state (list path, M, N, first variable) and
  // sizes its variable list. A list named by --list is checked before the
  // first question; error reports as for the run.
  void AskQuestions();
  // Reads the variable list into the run state unless that happened already.
  void LoadList();

 private:
  void CheckGivenList();
  void CheckGivenFirst(int m);
  std::string TextAnswer(QuestionId id);
  float NumberAnswer(QuestionId id, const std::function<std::string()>& word);
  std::string CountOfAllRecords();
  std::string CaseLineCount();
  void SizeVariableList();
  [[noreturn]] void GivenAnswerDoesNotFit(const std::string& problem);

  RunState& run_;
  const GivenAnswers& given_;
  bool listLoaded_ = false;  // the list was read before its turn
  std::string allRecords_;   // the count that "--variables all" stands for
};

// Why a first variable leaves no pair of M variables, for messages.
std::string NoPairText(int first, int m);

}  // namespace workbench

#endif  // WORKBENCH_DIALOGUE_H_
