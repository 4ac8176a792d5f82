#include "text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/exact_decimal.h"

namespace text {

namespace {

constexpr int kSignificantDigits = 7;

// The decimal digits of a whole magnitude.
std::string Digits(std::int64_t value) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value).ptr;
  return std::string(digits, static_cast<std::size_t>(end - digits));
}

// Exponent part "E+07": the sign and at least two digits.
std::string ExponentSuffix(int exponent) {
  std::string digits = Digits(std::abs(exponent));
  if (digits.size() < 2) digits.insert(digits.begin(), '0');
  return std::string("E") + (exponent < 0 ? "-" : "+") + digits;
}

// d1 [. d2 ... dn] E+NN, from digits rounded to at most 7 places.
std::string Exponent(const ExactDecimal& rounded) {
  if (rounded.digits.empty()) return std::string("0").append(ExponentSuffix(0));
  std::string out(1, rounded.digits[0]);
  if (rounded.digits.size() > 1) out.append(".").append(rounded.digits, 1);
  return out + ExponentSuffix(rounded.point - 1);
}

// The significant form of a magnitude: fixed notation while the last kept
// digit lies within seven places of the point and the digits fit seven
// places, exponent notation otherwise. The exponent of the last digit
// decides, so .0000001 is fixed while 1.5E-07 is not.
std::string Significant(const ExactDecimal& value) {
  const ExactDecimal rounded = RoundToDigits(value, kSignificantDigits);
  if (rounded.digits.empty()) return "0";
  const std::string& d = rounded.digits;
  const int n = static_cast<int>(d.size());
  const int e = rounded.point - n;
  if (e < -7 || e > 7 || n + e > 7) return Exponent(rounded);
  if (e >= 0) return d + std::string(static_cast<std::size_t>(e), '0');
  if (n + e > 0) {
    const std::size_t whole = static_cast<std::size_t>(n + e);
    return d.substr(0, whole) + "." + d.substr(whole);
  }
  return std::string(".").append(static_cast<std::size_t>(-(n + e)), '0').append(d);
}

// The programs never print a non-finite real; spell one recognisably rather
// than as a number.
std::string NonFinite(float value) { return std::isnan(value) ? "NaN" : "Inf"; }

}  // namespace

std::string NumberText(std::int32_t value) {
  return std::string(value < 0 ? "-" : " ").append(Digits(value));
}

std::string NumberPrintText(std::int32_t value) { return NumberText(value) + " "; }

std::string SignificantForm(float value) {
  if (!std::isfinite(value)) return NonFinite(value);
  // A whole number of at most seven digits is its own significant form.
  if (std::fabs(value) < 1e7f && std::trunc(value) == value) return Digits(static_cast<std::int64_t>(value));
  return Significant(ExpandExactly(value));
}

std::string NumberPrintText(float value) {
  // Negative zero has no digits to be negative about: it prints as zero.
  const bool negative = std::signbit(value) && value != 0.0f && !std::isnan(value);
  return std::string(negative ? "-" : " ").append(SignificantForm(value)).append(" ");
}

std::string ExponentForm(const ExactDecimal& value) {
  return Exponent(RoundToDigits(value, kSignificantDigits));
}

}  // namespace text
