// Plain print form of numbers: a sign place, the digits, one trailing blank.
// Reals are rendered from their exact decimal expansion, never through the C
// library, so no locale can change a point into a comma.
#ifndef TEXT_NUMBER_TEXT_H_
#define TEXT_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

#include "text/exact_decimal.h"

namespace text {

// " 5 ", "-12 ", " 0 ".
std::string NumberPrintText(std::int32_t value);
// " .5 ", "-.25 ", " 1.234568E+07 " (7 significant digits).
std::string NumberPrintText(float value);
// The print form without its trailing blank: " 12", "-3".
std::string NumberText(std::int32_t value);
// The significant form alone (no sign, no blanks): ".5", "1.234568E+07".
std::string SignificantForm(float value);
// The 7 significant digits of |value| always in exponent notation, also
// where the significant form is fixed: "1.234567E+06" for 1234567.
std::string ExponentForm(const ExactDecimal& value);

}  // namespace text

#endif  // TEXT_NUMBER_TEXT_H_
