/*
 * Turns mixed UTF-8 and code page 437 bytes into escaped UTF-8 in one pass from left to right.
 * Each step asks for the length of the sequence at the current position: 1 goes through the markup
 * and control tests, 0 means no valid sequence starts here, and longer ones are copied unless they
 * encode a C1 control.
 */
#include "report/html/html_escape.h"

#include <cstddef>

#include "text/text_writer.h"
#include "text/utf8.h"

namespace report {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsForbiddenControl(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

// C1 controls U+0080..U+009F are encoded as C2 80..C2 9F.
bool IsC1Control(std::string_view sequence) {
  // The casts matter where char is signed. The bound keeps C2 A0, the no-break space.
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
    std::size_t length = text::Utf8SequenceLength(text, at);
    if (length == 1) {
      AppendAscii(text[at], out);
    } else if (length == 0) {
      // A lone byte of the upper half: code page 437 has a letter for each.
      out->append(text::Cp437ToUtf8(text.substr(at, 1)));
      // Consumes the one converted byte; with length 0 the loop would not end.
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
  out.reserve(text.size());
  AppendEscapedHtml(text, &out);
  return out;
}

}  // namespace report
