/*
 * Checks that the clock reading follows SOURCE_DATE_EPOCH when it holds a whole number, and the
 * system clock when it does not. Each test sets the variable, takes one reading and unsets it
 * before the first expectation, so a failed check leaves nothing behind for the next test.
 */
#include "text/posix_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "text/clock_text.h"

namespace text {
namespace {

struct EpochCase {
  const char* value;
  const char* date;
  const char* time;
};
void PrintTo(const EpochCase& c, std::ostream* os) { *os << "epoch " << c.value; }

class FixedClockTest : public ::testing::TestWithParam<EpochCase> {};

TEST_P(FixedClockTest, SourceDateEpochIsTheTimeInUtc) {
  const EpochCase& c = GetParam();
  setenv("SOURCE_DATE_EPOCH", c.value, 1);
  PosixPlatform platform;
  ClockReading now = platform.Now();
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(DateText(now), c.date);
  EXPECT_EQ(TimeText(now), c.time);
}

// 1766477109 is 20445 days of 86400 seconds plus 29109, and 29109 = 8*3600 + 5*60 + 9. The case -1
// must borrow from the day before the epoch.
INSTANTIATE_TEST_SUITE_P(Cases, FixedClockTest,
                         ::testing::Values(EpochCase{"0", "01-01-1970", "00:00:00"},
                                           EpochCase{"1766477109", "12-23-2025", "08:05:09"},
                                           EpochCase{"-1", "12-31-1969", "23:59:59"}));

TEST(ClockTest, MalformedEpochFallsBackToTheSystemClock) {
  setenv("SOURCE_DATE_EPOCH", "12x", 1);
  PosixPlatform platform;
  ClockReading now = platform.Now();
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_GE(now.year, 2024);
}

}  // namespace
}  // namespace text
