#include "text/answers.h"

#include <cstdint>
#include <string>

#include "text/console.h"
#include "text/run_time_error.h"

namespace text {

namespace {

constexpr std::uint64_t kMaxPositive = 2147483647u;
constexpr std::uint64_t kMaxNegative = 2147483648u;

// One whole number found in a text: where it ends and whether it fits.
struct NumberScan {
  std::int32_t value = 0;
  bool overflow = false;
  std::size_t end = 0;  // first character after the sign and digits
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks, tabs and line feeds before a number; a carriage return is not
// among them, so a number cannot start after one.
std::size_t SkipNumberLead(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) ++pos;
  return pos;
}

NumberScan ScanWholeNumber(std::string_view text, std::size_t pos) {
  NumberScan scan;
  pos = SkipNumberLead(text, pos);
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::uint64_t magnitude = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    // Once past the largest magnitude the value no longer matters, only that
    // it overflowed; stop growing so a long digit run cannot wrap around.
    if (magnitude <= kMaxNegative) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[pos] - '0');
    }
    ++pos;
  }
  scan.end = pos;
  if (magnitude > (negative ? kMaxNegative : kMaxPositive)) {
    scan.overflow = true;
    return scan;
  }
  scan.value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                        : static_cast<std::int32_t>(magnitude);
  return scan;
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  return pos;
}

// After an item only blanks may stand before the "," that separates it from
// the next item, or before the end of the line after the last item. Returns
// the position of the next item, or npos when the answer is invalid.
std::size_t AfterItem(std::string_view line, std::size_t pos, bool last) {
  pos = SkipBlanks(line, pos);
  if (last) return pos == line.size() ? pos : std::string_view::npos;
  if (pos < line.size() && line[pos] == ',') return pos + 1;
  return std::string_view::npos;
}

// A typed text item; `pos` moves to where the item ends.
std::string ScanTextAnswer(std::string_view line, std::size_t* pos) {
  std::size_t p = SkipNumberLead(line, *pos);
  std::string text;
  if (p < line.size() && line[p] == '"') {
    std::size_t close = line.find('"', p + 1);
    if (close == std::string_view::npos) {
      text = std::string(line.substr(p + 1));
      *pos = line.size();
    } else {
      text = std::string(line.substr(p + 1, close - p - 1));
      *pos = close + 1;
    }
    return text;
  }
  std::size_t stop = line.find(',', p);
  if (stop == std::string_view::npos) stop = line.size();
  text = std::string(line.substr(p, stop - p));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  *pos = stop;
  return text;
}

}  // namespace

std::int32_t WholeNumberValue(std::string_view text) {
  NumberScan scan = ScanWholeNumber(text, 0);
  if (scan.overflow) RunTimeError(kErrOverflow);
  return scan.value;
}

AnswerParse ParseAnswer(std::string_view line, const std::vector<ItemKind>& kinds,
                        std::vector<AnswerValue>* values) {
  std::vector<AnswerValue> parsed(kinds.size());
  // An answer left empty gives every item its empty value.
  if (line.empty()) {
    *values = std::move(parsed);
    return AnswerParse::kOk;
  }
  std::size_t pos = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    bool last = i + 1 == kinds.size();
    AnswerValue& value = parsed[i];
    if (kinds[i] == ItemKind::kText) {
      value.text = ScanTextAnswer(line, &pos);
    } else {
      NumberScan scan = ScanWholeNumber(line, pos);
      // Too large a number is reported as such even when more follows it.
      if (scan.overflow) return AnswerParse::kOverflow;
      if (kinds[i] == ItemKind::kInteger && (scan.value < -32768 || scan.value > 32767)) {
        return AnswerParse::kOverflow;
      }
      value.integer = scan.value;
      value.real = static_cast<float>(scan.value);
      pos = scan.end;
    }
    pos = AfterItem(line, pos, last);
    if (pos == std::string_view::npos) return AnswerParse::kRedo;
  }
  *values = std::move(parsed);
  return AnswerParse::kOk;
}

namespace {

void WritePrompt(TextWriter& out, std::string_view prompt) {
  out.WriteLiteral(std::string(prompt) + "? ");
}

}  // namespace

void ShowGivenAnswer(Console& console, std::string_view prompt, std::string_view line) {
  WritePrompt(console.writer(), prompt);
  console.EchoAnswer(line);
}

std::vector<AnswerValue> AskInput(
    Console& console, std::string_view prompt, const std::vector<ItemKind>& kinds,
    const std::function<bool(const std::vector<AnswerValue>&)>& accept) {
  TextWriter& out = console.writer();
  for (;;) {
    WritePrompt(out, prompt);
    std::string line = console.ReadAnswer();
    std::vector<AnswerValue> values;
    AnswerParse result = ParseAnswer(line, kinds, &values);
    if (result == AnswerParse::kOk && (!accept || accept(values))) return values;
    if (result == AnswerParse::kOverflow) {
      out.WriteLiteral("Overflow");
      out.EndLine();
    }
    out.WriteLiteral("Redo from start");
    out.EndLine();
  }
}

std::string AskText(Console& console, std::string_view prompt) {
  return AskInput(console, prompt, {ItemKind::kText})[0].text;
}

float AskReal(Console& console, std::string_view prompt, const std::function<bool(float)>& accept) {
  std::function<bool(const std::vector<AnswerValue>&)> check;
  if (accept) {
    check = [&accept](const std::vector<AnswerValue>& values) { return accept(values[0].real); };
  }
  return AskInput(console, prompt, {ItemKind::kReal}, check)[0].real;
}

}  // namespace text
