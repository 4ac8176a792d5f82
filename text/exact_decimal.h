// Exact decimal expansion of binary floating-point values, and rounding of
// that expansion half away from zero. Shared by the print form and the
// formatted fields, which both round on the exact value.
#ifndef TEXT_EXACT_DECIMAL_H_
#define TEXT_EXACT_DECIMAL_H_

#include <cstdint>
#include <string>

namespace text {

// |value| = 0.d1 d2 d3 ... x 10^point (digits without leading zeros; empty
// digits for zero). negative is the sign bit of a non-zero value.
struct ExactDecimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

ExactDecimal ExpandExactly(float value);
ExactDecimal ExpandExactly(std::int32_t value);

}  // namespace text

#endif  // TEXT_EXACT_DECIMAL_H_
