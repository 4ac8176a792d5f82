#include "report/pictures.h"

#include <gtest/gtest.h>

#include "report/html_report_parts.h"

namespace report {
namespace {

TEST(CountBinTest, ZeroAloneIsLightestAndTheLargestDarkest) {
  struct Case {
    std::int64_t count, largest;
    int bin;
  };
  const Case cases[] = {{0, 100, 0},  {1, 100, 1},  {14, 100, 1},  {15, 100, 2},
                        {99, 100, 7}, {100, 100, 7}, {5, 5, 7},     {0, 0, 0},
                        {3'000'000'000, 3'000'000'000, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(CountBin(c.count, c.largest, 8), c.bin) << c.count << " of " << c.largest;
  }
}

TEST(RealTextTest, TwoDecimalsRoundedOnTheExactValue) {
  struct Case {
    float value;
    const char* text;
  };
  // 0.125 is exact in binary and rounds half away from zero; 2.675f is
  // stored just below 2.675 and rounds down.
  const Case cases[] = {{25.5f, "25.50"}, {0.125f, "0.13"}, {2.675f, "2.67"},
                        {-3.0f, "-3.00"}, {123456.78f, "123456.78"}, {0.0f, "0.00"}};
  for (const Case& c : cases) EXPECT_EQ(RealText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace report
