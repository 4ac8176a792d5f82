/*
 * Cuts, searches and pads strings. Positions count from 1 and become zero-based offsets once the
 * arguments are checked. A start past the end is no error and yields an empty string or 0.
 */
#include "text/text_ops.h"

#include <cstddef>

#include "text/run_time_error.h"

namespace text {

std::string Mid(std::string_view text, int start, int length) {
  // kToEnd is -1, so it is the one negative length let through.
  if (start < 1 || (length < 0 && length != kToEnd)) RunTimeError(kErrIllegalFunctionCall);
  auto from = static_cast<std::size_t>(start - 1);
  if (from >= text.size()) return std::string();
  if (length == kToEnd) return std::string(text.substr(from));
  return std::string(text.substr(from, static_cast<std::size_t>(length)));
}

int Find(int start, std::string_view text, std::string_view pattern) {
  if (start < 1) RunTimeError(kErrIllegalFunctionCall);
  auto from = static_cast<std::size_t>(start - 1);
  // Nothing lies at or after a start beyond the text, not even an empty
  // pattern.
  if (from >= text.size()) return 0;
  std::size_t at = text.find(pattern, from);
  // A match at offset 4 is returned as 5, which leaves 0 free for "not found".
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

std::string FitToWidth(std::string_view text, int width) {
  if (width < 0) RunTimeError(kErrIllegalFunctionCall);
  // substr stops at the end of a short text; resize then adds the missing blanks.
  std::string fixed(text.substr(0, static_cast<std::size_t>(width)));
  fixed.resize(static_cast<std::size_t>(width), ' ');
  return fixed;
}

}  // namespace text
