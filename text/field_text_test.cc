/*
 * Checks how FieldText lays a number out in a field: rounding, sign, alignment and the text that
 * replaces a field too narrow. Table rows give a format, a value and the whole expected string,
 * and one parameterized test per row type compares them. A third row type joins three fields of
 * one format. The last test needs no expected strings: it gathers a large set of floats and
 * requires FieldText to match FieldTextByExpansion for both signs in eight formats.
 */
#include "text/field_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <limits>
#include <string>

namespace text {
namespace {

// `value` has to be a float: a double would convert equally well to float and to int32_t, making
// the FieldText call ambiguous. Leading spaces in `field` count.
struct RealFieldCase {
  const char* what;
  const char* format;
  float value;
  const char* field;
};
void PrintTo(const RealFieldCase& c, std::ostream* os) { *os << c.what; }

class RealFieldTest : public ::testing::TestWithParam<RealFieldCase> {};

TEST_P(RealFieldTest, FormatsTheExactValue) {
  const RealFieldCase& c = GetParam();
  EXPECT_EQ(FieldText(c.format, c.value), c.field) << c.what << " in \"" << c.format << "\"";
}

// The width is the whole format, sign and point included: 12.34 in "+####.#" gives "+12.3", five
// characters, so two spaces bring it to seven. Without a "#" before the point there is no room for
// an integer digit, so 0.5 loses its zero and 1.0 overflows.
INSTANTIATE_TEST_SUITE_P(
    TableRows, RealFieldTest,
    ::testing::Values(
        RealFieldCase{"half", "+.####", 0.5f, "+.5000"},
        RealFieldCase{"negative quarter", "+.####", -0.25f, "-.2500"},
        RealFieldCase{"zero", "+.####", 0.0f, "+.0000"},
        RealFieldCase{"rounded to four decimals", "+.####", 0.12345f, "+.1235"},
        RealFieldCase{"one has no position before the point", "+.####", 1.0f, "%+1.0000"},
        RealFieldCase{"free position takes a zero", "+#.####", 0.5f, "+0.5000"},
        RealFieldCase{"negative rounded", "+#.####", -1.23456f, "-1.2346"},
        RealFieldCase{"two integer digits overflow", "+#.####", 12.5f, "%+12.5000"},
        RealFieldCase{"right aligned", "#######", 123.0f, "    123"},
        RealFieldCase{"zero right aligned", "#######", 0.0f, "      0"},
        RealFieldCase{"negative takes a position", "#######", -5.0f, "     -5"},
        RealFieldCase{"one digit", "##", 3.0f, " 3"},
        RealFieldCase{"three digits overflow", "##", 100.0f, "%100"},
        RealFieldCase{"one decimal", "+####.#", 12.34f, "  +12.3"},
        RealFieldCase{"zero with one decimal", "+####.#", 0.0f, "   +0.0"},
        RealFieldCase{"five positions", "#####", 42.0f, "   42"}));

// Ties move away from zero, so 2.5 gives 3 where rounding to even would give 2. The ties are sums
// of powers of two and exact in a float; 2.4999998f is the nearest float under 2.5 and still gives
// 2.
INSTANTIATE_TEST_SUITE_P(
    HalvesAwayFromZero, RealFieldTest,
    ::testing::Values(
        RealFieldCase{"2.5 goes up, not to even", "##", 2.5f, " 3"},
        RealFieldCase{"-2.5 goes down", "##", -2.5f, "-3"},
        RealFieldCase{"a half becomes one", "##", 0.5f, " 1"},
        RealFieldCase{"minus a half becomes minus one", "##", -0.5f, "-1"},
        RealFieldCase{"1.5 goes up", "##", 1.5f, " 2"},
        RealFieldCase{"just below a half", "##", 2.4999998f, " 2"},
        RealFieldCase{"exact half at the fifth decimal", "+.####", 0.03125f, "+.0313"},
        RealFieldCase{"negative exact half at the fifth decimal", "+.####", -0.03125f, "-.0313"},
        RealFieldCase{"exact half at the second decimal", "+####.#", 0.25f, "   +0.3"},
        RealFieldCase{"12.25 goes up", "+####.#", 12.25f, "  +12.3"},
        RealFieldCase{"-12.25 goes down", "+####.#", -12.25f, "  -12.3"}));

// The stored float decides, not the decimal literal: 0.99995f lies slightly below 0.99995 and
// gives .9999, while 999.95f lies slightly above and gives 1000.0. Scaling in float arithmetic
// first could land on the tie and break such rows.
INSTANTIATE_TEST_SUITE_P(
    ExactValue, RealFieldTest,
    ::testing::Values(
        RealFieldCase{"a tenth lies just above", "+.####", 0.1f, "+.1000"},
        RealFieldCase{"0.99995 lies below the half", "+.####", 0.99995f, "+.9999"},
        RealFieldCase{"0.55555 lies below the half", "+.####", 0.55555f, "+.5555"},
        RealFieldCase{"0.12355 lies below the half", "+.####", 0.12355f, "+.1235"},
        RealFieldCase{"0.00005 lies below the half", "+.####", 0.00005f, "+.0000"},
        RealFieldCase{"1.00005 lies below the half", "+#.####", 1.00005f, "+1.0000"},
        RealFieldCase{"999.95 lies above the half", "+####.#", 999.95f, "+1000.0"}));

// The fit is judged after rounding: 999999.5 becomes 1000000 and fills seven positions exactly,
// while 9.99995 becomes +10.0000, eight characters for the seven of "+#.####".
INSTANTIATE_TEST_SUITE_P(
    CarryThroughNines, RealFieldTest,
    ::testing::Values(
        RealFieldCase{"carry into the first decimal", "+.####", 0.09995f, "+.1000"},
        RealFieldCase{"carry out of the decimals overflows", "+.####", 0.99995005f, "%+1.0000"},
        RealFieldCase{"carry adds an integer digit", "+#.####", 9.99995f, "%+10.0000"},
        RealFieldCase{"negative carry adds an integer digit", "+#.####", -9.99995f,
                      "%-10.0000"},
        RealFieldCase{"carry still fits", "#######", 999999.5f, "1000000"},
        RealFieldCase{"carry fills two positions", "##", 9.5f, "10"},
        RealFieldCase{"carry to three digits", "##", 99.5f, "%100"},
        RealFieldCase{"carry to six digits", "#####", 99999.95f, "%100000"},
        RealFieldCase{"carry past the plus sign", "+####.#", 9999.95f, "%+10000.0"}));

// The minus comes from the value before rounding, so -0.4 shows as -0, yet negative zero shows
// none; a plain test of the sign bit would fail those rows. Without a "+" in the format the minus
// uses up a "#" position.
INSTANTIATE_TEST_SUITE_P(
    Sign, RealFieldTest,
    ::testing::Values(
        RealFieldCase{"sign of a value that rounds to zero", "+.####", -0.00004f, "-.0000"},
        RealFieldCase{"negative zero is not negative", "+.####", -0.0f, "+.0000"},
        RealFieldCase{"negative zero without a plus", "#######", -0.0f, "      0"},
        RealFieldCase{"negative zero with one decimal", "+####.#", -0.0f, "   +0.0"},
        RealFieldCase{"minus before the zero of a rounded value", "#######", -0.4f, "     -0"},
        RealFieldCase{"minus with one decimal rounded to zero", "+####.#", -0.04f, "   -0.0"},
        RealFieldCase{"minus and a free position", "+#.####", -0.5f, "-0.5000"},
        RealFieldCase{"no plus written without one in the format", "##", 7.0f, " 7"},
        RealFieldCase{"minus fills the field", "##", -9.0f, "-9"},
        RealFieldCase{"minus overflows the field", "##", -10.0f, "%-10"},
        RealFieldCase{"minus and four digits fit", "+####.#", -9999.5f, "-9999.5"}));

// An overflowing number stays in full while it is at most four characters wider than the format:
// against the six of "+.####", +1234.5000 has ten and stays, +12345.6000 has eleven and switches
// to exponent form. That form starts from the unrounded value, so 999999.5 in "##" is measured as
// 1000000 but shown as 9.999995E+05, with at most seven significant digits.
INSTANTIATE_TEST_SUITE_P(
    WideOverflow, RealFieldTest,
    ::testing::Values(
        RealFieldCase{"four extra characters stay in full", "+.####", 1234.5f, "%+1234.5000"},
        RealFieldCase{"five extra characters use the exponent form", "+.####", 12345.6f,
                      "%+1.23456E+04"},
        RealFieldCase{"negative in exponent form", "+.####", -12345.6f, "%-1.23456E+04"},
        RealFieldCase{"single digit exponent form", "+.####", 100000.0f, "%+1E+05"},
        RealFieldCase{"without plus no sign", "##", 12345.6f, "%12346"},
        RealFieldCase{"the unrounded value is shown", "##", 999999.5f, "%9.999995E+05"},
        RealFieldCase{"all digits of the float stay in full", "#####", 123456789.0f,
                      "%123456792"},
        RealFieldCase{"seven significant digits of the float", "#####", 1234567890.0f,
                      "%1.234568E+09"},
        RealFieldCase{"negative in full", "#######", -123456789.0f, "%-123456792"},
        RealFieldCase{"with decimals", "+####.#", 1e10f, "%+1E+10"},
        RealFieldCase{"largest float", "+#.####", std::numeric_limits<float>::max(),
                      "%+3.402823E+38"}));

// Kept apart from the float rows so that the int32_t overload is chosen and 2147483647, which no
// float holds exactly, arrives intact.
struct IntFieldCase {
  const char* what;
  const char* format;
  std::int32_t value;
  const char* field;
};
void PrintTo(const IntFieldCase& c, std::ostream* os) { *os << c.what; }

class IntFieldTest : public ::testing::TestWithParam<IntFieldCase> {};

TEST_P(IntFieldTest, FormatsTheInteger) {
  const IntFieldCase& c = GetParam();
  EXPECT_EQ(FieldText(c.format, c.value), c.field) << c.what << " in \"" << c.format << "\"";
}

// The same four-character limit holds: 123456 in "##" stays in full, 1234567 turns to exponent
// form. The smallest integer is a case of its own: its magnitude does not fit an int32_t, so
// negating it in that type would overflow.
INSTANTIATE_TEST_SUITE_P(
    Integers, IntFieldTest,
    ::testing::Values(
        IntFieldCase{"right aligned", "#######", 123, "    123"},
        IntFieldCase{"zero", "#######", 0, "      0"},
        IntFieldCase{"negative", "#######", -5, "     -5"},
        IntFieldCase{"seven digits fill the field", "#######", 9999999, "9999999"},
        IntFieldCase{"eight digits overflow", "#######", 10000000, "%10000000"},
        IntFieldCase{"one digit", "##", 3, " 3"},
        IntFieldCase{"three digits", "##", 100, "%100"},
        IntFieldCase{"negative two digits", "##", -10, "%-10"},
        IntFieldCase{"five positions", "#####", 42, "   42"},
        IntFieldCase{"five digits fit", "#####", 99999, "99999"},
        IntFieldCase{"six digits overflow", "#####", 100000, "%100000"},
        IntFieldCase{"decimals are zeros", "+####.#", 12, "  +12.0"},
        IntFieldCase{"zero with decimals", "+.####", 0, "+.0000"},
        IntFieldCase{"one overflows", "+.####", 1, "%+1.0000"},
        IntFieldCase{"minus one overflows", "+.####", -1, "%-1.0000"},
        IntFieldCase{"four extra characters in full", "##", 123456, "%123456"},
        IntFieldCase{"negative four extra in full", "##", -12345, "%-12345"},
        IntFieldCase{"five extra in exponent form", "##", 1234567, "%1.234567E+06"},
        IntFieldCase{"negative five extra in exponent form", "##", -123456, "%-1.23456E+05"},
        IntFieldCase{"exponent form rounds to seven digits", "##", 12345678, "%1.234568E+07"},
        IntFieldCase{"largest integer", "#####", std::numeric_limits<std::int32_t>::max(),
                     "%2.147484E+09"},
        IntFieldCase{"smallest integer", "#####", std::numeric_limits<std::int32_t>::min(),
                     "%-2.147484E+09"}));

// A row with fewer than three values would be filled up with zeros, and those would be formatted
// too.
struct FieldRunCase {
  const char* format;
  float values[3];
  const char* fields;
};
void PrintTo(const FieldRunCase& c, std::ostream* os) { *os << c.format << " " << c.fields; }

class FieldRunTest : public ::testing::TestWithParam<FieldRunCase> {};

// Several values written with one format each start the format anew, and
// the fields follow each other with nothing in between.
TEST_P(FieldRunTest, FieldsRunTogether) {
  const FieldRunCase& c = GetParam();
  std::string line;
  for (float v : c.values) line += FieldText(c.format, v);
  EXPECT_EQ(line, c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, FieldRunTest,
    ::testing::Values(FieldRunCase{"+.####", {0.5f, -0.25f, 1.0f}, "+.5000-.2500%+1.0000"},
                      FieldRunCase{"+#.####", {0.0f, -1.23456f, 0.5f}, "+0.0000-1.2346+0.5000"}));

// FieldText lays out most floats from their binary form; every one must
// come out as the exact decimal expansion lays it out: the halves of every
// decimal place (exactly representable or just beside), values that round
// up into a new digit or into an overflowing field, tiny and huge values,
// and random bit patterns over the whole range of magnitudes.
TEST(FieldTextTest, FastLayoutAgreesWithTheExactExpansion) {
  const std::vector<std::string> formats = {"+####.#", "+.####", "+#.####", "#####", "##",
                                            "#######", "+###.#########", "+.##########"};
  // 2147483520 is the largest float below 2^31 and 2147483648 is 2^31 itself, so the set covers
  // both sides of the int32_t limit.
  std::vector<float> values = {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, 0.99995f, 9.99995f,
                               99.95f, 9999.95f, 99999.5f, 2147483520.0f, 2147483648.0f, 3e9f};
  for (int decimals = 0; decimals <= 5; ++decimals) {
    // `unit` is one step in the last decimal, so (k + 0.5) * unit is a tie or close to one: one
    // decimal and k = 2 give about 0.25. Dividing by ten is inexact, hence the neighbouring floats
    // on both sides.
    float unit = 1.0f;
    for (int k = 0; k < decimals; ++k) unit /= 10.0f;
    for (int k = 0; k < 2000; ++k) {
      const float half = (static_cast<float>(k) + 0.5f) * unit;
      values.push_back(half);
      values.push_back(std::nextafter(half, 0.0f));
      values.push_back(std::nextafter(half, 1e9f));
    }
  }
  // The fixed seed repeats the same sequence on each run, so a mismatch can be reproduced.
  std::mt19937 random(20261225);
  for (int k = 0; k < 50000; ++k) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value) && std::fabs(value) < 1e10f) values.push_back(value);
    // Multiples of 1/64 from -15625 to just under 15625, all exact in a float. They hit true ties
    // that random bits would seldom give: 16/64 is 0.25, a tie at one decimal.
    values.push_back(static_cast<float>(random() % 2000000) / 64.0f - 15625.0f);
  }
  for (const float value : values) {
    for (const float signed_value : {value, -value}) {
      for (const std::string& format : formats) {
        // ASSERT ends the test at the first mismatch; with this many values, EXPECT could flood
        // the output.
        ASSERT_EQ(FieldText(format, signed_value), FieldTextByExpansion(format, signed_value))
            << format << " " << signed_value;
      }
    }
  }
}

}  // namespace
}  // namespace text
