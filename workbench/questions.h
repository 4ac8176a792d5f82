// The four questions of a run, and the answers that the command line can
// give to them beforehand.
#ifndef WORKBENCH_QUESTIONS_H_
#define WORKBENCH_QUESTIONS_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/answers.h"

namespace workbench {

enum class QuestionId : std::size_t { kList, kCount, kSample, kFirst };
inline constexpr std::size_t kQuestionCount = 4;

struct Question {
  const char* prompt;  // code page 437
  const char* option;  // the command-line option that answers it
  const char* metavar;  // its value in the usage text
  text::ItemKind kind;
  // Whole numbers outside low..high are asked again (given: refused).
  bool bounded;
  float low;
  float high;
  // A word the option takes instead of a number ("all", "auto"), or null.
  const char* word;
  const char* help;  // what the question asks, for --help (lines end in \n)
};

const Question& QuestionFor(QuestionId id);

// Answer lines taken from the command line, indexed by QuestionId. Written
// by ParseCommandLine (checked there), read by the run driver.
using GivenAnswers = std::array<std::optional<std::string>, kQuestionCount>;

inline const std::optional<std::string>& Given(const GivenAnswers& given, QuestionId id) {
  return given[static_cast<std::size_t>(id)];
}

// Whether a typed line is a valid answer to the question, by the rules that
// send a typed answer back with "Redo from start".
bool AcceptsAnswer(const Question& question, std::string_view line,
                   text::AnswerValue* value = nullptr);

// Why an option value cannot answer its question ("" when it can): a given
// answer must be valid as typed, must not be empty, and may be the
// question's word.
std::string GivenAnswerProblem(const Question& question, std::string_view value);

}  // namespace workbench

#endif  // WORKBENCH_QUESTIONS_H_
