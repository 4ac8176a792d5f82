/*
 * Turns a 64-bit seed into repeatable random numbers and builds line samples and shuffles from
 * them. The seed is spread over four state words, which each raw output then advances; a bounded
 * draw uses up one or more raw outputs. Sampling and shuffling each start a sequence of their own,
 * so their results depend on their arguments alone.
 */
#include "workbench/draws.h"

#include <utility>

namespace workbench {

namespace {

// k must lie in 1 to 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

std::uint64_t SplitMix64(std::uint64_t& state) {
  state += 0x9e3779b97f4a7c15u;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

DrawSequence::DrawSequence(std::uint64_t seed) {
  std::uint64_t state = seed;
  for (std::uint64_t& word : s_) word = SplitMix64(state);
}

std::uint64_t DrawSequence::Next() {
  const std::uint64_t result = RotateLeft(s_[1] * 5, 7) * 9;
  // Taken before s_[1] changes below; the order of these updates fixes the sequence.
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = RotateLeft(s_[3], 45);
  return result;
}

std::uint64_t DrawSequence::Below(std::uint64_t n) {
  using Wide = unsigned __int128;
  Wide product = static_cast<Wide>(Next()) * n;
  auto low = static_cast<std::uint64_t>(product);
  // The remainder is less than n, so a low word of n or more is accepted without a division.
  if (low < n) {
    // 2^64 mod n: the low words below it belong to a result that would
    // otherwise come up once more often than the others.
    const std::uint64_t reject = (0 - n) % n;
    while (low < reject) {
      product = static_cast<Wide>(Next()) * n;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<std::uint64_t>(product >> 64);
}

std::vector<std::int32_t> ResampledLines(std::uint64_t seed, std::int32_t n) {
  std::vector<std::int32_t> lines;
  if (n <= 0) return lines;
  DrawSequence draws(seed);
  lines.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    lines.push_back(static_cast<std::int32_t>(draws.Below(static_cast<std::uint64_t>(n))));
  }
  return lines;
}

std::vector<int> PermutedOrder(std::uint64_t seed, int first, int last) {
  std::vector<int> order;
  for (int v = first; v <= last; ++v) order.push_back(v);
  DrawSequence draws(seed);
  for (std::size_t k = order.size(); k > 1; --k) {
    const auto other = static_cast<std::size_t>(draws.Below(k));
    std::swap(order[k - 1], order[other]);
  }
  return order;
}

std::optional<std::uint64_t> SeedValue(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying: after 1844674407370955161 a digit 5 still fits, a 6
    // does not.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace workbench
