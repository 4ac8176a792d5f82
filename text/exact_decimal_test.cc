#include "text/exact_decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

struct ExpansionCase {
  float value;
  const char* digits;  // without trailing zeros
  int point;
};
void PrintTo(const ExpansionCase& c, std::ostream* os) { *os << c.digits << "e" << c.point; }

class ExpansionTest : public ::testing::TestWithParam<ExpansionCase> {};

// Values on both sides of the 64-bit and 128-bit limits of the short way,
// each against its exact decimal value.
TEST_P(ExpansionTest, GivesTheExactDigits) {
  const ExpansionCase& c = GetParam();
  ExactDecimal x = ExpandExactly(c.value);
  EXPECT_EQ(x.digits, c.digits);
  EXPECT_EQ(x.point, c.point);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpansionTest,
    ::testing::Values(
        ExpansionCase{1e30f, "100000001504746621987668885504", 31},
        ExpansionCase{3e20f, "300000006012263202816", 21},
        ExpansionCase{18446744073709551616.0f, "18446744073709551616", 20},
        ExpansionCase{7e-14f, "700000021597486921098862922008265741169452667236328125", -13},
        ExpansionCase{1.17549435e-38f,
                      "11754943508222875079687365372222456778186655567720875215087517062784172594"
                      "547271728515625",
                      -37},
        ExpansionCase{123456.789f, "1234567890625", 6}));

}  // namespace
}  // namespace text
