// Typed answers: WholeNumberValue, ParseAnswer and AskInput on arbitrary
// bytes, each checked against a small independent model of the keyboard
// rules (whole numbers only, blanks after a number, the 32-bit overflow test
// before the test of what follows, a 16-bit range for integer items).
//
// Input: byte 0 chooses the item kinds of the question (count in the low two
// bits, then two bits per item: text, integer, real, real); the rest is the
// typed text. For AskInput the rest is split into lines, one per attempt.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "text/answers.h"
#include "text/console.h"
#include "text/run_time_error.h"

namespace {

using text::AnswerParse;
using text::AnswerValue;
using text::ItemKind;

bool LeadChar(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

struct ModelNumber {
  bool overflow = false;
  std::int64_t value = 0;
  std::size_t end = 0;
};

// Blanks, tabs and line feeds, an optional sign, digits; no digits is 0.
ModelNumber ScanModel(std::string_view s, std::size_t i) {
  ModelNumber m;
  while (i < s.size() && LeadChar(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  // Leading zeros do not count towards the size of the number.
  std::string digits;
  while (i < s.size() && Digit(s[i])) {
    if (!(digits.empty() && s[i] == '0')) digits.push_back(s[i]);
    ++i;
  }
  m.end = i;
  if (digits.size() > 10) {
    m.overflow = true;
    return m;
  }
  std::int64_t v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) {
    m.overflow = true;
    return m;
  }
  m.value = v;
  return m;
}

// The keyboard rules for one typed line, written independently of the
// program's scanner.
AnswerParse ParseModel(std::string_view line, const std::vector<ItemKind>& kinds,
                       std::vector<AnswerValue>* out) {
  std::vector<AnswerValue> values(kinds.size());
  if (line.empty()) {
    *out = values;
    return AnswerParse::kOk;
  }
  std::size_t i = 0;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == ItemKind::kText) {
      while (i < line.size() && LeadChar(line[i])) ++i;
      if (i < line.size() && line[i] == '"') {
        std::size_t close = line.find('"', i + 1);
        if (close == std::string_view::npos) {
          values[k].text = std::string(line.substr(i + 1));
          i = line.size();
        } else {
          values[k].text = std::string(line.substr(i + 1, close - i - 1));
          i = close + 1;
        }
      } else {
        std::size_t stop = line.find(',', i);
        if (stop == std::string_view::npos) stop = line.size();
        std::string t(line.substr(i, stop - i));
        while (!t.empty() && t.back() == ' ') t.pop_back();
        values[k].text = t;
        i = stop;
      }
    } else {
      ModelNumber m = ScanModel(line, i);
      if (m.overflow) return AnswerParse::kOverflow;
      if (kinds[k] == ItemKind::kInteger && (m.value < -32768 || m.value > 32767)) {
        return AnswerParse::kOverflow;
      }
      values[k].integer = static_cast<std::int32_t>(m.value);
      values[k].real = static_cast<float>(m.value);
      i = m.end;
    }
    while (i < line.size() && line[i] == ' ') ++i;
    if (k + 1 == kinds.size()) {
      if (i != line.size()) return AnswerParse::kRedo;
    } else {
      if (i >= line.size() || line[i] != ',') return AnswerParse::kRedo;
      ++i;
    }
  }
  *out = values;
  return AnswerParse::kOk;
}

bool SameValues(const std::vector<ItemKind>& kinds, const std::vector<AnswerValue>& a,
                const std::vector<AnswerValue>& b) {
  if (a.size() != kinds.size() || b.size() != kinds.size()) return false;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == ItemKind::kText) {
      if (a[k].text != b[k].text) return false;
    } else {
      if (a[k].integer != b[k].integer) return false;
      if (std::memcmp(&a[k].real, &b[k].real, sizeof(float)) != 0) return false;
    }
  }
  return true;
}

