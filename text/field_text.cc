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

FieldFormat Parse(std::string_view format) { return FieldFormat::Of(format); }

// The digit of `x` k places behind the decimal point (k = 0 is the first
// decimal); a negative k counts back into the integer digits (-1 is the
// units digit).
char DigitAfterPoint(const ExactDecimal& x, int k) {
  const int index = x.point + k;
  if (index < 0 || index >= static_cast<int>(x.digits.size())) return '0';
  return x.digits[static_cast<std::size_t>(index)];
}

// A value rounded at the field's decimals: the digits before the point
// (none for a value below one) and exactly the field's decimals.
struct RoundedDigits {
  std::string integer;
  std::string decimals;
};

RoundedDigits DigitsOf(const FieldFormat& f, const ExactDecimal& exact) {
  const ExactDecimal rounded = RoundToDecimals(exact, f.decimals);
  RoundedDigits d;
  for (int k = -rounded.point; k < 0; ++k) d.integer += DigitAfterPoint(rounded, k);
  for (int k = 0; k < f.decimals; ++k) d.decimals += DigitAfterPoint(rounded, k);
  return d;
}

// `exact` gives the exact expansion, asked for only by a field that
// overflows far.
template <typename Exact>
std::string Layout(const FieldFormat& f, bool negative, RoundedDigits d, Exact&& exact) {
  // The sign belongs to the value as given, so -0.00004 keeps its "-" even
  // where no digit of it survives the rounding.
  const std::string sign = negative ? "-" : (f.plus ? "+" : "");
  std::string& integer = d.integer;
  const int free_before = f.before - static_cast<int>(sign.size() + integer.size());
  // A field without a point has nothing but the integer digits to show, so
  // it always needs its "0".
  if (integer.empty() && (free_before >= 1 || !f.has_point)) integer.assign(1, '0');

  std::string number = sign + integer;
  const int used_before = static_cast<int>(number.size());
  if (f.has_point) {
    number += '.';
    number += d.decimals;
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
    return std::string("%").append(sign).append(ExponentForm(exact()));
  }
  return std::string("%").append(number);
}

std::string Field(const FieldFormat& f, const ExactDecimal& exact) {
  return Layout(f, exact.negative, DigitsOf(f, exact), [&] { return exact; });
}

constexpr int kFastDecimals = 9;

// 10 to the field's decimals: one unit of its integer part in units of
// its last place.
std::uint64_t DecimalUnit(const FieldFormat& f) {
  std::uint64_t unit = 1;
  for (int k = 0; k < f.decimals; ++k) unit *= 10;
  return unit;
}

// A finite |value| below 2^31 rounded half away from zero at up to
// kFastDecimals places, in units of its last place, from its binary form
// alone: |value| = m x 2^e with a 24-bit m, so |value| x 10^decimals =
// m x 10^decimals x 2^e is a whole number (e >= 0) or one rounded at its
// e-th binary place, all within 64 bits. The same digits as the exact
// expansion gives.
std::uint64_t FastScaled(const FieldFormat& f, float value) {
  int exponent = 0;
  const float fraction = std::frexp(std::fabs(value), &exponent);
  const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
  const int e = exponent - 24;
  const std::uint64_t n = m * DecimalUnit(f);
  std::uint64_t scaled = 0;
  if (e >= 0) {
    scaled = n << e;
  } else if (-e < 64) {
    // n stays below 2^54 and the half below 2^63: no overflow.
    const int s = -e;
    scaled = (n + (std::uint64_t{1} << (s - 1))) >> s;
  }  // else below half a unit of the last place: 0
  return scaled;
}

// Those digits split at the point.
RoundedDigits SplitDigits(const FieldFormat& f, std::uint64_t scaled) {
  const std::uint64_t unit = DecimalUnit(f);
  RoundedDigits d;
  char digits[24];
  const std::uint64_t whole = scaled / unit;
  if (whole > 0) d.integer.assign(digits, std::to_chars(digits, digits + sizeof digits, whole).ptr);
  d.decimals.assign(static_cast<std::size_t>(f.decimals), '0');
  std::uint64_t rest = scaled % unit;
  for (int k = f.decimals - 1; k >= 0 && rest > 0; --k, rest /= 10) {
    d.decimals[static_cast<std::size_t>(k)] = static_cast<char>('0' + rest % 10);
  }
  return d;
}

// A whole number that fits its field with at least one digit: no rounding
// and no exact expansion needed, the digits are the integer's own. False
// when the field overflows, or has no room before the point for a zero
// (which Field leaves out), as Field lays them out.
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

// A field whose number fits it, laid out straight from the rounded digits
// of FastScaled, as Layout lays them out; false for one that overflows.
bool QuickLayout(const FieldFormat& f, bool negative, std::uint64_t whole, std::uint64_t rest,
                 std::string* out) {
  char digits[24];
  const char* end = whole > 0 ? std::to_chars(digits, digits + sizeof digits, whole).ptr : digits;
  std::size_t integer = static_cast<std::size_t>(end - digits);
  const std::size_t sign = negative || f.plus ? 1 : 0;
  const int free_before = f.before - static_cast<int>(sign + integer);
  if (integer == 0 && (free_before >= 1 || !f.has_point)) {
    digits[0] = '0';
    integer = 1;
  }
  const std::size_t used_before = sign + integer;
  if (used_before > static_cast<std::size_t>(f.before)) return false;
  out->assign(static_cast<std::size_t>(f.before) - used_before, ' ');
  if (sign != 0) out->push_back(negative ? '-' : '+');
  out->append(digits, integer);
  if (f.has_point) {
    out->push_back('.');
    const std::size_t at = out->size();
    out->append(static_cast<std::size_t>(f.decimals), '0');
    for (std::size_t k = static_cast<std::size_t>(f.decimals); k > 0 && rest > 0; --k, rest /= 10) {
      (*out)[at + k - 1] = static_cast<char>('0' + rest % 10);
    }
  }
  return true;
}

}  // namespace

std::string FieldText(const FieldFormat& f, float value) {
  if (!std::isfinite(value)) {
    // Never produced by the programs; marked like an overflow so that it
    // cannot be mistaken for a number.
    const bool negative = std::signbit(value) && !std::isnan(value);
    return std::string("%").append(negative ? "-" : (f.plus ? "+" : "")).append(SignificantForm(value));
  }
  std::string out;
  if (std::fabs(value) < 2147483648.0f && std::trunc(value) == value &&
      WholeField(f, static_cast<std::int64_t>(value), &out)) {
    return out;
  }
  if (std::fabs(value) < 2147483648.0f && f.decimals <= kFastDecimals) {
    const bool negative = value != 0.0f && std::signbit(value);
    const std::uint64_t unit = DecimalUnit(f);
    const std::uint64_t scaled = FastScaled(f, value);
    if (QuickLayout(f, negative, scaled / unit, scaled % unit, &out)) return out;
    return Layout(f, negative, SplitDigits(f, scaled), [value] { return ExpandExactly(value); });
  }
  return Field(f, ExpandExactly(value));
}

std::string FieldText(std::string_view format, float value) { return FieldText(Parse(format), value); }

std::string FieldTextByExpansion(std::string_view format, float value) {
  const FieldFormat f = Parse(format);
  if (!std::isfinite(value)) return FieldText(format, value);
  return Field(f, ExpandExactly(value));
}

std::string FieldText(const FieldFormat& f, std::int32_t value) {
  std::string out;
  if (WholeField(f, value, &out)) return out;
  return Field(f, ExpandExactly(value));
}

std::string FieldText(std::string_view format, std::int32_t value) { return FieldText(Parse(format), value); }

}  // namespace text
