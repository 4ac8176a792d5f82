#include "report/html_escape.h"

#include <cstddef>

#include "text/text_writer.h"

namespace report {

namespace {

// U+FFFD in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence starting at text[at], or 0 when
// the bytes there are not one (overlong forms and surrogates included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  auto continuation = [&](std::size_t k) {
    return at + k < text.size() && (byte(k) & 0xC0) == 0x80;
  };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

bool IsForbiddenControl(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

// C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
bool IsC1Control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) < 0xA0;
}

void AppendAscii(char c, std::string* out) {
  switch (c) {
    case '&':
      out->append("&amp;");
      break;
    case '<':
      out->append("&lt;");
      break;
    case '>':
      out->append("&gt;");
      break;
    case '"':
      out->append("&quot;");
      break;
    case '\'':
      out->append("&#39;");
      break;
    default:
      if (IsForbiddenControl(static_cast<unsigned char>(c))) {
        out->append(kReplacement);
      } else {
        out->push_back(c);
      }
  }
}

}  // namespace

void AppendEscapedHtml(std::string_view text, std::string* out) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = Utf8SequenceLength(text, at);
    if (length == 1) {
      AppendAscii(text[at], out);
    } else if (length == 0) {
      // A lone byte of the upper half: code page 437 has a letter for each.
      out->append(text::Cp437ToUtf8(text.substr(at, 1)));
      length = 1;
    } else if (IsC1Control(text.substr(at, length))) {
      out->append(kReplacement);
    } else {
      out->append(text.substr(at, length));
    }
    at += length;
  }
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  // A starting size; escapes and conversions make the result longer.
  out.reserve(text.size());
  AppendEscapedHtml(text, &out);
  return out;
}

}  // namespace report
