// Text operations: Mid, Find, FitToWidth. Bad arguments are error 5.
#ifndef TEXT_TEXT_OPS_H_
#define TEXT_TEXT_OPS_H_

#include <string>
#include <string_view>

namespace text {

inline constexpr int kToEnd = -1;

// From `start` (counted from 1), at most `length` characters (kToEnd: all).
std::string Mid(std::string_view text, int start, int length = kToEnd);
// Position (from 1) of `pattern` at or after `start`; 0 when absent.
int Find(int start, std::string_view text, std::string_view pattern);
// Exactly `width` characters: cut, or filled with blanks.
std::string FitToWidth(std::string_view text, int width);

// Lower case of an ASCII letter, any other byte unchanged, whatever the
// user's locale: a locale's tolower may map the ASCII letters differently (a
// Turkish "I") or fold bytes above 127.
inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace text

#endif  // TEXT_TEXT_OPS_H_
