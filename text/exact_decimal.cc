#include "text/exact_decimal.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace text {

namespace {

// A non-negative integer of any size in base 10^9 limbs, least significant
// first. A float is m x 2^k with m below 2^24 and k from -149 to 104, so the
// exact value needs only multiplications by small factors.
class BigNatural {
 public:
  explicit BigNatural(std::uint64_t value) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(value % kBase));
      value /= kBase;
    } while (value != 0);
  }

  // factor must stay below 2^32 so that limb x factor + carry fits 64 bits.
  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  // Multiplies by base^exponent in steps whose factor fits one limb product.
  void MultiplyByPower(std::uint32_t base, std::uint32_t step_factor, int step_exponent,
                       int exponent) {
    while (exponent >= step_exponent) {
      Multiply(step_factor);
      exponent -= step_exponent;
    }
    while (exponent-- > 0) Multiply(base);
  }

  std::string Decimal() const {
    std::string out(limbs_.size() * 9, '0');
    std::size_t end = out.size();
    for (std::uint32_t limb : limbs_) {
      for (int d = 0; d < 9; ++d) {
        out[--end] = static_cast<char>('0' + limb % 10);
        limb /= 10;
      }
    }
    const std::size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? std::string() : out.substr(first);
  }

 private:
  static constexpr std::uint32_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs_;
};

// Digits of an integer magnitude as 0.d1 d2 ... x 10^point. Trailing zeros
// are dropped so that every value has one spelling.
ExactDecimal FromInteger(const std::string& digits, bool negative, int shift) {
  ExactDecimal out;
  if (digits.empty()) return out;
  out.negative = negative;
  out.point = static_cast<int>(digits.size()) + shift;
  out.digits = digits.substr(0, digits.find_last_not_of('0') + 1);
  return out;
}

using Wide = unsigned __int128;

// Decimal digits of a 128-bit magnitude, without leading zeros. Division of
// 128-bit values is slow, so it is used only to split off 19-digit chunks.
std::string WideDecimal(Wide value) {
  constexpr std::uint64_t kChunk = 10000000000000000000ull;  // 10^19
  char buffer[40];
  std::size_t end = sizeof buffer;
  while (value > Wide{UINT64_MAX}) {
    std::uint64_t low = static_cast<std::uint64_t>(value % kChunk);
    value /= kChunk;
    for (int d = 0; d < 19; ++d) {
      buffer[--end] = static_cast<char>('0' + low % 10);
      low /= 10;
    }
  }
  for (std::uint64_t rest = static_cast<std::uint64_t>(value); rest != 0; rest /= 10) {
    buffer[--end] = static_cast<char>('0' + rest % 10);
  }
  return std::string(buffer + end, sizeof buffer - end);
}

// Most floats met in practice fit 128 bits once their binary point is
// moved: m x 2^k for k up to 103, and m x 5^k for k up to 44. Those take the
// short way; the rest go through the arbitrary-size arithmetic.
bool ExpandInWide(std::uint32_t mantissa, int exponent, bool negative, ExactDecimal* out) {
  Wide magnitude = mantissa;
  if (exponent >= 0) {
    if (exponent > 103) return false;
    magnitude <<= exponent;
    *out = FromInteger(WideDecimal(magnitude), negative, 0);
    return true;
  }
  if (-exponent > 44) return false;
  for (int k = 0; k < -exponent; ++k) magnitude *= 5;
  *out = FromInteger(WideDecimal(magnitude), negative, exponent);
  return true;
}

}  // namespace

ExactDecimal ExpandExactly(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased = (bits >> 23) & 0xFFu;
  const std::uint32_t fraction = bits & 0x7FFFFFu;
  if (biased == 0xFFu) return ExactDecimal{};

  // Subnormals share the exponent of the smallest normal, without the hidden bit.
  const std::uint32_t mantissa = biased == 0 ? fraction : (fraction | 0x800000u);
  const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  if (mantissa == 0) return ExactDecimal{};

  ExactDecimal quick;
  if (ExpandInWide(mantissa, exponent, negative, &quick)) return quick;
  BigNatural magnitude(mantissa);
  if (exponent >= 0) {
    magnitude.MultiplyByPower(2, 1u << 29, 29, exponent);
    return FromInteger(magnitude.Decimal(), negative, 0);
  }
  // m x 2^-k = m x 5^k / 10^k: the digits of m x 5^k, with the point k places left.
  magnitude.MultiplyByPower(5, 1220703125u, 13, -exponent);
  return FromInteger(magnitude.Decimal(), negative, exponent);
}

ExactDecimal ExpandExactly(std::int32_t value) {
  const std::int64_t wide = value;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  return FromInteger(WideDecimal(magnitude), value < 0, 0);
}

ExactDecimal RoundToDigits(const ExactDecimal& value, int keep) {
  const int size = static_cast<int>(value.digits.size());
  if (keep >= size) return value;
  if (keep < 0) return ExactDecimal{};

  std::string kept = value.digits.substr(0, static_cast<std::size_t>(keep));
  int point = value.point;
  if (value.digits[static_cast<std::size_t>(keep)] >= '5') {
    int i = keep - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
      kept[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++kept[static_cast<std::size_t>(i)];
    } else {
      kept.insert(kept.begin(), '1');
      ++point;
    }
  }
  const std::size_t last = kept.find_last_not_of('0');
  if (last == std::string::npos) return ExactDecimal{};
  ExactDecimal out;
  out.negative = value.negative;
  out.digits = kept.substr(0, last + 1);
  out.point = point;
  return out;
}

ExactDecimal RoundToDecimals(const ExactDecimal& value, int decimals) {
  if (value.digits.empty()) return ExactDecimal{};
  return RoundToDigits(value, value.point + decimals);
}

}  // namespace text
