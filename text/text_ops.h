// Text operations: Mid, Left, Find, FitToWidth. Bad arguments are error 5.
#ifndef TEXT_TEXT_OPS_H_
#define TEXT_TEXT_OPS_H_

#include <string>
#include <string_view>

namespace text {

inline constexpr int kToEnd = -1;

// From `start` (counted from 1), at most `length` characters (kToEnd: all).
std::string Mid(std::string_view text, int start, int length = kToEnd);
std::string Left(std::string_view text, int count);
// Position (from 1) of `pattern` at or after `start`; 0 when absent.
int Find(int start, std::string_view text, std::string_view pattern);
// Exactly `width` characters: cut, or filled with blanks.
std::string FitToWidth(std::string_view text, int width);

}  // namespace text

#endif  // TEXT_TEXT_OPS_H_