void CheckWholeNumber(std::string_view text) {
  ModelNumber m = ScanModel(text, 0);
  try {
    std::int32_t v = text::WholeNumberValue(text);
    if (m.overflow) fuzz_support::Fail("WholeNumberValue took an overflowing number", text);
    if (v != m.value) fuzz_support::Fail("WholeNumberValue gave a different value", text);
  } catch (const text::RunTimeFailure& failure) {
    if (failure.number != text::kErrOverflow) {
      fuzz_support::Fail("WholeNumberValue failed with an error other than 6", text);
    }
    if (!m.overflow) fuzz_support::Fail("WholeNumberValue overflowed on a fitting number", text);
  }
}

void CheckParse(std::string_view line, const std::vector<ItemKind>& kinds) {
  std::vector<AnswerValue> got, want;
  AnswerParse r = text::ParseAnswer(line, kinds, &got);
  AnswerParse m = ParseModel(line, kinds, &want);
  if (r != m) fuzz_support::Fail("ParseAnswer disagrees with the keyboard rules", line);
  if (r == AnswerParse::kOk && !SameValues(kinds, got, want)) {
    fuzz_support::Fail("ParseAnswer gave other values than the keyboard rules", line);
  }
}

// Every refused line shows the prompt, the echo, an optional "Overflow" and
// "Redo from start"; the first accepted line ends the question. Lines that
// run out end the program with exit code 255.
void CheckAsk(std::string_view rest, const std::vector<ItemKind>& kinds, bool ranged) {
  std::vector<std::string> lines = fuzz_support::AnswerLines(rest);
  testing_support::FakePlatform platform;
  for (const auto& l : lines) platform.answers.push_back(l);
  std::string expected;
  std::vector<AnswerValue> accepted;
  bool answered = false;
  const auto accept = [&](const std::vector<AnswerValue>& v) {
    if (!ranged) return true;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (kinds[k] != ItemKind::kText && (v[k].real < 1.0f || v[k].real > 32767.0f)) return false;
    }
    return true;
  };
  for (const auto& l : lines) {
    expected += "Frage? " + l + "\r\n";
    std::vector<AnswerValue> v;
    AnswerParse m = ParseModel(l, kinds, &v);
    if (m == AnswerParse::kOk && accept(v)) {
      accepted = v;
      answered = true;
      break;
    }
    if (m == AnswerParse::kOverflow) expected += "Overflow\r\n";
    expected += "Redo from start\r\n";
  }
  if (!answered) expected += "Frage? ";
  bool ended = false;
  std::vector<AnswerValue> got;
  {
    text::Console console(&platform);
    try {
      got = text::AskInput(console, "Frage", kinds, accept);
    } catch (const text::ProgramEnd& end) {
      if (end.exit_code != text::kExitError) fuzz_support::Fail("end of input gave exit code != 255");
      ended = true;
    }
    console.Flush();
  }
  if (ended == answered) fuzz_support::Fail("AskInput ended at the wrong answer", rest);
  if (answered && !SameValues(kinds, got, accepted)) {
    fuzz_support::Fail("AskInput returned other values than the accepted line", rest);
  }
  if (platform.console != expected) {
    fuzz_support::Fail("AskInput console differs from the dialogue rules", platform.console);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t selector = data[0];
  std::vector<ItemKind> kinds;
  const int count = (selector & 3) + 1;
  for (int k = 0; k < count; ++k) {
    switch ((selector >> (2 + 2 * (k % 3))) & 3) {
      case 0: kinds.push_back(ItemKind::kText); break;
      case 1: kinds.push_back(ItemKind::kInteger); break;
      default: kinds.push_back(ItemKind::kReal); break;
    }
  }
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckWholeNumber(rest);
  // A typed line never holds its own line end.
  std::string_view first = rest.substr(0, rest.find('\n'));
  CheckParse(first, kinds);
  CheckParse(rest, kinds);
  CheckParse(first, {ItemKind::kReal});
  CheckAsk(rest, kinds, (selector & 0x80) != 0);
  CheckAsk(rest, {ItemKind::kReal}, (selector & 0x40) != 0);
  return 0;
}
