// Numbers read from text, and keyboard questions with "Redo from start".
#ifndef TEXT_ANSWERS_H_
#define TEXT_ANSWERS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

class Console;

// The whole number at the start of `text` (blanks, tabs and line feeds
// skipped first; what follows the number is ignored; no digits give 0).
// Error 6 when it does not fit 32 bits.
std::int32_t WholeNumberValue(std::string_view text);

enum class ItemKind { kText, kInteger, kReal };

struct AnswerValue {
  std::string text;     // kText
  std::int32_t integer = 0;  // kInteger (16-bit range)
  float real = 0.0f;    // kReal (whole number as a real)
};

enum class AnswerParse { kOk, kRedo, kOverflow };

// Splits one typed line into `kinds.size()` items by the keyboard rules.
AnswerParse ParseAnswer(std::string_view line, const std::vector<ItemKind>& kinds,
                        std::vector<AnswerValue>* values);

// Asks `prompt` (shown with "? ") until the answer parses and `accept`
// (when given) approves it. End of input ends the program (exit 255).
std::vector<AnswerValue> AskInput(
    Console& console, std::string_view prompt, const std::vector<ItemKind>& kinds,
    const std::function<bool(const std::vector<AnswerValue>&)>& accept = nullptr);

// An answer given beforehand (on the command line, already checked): shown
// after its prompt exactly as a piped answer is.
void ShowGivenAnswer(Console& console, std::string_view prompt, std::string_view line);

// Convenience forms for a single item.
std::string AskText(Console& console, std::string_view prompt);
float AskReal(Console& console, std::string_view prompt,
              const std::function<bool(float)>& accept = nullptr);

}  // namespace text

#endif  // TEXT_ANSWERS_H_
