/*
 * Holds the texts, options and limits of the run's questions and judges answers to them.
 * AcceptsAnswer parses a line and checks its range; GivenAnswerProblem puts the rules for
 * command-line values in front of it and turns a refusal into a message.
 */
#include "workbench/questions.h"

#include <vector>

namespace workbench {

namespace {

// Literal texts are held in code page 437 (0x94 o-umlaut, 0xE1 sharp s,
// 0x9A capital U-umlaut).
constexpr std::array<Question, kQuestionCount> kQuestions{{
    {"Pfad und Name der zu skalierenden Variablenliste", "--list", "FILE", text::ItemKind::kText, false,
     0.0f, 0.0f, nullptr, "the variable list file, for instance d:VARS.TXT"},
    {"Anzahl der zu skalierenden Variablen", "--variables", "M|all", text::ItemKind::kReal, true, 0.0f,
     32767.0f, "all", "how many records of the list are used (0..32767);\n"
     "all: every record"},
    {"Stichprobengr\x94\xE1" "e N", "--sample-size", "N|auto", text::ItemKind::kReal, false, 0.0f, 0.0f,
     "auto", "N, the number of cases, lines read per case file;\n"
     "auto: the line count of the longest case file used"},
    {"ANFANG DER SKALIERUNG MIT WIEVIELTER VARIABLE \x9A" "BER", "--first", "K",
     text::ItemKind::kReal, true, 1.0f, 32767.0f, nullptr,
     "the variable the pair loop starts with (1..32767),\n"
     "usually 1"},
}};

}  // namespace

// The id is used directly as the index, so the rows of kQuestions must stay in the order of
// QuestionId.
const Question& QuestionFor(QuestionId id) { return kQuestions[static_cast<std::size_t>(id)]; }

bool AcceptsAnswer(const Question& question, std::string_view line, text::AnswerValue* value) {
  std::vector<text::AnswerValue> values;
  if (text::ParseAnswer(line, {question.kind}, &values) != text::AnswerParse::kOk) return false;
  // Written as a negated "inside" test, so a NaN would be refused too. Both limits are allowed.
  if (question.bounded && !(values[0].real >= question.low && values[0].real <= question.high)) {
    return false;
  }
  // The caller's value is written only on success.
  if (value != nullptr) *value = values[0];
  return true;
}

std::string GivenAnswerProblem(const Question& question, std::string_view value) {
  // Must come before the parse, which expects a number here. The match is exact, so "ALL" is not
  // taken as "all".
  if (question.word != nullptr && value == question.word) return "";
  std::string option = question.option;
  if (value.find_first_not_of(' ') == std::string_view::npos) {
    return option + " needs a value";
  }
  if (AcceptsAnswer(question, value)) return "";
  std::string quoted = "'" + std::string(value) + "'";
  if (question.kind == text::ItemKind::kText) {
    return option + " " + quoted + " is not one answer (put a name with a comma in quotes)";
  }
  // For example, 40000 gives: --variables '40000' is not a whole number from 0 to 32767 or all.
  std::string wanted = "a whole number";
  if (question.bounded) {
    wanted += " from " + std::to_string(static_cast<int>(question.low)) + " to " +
              std::to_string(static_cast<int>(question.high));
  }
  if (question.word != nullptr) wanted += " or " + std::string(question.word);
  return option + " " + quoted + " is not " + wanted;
}

}  // namespace workbench
