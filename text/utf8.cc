/*
 * Recognizes well-formed UTF-8 by walking a text one sequence at a time. The lead byte fixes the
 * expected length, and the bytes after it are then checked. Empty text counts as valid.
 */
#include "text/utf8.h"

namespace text {

// at must be less than text.size(), because the lead byte is read without a bounds check.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  auto continuation = [&](std::size_t k) {
    return at + k < text.size() && (byte(k) & 0xC0) == 0x80;
  };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // C0 and C1 are left out since they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    // ED A0 80 would encode U+D800, the first surrogate.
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

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, at);
    if (length == 0) return false;
    // The length is at least 1 here, so the loop always advances.
    at += length;
  }
  return true;
}

}  // namespace text
