// Formatted numeric fields such as "+.####", "#######" or "+####.#", with
// the "%" overflow marker.
#ifndef TEXT_FIELD_TEXT_H_
#define TEXT_FIELD_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// One field of `format` (optional leading "+", "#" positions, optionally "."
// and "#" decimals) holding `value`.
std::string FieldText(std::string_view format, float value);
std::string FieldText(std::string_view format, std::int32_t value);

}  // namespace text

#endif  // TEXT_FIELD_TEXT_H_
