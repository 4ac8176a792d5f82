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

// The same field of a float laid out from its exact decimal expansion alone:
// the rule FieldText's faster ways must agree with (a test compares them).
std::string FieldTextByExpansion(std::string_view format, float value);

}  // namespace text

#endif  // TEXT_FIELD_TEXT_H_
