/*
 * Pins the random draws to exact values and checks the properties their users rely on. Fixed
 * outputs guard the generator, the seeding and the order in which draws are used up; other cases
 * check ranges, even spread, and which seed texts are accepted. Every seed is a constant, so even
 * the statistical check gives the same result on each run.
 */
#include "workbench/draws.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace workbench {
namespace {

TEST(DrawsTest, SplitMixAndXoshiroGiveTheirPublishedOutputs) {
  std::uint64_t state = 0;
  EXPECT_EQ(SplitMix64(state), 0xe220a8397b1dcdafu);
  EXPECT_EQ(SplitMix64(state), 0x6e789e6aa1b965f4u);
  EXPECT_EQ(SplitMix64(state), 0x06c45d188009454fu);
  DrawSequence draws(std::array<std::uint64_t, 4>{1, 2, 3, 4});
  // By hand: the second word 2 times 5 is 10, rotated left by 7 it is 1280, and times 9 it is
  // 11520. The update then turns that word into 2 ^ (3 ^ 1) = 0, which is why the next output is
  // 0.
  EXPECT_EQ(draws.Next(), 11520u);
  EXPECT_EQ(draws.Next(), 0u);
  EXPECT_EQ(draws.Next(), 1509978240u);
  EXPECT_EQ(draws.Next(), 1215971899390074240u);
}

// The documented sequences, from a separate transcription of the
// algorithms: whoever redraws a sample elsewhere gets these.
TEST(DrawsTest, SeededDrawsAreTheDocumentedOnes) {
  DrawSequence draws(42);
  std::vector<std::uint64_t> got;
  for (int k = 0; k < 10; ++k) got.push_back(draws.Below(10));
  EXPECT_EQ(got, (std::vector<std::uint64_t>{0, 3, 6, 9, 9, 7, 7, 8, 7, 5}));
  EXPECT_EQ(ResampledLines(2027, 600).size(), 600u);
  std::vector<std::int32_t> lines = ResampledLines(2027, 600);
  EXPECT_EQ(std::vector<std::int32_t>(lines.begin(), lines.begin() + 8),
            (std::vector<std::int32_t>{315, 41, 599, 440, 385, 425, 459, 299}));
  EXPECT_EQ(PermutedOrder(7, 1, 10), (std::vector<int>{2, 9, 4, 1, 5, 6, 10, 7, 3, 8}));
}

TEST(DrawsTest, BoundedDrawsStayBelowTheirBound) {
  DrawSequence draws(1);
  // The bounds reach both ends of the rejection: 1 leaves only the result 0, 2^63 + 1 redraws
  // almost half of the raw outputs, and UINT64_MAX has a reject limit of just 1.
  for (std::uint64_t n : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3},
                          (std::uint64_t{1} << 63) + 1, UINT64_MAX}) {
    for (int k = 0; k < 1000; ++k) ASSERT_LT(draws.Below(n), n) << n;
  }
}

// Just above 2^63 a plain remainder would give the lower half twice as
// often as the upper; the rejection makes them equally likely.
TEST(DrawsTest, BoundJustAboveAHalfRangeIsNotBiased) {
  DrawSequence draws(99);
  // This is 3 * 2^62, so 2^64 mod n is 2^62 and a quarter of the raw outputs are drawn again.
  const std::uint64_t n = (std::uint64_t{1} << 63) + (std::uint64_t{1} << 62);
  int low = 0;
  const int total = 20000;
  for (int k = 0; k < total; ++k) low += draws.Below(n) < n / 2 ? 1 : 0;
  // Unbiased: a share of 1/2 (sd 0.0035); the biased remainder gives 2/3.
  EXPECT_NEAR(low / double{total}, 0.5, 0.03);
}

TEST(DrawsTest, ResampleAndOrderCoverTheirRanges) {
  std::vector<std::int32_t> lines = ResampledLines(5, 50);
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_GE(*std::min_element(lines.begin(), lines.end()), 0);
  EXPECT_LT(*std::max_element(lines.begin(), lines.end()), 50);
  EXPECT_TRUE(ResampledLines(5, 0).empty());
  std::vector<int> order = PermutedOrder(5, 3, 12);
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // A shuffle may by chance leave ten numbers in order, so this holds for the chosen seed and not
  // for every seed.
  EXPECT_NE(order, sorted);
  // With a single entry the shuffle loop never runs and nothing is drawn.
  EXPECT_EQ(PermutedOrder(5, 4, 4), (std::vector<int>{4}));
  EXPECT_NE(PermutedOrder(5, 1, 20), PermutedOrder(6, 1, 20));
}

TEST(DrawsTest, SeedTexts) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  };
  // The largest value and the one after it both have 20 digits, so the overflow test, not the
  // length limit, tells them apart. Signs, blanks and exponents fail as non-digits.
  for (const Case& c : std::vector<Case>{{"0", 0},
                                         {"42", 42},
                                         {"18446744073709551615", UINT64_MAX},
                                         {"18446744073709551616", std::nullopt},
                                         {"99999999999999999999", std::nullopt},
                                         {"", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"+3", std::nullopt},
                                         {"1e3", std::nullopt},
                                         {" 7", std::nullopt}}) {
    EXPECT_EQ(SeedValue(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace workbench
