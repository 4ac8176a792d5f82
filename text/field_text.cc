#include "text/field_text.h"

#include <cmath>
#include <cstddef>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/exact_decimal.h"
#include "text/number_text.h"

namespace text {

namespace {

struct FieldFormat {
  bool plus = false;
  bool has_point = false;
  int before = 0;    // positions before the point, the "+" included
  int decimals = 0;  // "#" after the point
  int width() const { return before + (has_point ? 1 + decimals : 0); }
};

// A leading "+", "#" positions, then optionally "." and "#" decimals.
// Parsing stops at the first character that does not continue that shape.
FieldFormat Parse(std::string_view format) {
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

// The digit of `x` k places behind the decimal point (k = 0 is the first
// decimal); a negative k counts back into the integer digits (-1 is the
// units digit).
char DigitAfterPoint(const ExactDecimal& x, int k) {
  const int index = x.point + k;
  if (index < 0 || index >= static_cast<int>(x.digits.size())) return '0';
  return x.digits[static_cast<std::size_t>(index)];
}

std::string Field(const FieldFormat& f, const ExactDecimal& exact) {
  // The sign belongs to the value as given, so -0.00004 keeps its "-" even
  // where no digit of it survives the rounding.
  const std::string sign = exact.negative ? "-" : (f.plus ? "+" : "");
  const ExactDecimal rounded = RoundToDecimals(exact, f.decimals);

  std::string integer;
  for (int k = -rounded.point; k < 0; ++k) integer += DigitAfterPoint(rounded, k);
  const int free_before = f.before - static_cast<int>(sign.size() + integer.size());
  // A field without a point has nothing but the integer digits to show, so
  // it always needs its "0".
  if (integer.empty() && (free_before >= 1 || !f.has_point)) integer.assign(1, '0');

  std::string number = sign + integer;
  const int used_before = static_cast<int>(number.size());
  if (f.has_point) {
    number += '.';
    for (int k = 0; k < f.decimals; ++k) number += DigitAfterPoint(rounded, k);
  }

  if (used_before <= f.before) {
    return std::string(static_cast<std::size_t>(f.before - used_before), ' ') + number;
  }
  // A number far wider than its field would push everything behind it out
  // of place by its full width, which says little more than its leading
  // digits. Beyond four extra characters it is therefore shown as the seven
  // significant digits of the unrounded value in exponent notation, even for
  // a magnitude that plain printing would show in fixed notation: the fixed
  // spelling of such a value (1234567) is about as wide as the full number
  // it replaces and would defeat the purpose, and one shape (d.ddddddE+NN)
  // keeps such fields recognisable.
  if (static_cast<int>(number.size()) > f.width() + 4) {
    return std::string("%").append(sign).append(ExponentForm(exact));
  }
  return std::string("%").append(number);
}

// A whole number other than zero that fits its field: no rounding and no
// exact expansion needed, the digits are the integer's own. False when the
// field overflows, which Field lays out.
bool WholeField(const FieldFormat& f, std::int64_t value, std::string* out) {
  char digits[24];
  const std::int64_t magnitude = value < 0 ? -value : value;
  const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const std::size_t sign = value < 0 || f.plus ? 1 : 0;
  const std::size_t used = sign + static_cast<std::size_t>(end - digits);
  if (used > static_cast<std::size_t>(f.before)) return false;
  out->assign(static_cast<std::size_t>(f.before) - used, ' ');
  if (value < 0) {
    out->push_back('-');
  } else if (f.plus) {
    out->push_back('+');
  }
  out->append(digits, static_cast<std::size_t>(end - digits));
  if (f.has_point) {
    out->push_back('.');
    out->append(static_cast<std::size_t>(f.decimals), '0');
  }
  return true;
}

}  // namespace

std::string FieldText(std::string_view format, float value) {
  const FieldFormat f = Parse(format);
  if (!std::isfinite(value)) {
    // Never produced by the programs; marked like an overflow so that it
    // cannot be mistaken for a number.
    const bool negative = std::signbit(value) && !std::isnan(value);
    return std::string("%").append(negative ? "-" : (f.plus ? "+" : "")).append(SignificantForm(value));
  }
  std::string out;
  if (value != 0.0f && std::fabs(value) < 2147483648.0f && std::trunc(value) == value &&
      WholeField(f, static_cast<std::int64_t>(value), &out)) {
    return out;
  }
  return Field(f, ExpandExactly(value));
}

std::string FieldText(std::string_view format, std::int32_t value) {
  const FieldFormat f = Parse(format);
  std::string out;
  if (value != 0 && WholeField(f, value, &out)) return out;
  return Field(f, ExpandExactly(value));
}

}  // namespace text
