// Exact decimal expansion of binary floating-point values, and rounding of
// that expansion half away from zero. Shared by the print form and the
// formatted fields, which both round on the exact value.
#ifndef TEXT_EXACT_DECIMAL_H_
#define TEXT_EXACT_DECIMAL_H_

#include <cstdint>
#include <string>

namespace text {

// |value| = 0.d1 d2 d3 ... x 10^point (digits without leading or trailing
// zeros; empty digits for zero). negative is the sign bit of a non-zero value.
struct ExactDecimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

// Finite values only: infinities and NaN have no decimal expansion.
ExactDecimal ExpandExactly(float value);
ExactDecimal ExpandExactly(std::int32_t value);

// The expansion cut after its first `keep` digits and rounded half away from
// zero: a first dropped digit of 5 or more adds one unit in the last kept
// place, carrying through nines (999|5 becomes 1 with point one higher).
// `keep` may be zero or negative, the cut then lying before the first digit.
// The result has no trailing zeros; a result of zero has no digits and is
// not negative.
ExactDecimal RoundToDigits(const ExactDecimal& value, int keep);
// The same rounding at `decimals` places after the decimal point.
ExactDecimal RoundToDecimals(const ExactDecimal& value, int decimals);

}  // namespace text

#endif  // TEXT_EXACT_DECIMAL_H_
