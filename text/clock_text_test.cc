/*
 * Checks the date and time texts against a table of readings, then their lengths on one further
 * reading. Each table row supplies both expected texts, so a case that carries the time past
 * midnight also shows that the date stays put.
 */
#include "text/clock_text.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

struct ClockCase {
  const char* label;
  ClockReading now;
  const char* date;
  const char* time;
};
// GoogleTest finds this by argument-dependent lookup and shows the label in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.label; }

class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTextTest, Texts) {
  // The left side is a std::string, so the comparison is of contents, not of pointers.
  EXPECT_EQ(DateText(GetParam().now), GetParam().date);
  EXPECT_EQ(TimeText(GetParam().now), GetParam().time);
}

// Fields: year, month, day, hour, minute, second, hundredths.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockTextTest,
    ::testing::Values(
        ClockCase{"Plain", {2026, 12, 23, 8, 5, 9, 0}, "12-23-2026", "08:05:09"},
        ClockCase{"SingleDigitsPadded", {1989, 1, 2, 3, 4, 5, 0}, "01-02-1989", "03:04:05"},
        ClockCase{"HundredthsBelowHalfDown", {1990, 6, 15, 10, 20, 30, 49}, "06-15-1990",
                  "10:20:30"},
        ClockCase{"HalfGoesUp", {1990, 6, 15, 10, 20, 30, 50}, "06-15-1990", "10:20:31"},
        ClockCase{"CarryIntoMinutes", {1990, 6, 15, 10, 20, 59, 50}, "06-15-1990", "10:21:00"},
        ClockCase{"CarryIntoHours", {1990, 6, 15, 10, 59, 59, 99}, "06-15-1990", "11:00:00"},
        ClockCase{"HoursWrap", {1990, 6, 15, 23, 59, 59, 75}, "06-15-1990", "00:00:00"},
        ClockCase{"NoCarryAt59WithoutHalf", {1990, 6, 15, 23, 59, 59, 49}, "06-15-1990",
                  "23:59:59"},
        ClockCase{"Midnight", {2000, 2, 29, 0, 0, 0, 0}, "02-29-2000", "00:00:00"},
        ClockCase{"EarlyYearPadded", {980, 10, 31, 12, 0, 0, 0}, "10-31-0980", "12:00:00"}));

TEST(ClockTextTest, FixedLengths) {
  // 62 hundredths take the rounding path, so the length is checked on a rounded time.
  ClockReading now{2026, 7, 4, 21, 45, 3, 62};
  EXPECT_EQ(DateText(now).size(), 10u);
  EXPECT_EQ(TimeText(now).size(), 8u);
}

}  // namespace
}  // namespace text
