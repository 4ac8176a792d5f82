// Formatted numeric fields such as "+.####", "#######" or "+####.#", with
// the "%" overflow marker.
#ifndef TEXT_FIELD_TEXT_H_
#define TEXT_FIELD_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// The shape of a field: a leading "+", "#" positions, then optionally "."
// and "#" decimals; parsing stops at the first character that does not
// continue that shape.
struct FieldFormat {
  bool plus = false;
  bool has_point = false;
  int before = 0;    // positions before the point, the "+" included
  int decimals = 0;  // "#" after the point
  constexpr int width() const { return before + (has_point ? 1 + decimals : 0); }

  static constexpr FieldFormat Of(std::string_view format) {
    FieldFormat f;
    std::size_t i = 0;
    if (i < format.size() && format[i] == '+') {
      f.plus = true;
      ++f.before;
      ++i;
    }
    for (; i < format.size() && format[i] == '#'; ++i) ++f.before;
    if (i < format.size() && format[i] == '.') {
      f.has_point = true;
      for (++i; i < format.size() && format[i] == '#'; ++i) ++f.decimals;
    }
    return f;
  }
};

// The same as below, for a format parsed once (a stage writing many fields).
std::string FieldText(const FieldFormat& format, float value);
std::string FieldText(const FieldFormat& format, std::int32_t value);

// One field of `format` (optional leading "+", "#" positions, optionally "."
// and "#" decimals) holding `value`.
std::string FieldText(std::string_view format, float value);
std::string FieldText(std::string_view format, std::int32_t value);

// The same field of a float laid out from its exact decimal expansion alone:
// the rule FieldText's faster ways must agree with (a test compares them).
std::string FieldTextByExpansion(std::string_view format, float value);

}  // namespace text

#endif  // TEXT_FIELD_TEXT_H_
