// Reproducible random draws for the opt-in resampled and reordered runs.
//
// The generator is xoshiro256** 1.0 (Blackman and Vigna, 2018), its 256-bit
// state filled from the seed by four outputs of splitmix64 (Steele, Lea and
// Flood, 2014). A whole number below n is drawn by the multiply-and-reject
// method (Lemire, 2019): the high 64 bits of a 64 x 64-bit product, with the
// few raw numbers that would favour some results drawn again, so that every
// result is exactly equally likely. docs/guide.md states the same, so that
// anyone can redraw a run's sample in another language.
#ifndef WORKBENCH_DRAWS_H_
#define WORKBENCH_DRAWS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace workbench {

// One step of splitmix64: advances `state` and returns the mixed output.
std::uint64_t SplitMix64(std::uint64_t& state);

class DrawSequence {
 public:
  explicit DrawSequence(std::uint64_t seed);
  // A sequence from a given state (not all zero), for checking the
  // generator against its published outputs.
  explicit DrawSequence(const std::array<std::uint64_t, 4>& state) : s_(state) {}
  // The next raw 64-bit output of xoshiro256**.
  std::uint64_t Next();
  // A whole number from 0 to n - 1, every one equally likely; n >= 1.
  std::uint64_t Below(std::uint64_t n);

 private:
  std::array<std::uint64_t, 4> s_{};
};

// The resampled case lines: `n` draws with replacement of a line number
// 0..n-1 (case k of the resampled run is line lines[k] + 1 of every case
// file), in draw order.
std::vector<std::int32_t> ResampledLines(std::uint64_t seed, std::int32_t n);

// The numbers first..last in the order of a Fisher-Yates shuffle: for k from
// the last place down to the second, the entry at k is swapped with the one
// at a place drawn from 0..k.
std::vector<int> PermutedOrder(std::uint64_t seed, int first, int last);

// A seed as written on a command line: decimal digits, 0 to 2^64 - 1.
std::optional<std::uint64_t> SeedValue(std::string_view text);

}  // namespace workbench

#endif  // WORKBENCH_DRAWS_H_
