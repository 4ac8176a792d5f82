// Well-formed UTF-8: no overlong forms, surrogates or code points past
// U+10FFFF. One rule for every place that must tell UTF-8 from other bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// Length of the well-formed UTF-8 sequence starting at text[at], or 0 when
// the bytes there are not one (also when the text ends inside it).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

bool IsUtf8(std::string_view text);

}  // namespace text
