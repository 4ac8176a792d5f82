/*
 * Checks the way from a number to its text stage by stage, mostly with tables of expected strings.
 * First come the exact decimal expansion of floats and integers and the rounding of such an
 * expansion, then the print, significant and exponent forms built on them, and last whole lines
 * put together by a TextWriter. Each table has a case struct, a PrintTo that names the case in
 * failure messages, and one parameterized test that runs its rows. A closing test compares the
 * short way for whole numbers with the exact expansion over many values, so the two ways cannot
 * drift apart unnoticed.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>
#include <functional>
#include <limits>
#include <string>

#include "text/exact_decimal.h"
#include "text/text_writer.h"

namespace text {
namespace {

// The extremes of float: the largest finite value, and the smallest step above zero, 2 to the
// power -149. Their expansions are the ones with the largest and smallest point in the table
// below.
constexpr float kMaxFloat = std::numeric_limits<float>::max();
constexpr float kMinSubnormal = std::numeric_limits<float>::denorm_min();
// The largest subnormal: the smallest normal minus one subnormal step.
constexpr float kMaxSubnormal = std::numeric_limits<float>::min() - kMinSubnormal;

// ---------------------------------------------------------------------------
// Exact decimal expansion.

struct FloatExpansionCase {
  const char* what;
  float value;
  bool negative;
  // Significant digits without leading or trailing zeros; empty for zero.
  const char* digits;
  // Where the decimal point stands, counted from before the first digit: the value is 0.digits
  // times ten to this power. 12.5 is "125" with point 2, and 0.5 is "5" with point 0.
  int point;
};
// GoogleTest looks this up through the type's namespace and shows the name it writes instead of
// the raw bytes of the struct.
void PrintTo(const FloatExpansionCase& c, std::ostream* os) { *os << c.what; }

class FloatExpansionTest : public ::testing::TestWithParam<FloatExpansionCase> {};

TEST_P(FloatExpansionTest, GivesEveryDigitOfTheBinaryValue) {
  const FloatExpansionCase& c = GetParam();
  // ExpandExactly has a float and an integer form, and the type of the field picks the one under
  // test.
  const ExactDecimal x = ExpandExactly(c.value);
  EXPECT_EQ(x.negative, c.negative) << c.what;
  EXPECT_EQ(x.digits, c.digits) << c.what;
  EXPECT_EQ(x.point, c.point) << c.what;
}

// The rows hold the value the float really stores, not the decimal in the source: 0.1f is
// 0.100000001490116119384765625. The largest float has 39 digits before the point but 38 in the
// string, because its final zero is dropped. Both zeros expand alike, without digits or sign.
INSTANTIATE_TEST_SUITE_P(
    Floats, FloatExpansionTest,
    ::testing::Values(
        FloatExpansionCase{"zero has no digits", 0.0f, false, "", 0},
        FloatExpansionCase{"negative zero is not negative", -0.0f, false, "", 0},
        FloatExpansionCase{"a half", 0.5f, false, "5", 0},
        FloatExpansionCase{"negative quarter", -0.25f, true, "25", 0},
        FloatExpansionCase{"integer and fraction", 12.5f, false, "125", 2},
        FloatExpansionCase{"0.1 is not a tenth", 0.1f, false, "100000001490116119384765625", 0},
        FloatExpansionCase{"0.3 lies above three tenths", 0.3f, false,
                           "300000011920928955078125", 0},
        FloatExpansionCase{"one ulp above one", 1.0000001f, false, "100000011920928955078125", 1},
        FloatExpansionCase{"large power of ten, trailing zeros dropped", 1e10f, false, "1", 11},
        FloatExpansionCase{"largest float", kMaxFloat, false,
                           "34028234663852885981170418348451692544", 39},
        FloatExpansionCase{"smallest subnormal", kMinSubnormal, false,
                           "14012984643248170709237295832899161312802619418765157717570682838897"
                           "9108268586060148663818836212158203125",
                           -44},
        FloatExpansionCase{"largest subnormal", kMaxSubnormal, false,
                           "11754942106924410754870294448492873488270524287458933338571745305715"
                           "88870475618904265502351336181163787841796875",
                           -37},
        FloatExpansionCase{"negative subnormal", -kMinSubnormal, true,
                           "14012984643248170709237295832899161312802619418765157717570682838897"
                           "9108268586060148663818836212158203125",
                           -44}));

struct IntExpansionCase {
  std::int32_t value;
  bool negative;
  const char* digits;
  // Same meaning as for floats: 100 is "1" with point 3, the two zeros being implied by the point.
  int point;
};
void PrintTo(const IntExpansionCase& c, std::ostream* os) { *os << c.value; }

class IntExpansionTest : public ::testing::TestWithParam<IntExpansionCase> {};

TEST_P(IntExpansionTest, GivesTheDigits) {
  const IntExpansionCase& c = GetParam();
  const ExactDecimal x = ExpandExactly(c.value);
  EXPECT_EQ(x.negative, c.negative) << c.value;
  EXPECT_EQ(x.digits, c.digits) << c.value;
  EXPECT_EQ(x.point, c.point) << c.value;
}

// The lowest 32-bit value is here because its magnitude, 2147483648, does not fit the type it came
// from; negating it in 32 bits would overflow.
INSTANTIATE_TEST_SUITE_P(Integers, IntExpansionTest,
                         ::testing::Values(IntExpansionCase{0, false, "", 0},
                                           IntExpansionCase{-7, true, "7", 1},
                                           IntExpansionCase{100, false, "1", 3},
                                           IntExpansionCase{32767, false, "32767", 5},
                                           IntExpansionCase{std::numeric_limits<std::int32_t>::max(),
                                                            false, "2147483647", 10},
                                           IntExpansionCase{std::numeric_limits<std::int32_t>::min(),
                                                            true, "2147483648", 10}));

// ---------------------------------------------------------------------------
// Rounding of an expansion.

struct RoundCase {
  const char* what;
  ExactDecimal in;
  // How many digits to keep, counted from the first one. Zero or less puts the cut at or before
  // the first digit, where the result is either zero or a single 1 carried in.
  int keep;
  ExactDecimal out;
};
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.what; }

class RoundToDigitsTest : public ::testing::TestWithParam<RoundCase> {};

// Looks at the sign and point as well as the digits, because a carry can move the point and a
// result of zero loses its sign.
TEST_P(RoundToDigitsTest, RoundsHalfAwayFromZero) {
  const RoundCase& c = GetParam();
  const ExactDecimal r = RoundToDigits(c.in, c.keep);
  EXPECT_EQ(r.negative, c.out.negative) << c.what;
  EXPECT_EQ(r.digits, c.out.digits) << c.what;
  EXPECT_EQ(r.point, c.out.point) << c.what;
}

// Carry: .99995 kept to four digits is .9999 with a 5 behind it, which goes up through the nines
// to 1, so the digits shrink to "1" and the point moves from 0 to 1. With keep 0, .6 becomes 1
// while -.4 becomes a zero that is no longer negative. With keep -1 the cut lies one place ahead
// of the first digit, so even a 9 there is less than half a unit and vanishes.
INSTANTIATE_TEST_SUITE_P(
    Cuts, RoundToDigitsTest,
    ::testing::Values(
        RoundCase{"a half goes up, not to even", {false, "125", 2}, 2, {false, "13", 2}},
        RoundCase{"a negative half goes away from zero", {true, "125", 2}, 2, {true, "13", 2}},
        RoundCase{"below a half is dropped", {false, "124999", 2}, 2, {false, "12", 2}},
        RoundCase{"carry through nines adds a digit", {false, "99995", 0}, 4, {false, "1", 1}},
        RoundCase{"trailing zeros of the kept digits go", {false, "1204", 1}, 3, {false, "12", 1}},
        RoundCase{"short enough already", {false, "25", 0}, 7, {false, "25", 0}},
        RoundCase{"cut before the first digit rounding up", {false, "6", 0}, 0, {false, "1", 1}},
        RoundCase{"cut before the first digit rounding to zero", {true, "4", 0}, 0, {false, "", 0}},
        RoundCase{"cut well before the first digit", {false, "9", -3}, -1, {false, "", 0}}));

// ---------------------------------------------------------------------------
// Print form of reals, and the significant form inside it.

struct RealPrintCase {
  const char* what;
  float value;
  // The full print form with its sign place and trailing blank; the significant form is derived
  // from it in the test.
  const char* print;
};
void PrintTo(const RealPrintCase& c, std::ostream* os) { *os << c.what; }

class RealPrintTest : public ::testing::TestWithParam<RealPrintCase> {};

TEST_P(RealPrintTest, WritesSignSignificantFormAndBlank) {
  const RealPrintCase& c = GetParam();
  const std::string expected = c.print;
  EXPECT_EQ(NumberPrintText(c.value), expected) << c.what;
  // Drops the first character, blank or minus, and the trailing blank: " .5 " gives ".5". For a
  // negative value this also checks that the significant form carries no sign.
  EXPECT_EQ(SignificantForm(c.value), expected.substr(1, expected.size() - 2)) << c.what;
}

// The place of the last kept digit chooses the notation. .0000001 is "1" with point -6, so its
// last digit has exponent -7 and it stays fixed; .00000015 is "15" with point -6, its last digit
// has exponent -8, and it turns to 1.5E-07. 10000000 has a single significant digit but would need
// eight places, so it is written 1E+07.
INSTANTIATE_TEST_SUITE_P(
    TableRows, RealPrintTest,
    ::testing::Values(RealPrintCase{"zero", 0.0f, " 0 "}, RealPrintCase{"two", 2.0f, " 2 "},
                      RealPrintCase{"minus one", -1.0f, "-1 "},
                      RealPrintCase{"half, no zero before the point", 0.5f, " .5 "},
                      RealPrintCase{"negative quarter", -0.25f, "-.25 "},
                      RealPrintCase{"twelve and a half", 12.5f, " 12.5 "},
                      RealPrintCase{"a tenth", 0.1f, " .1 "},
                      RealPrintCase{"one third", 1.0f / 3.0f, " .3333333 "},
                      RealPrintCase{"two thirds round up", 2.0f / 3.0f, " .6666667 "},
                      RealPrintCase{"seven digits stay fixed", 1234567.0f, " 1234567 "},
                      RealPrintCase{"eight digits go to exponent form", 12345678.0f,
                                    " 1.234568E+07 "},
                      RealPrintCase{"ten million", 10000000.0f, " 1E+07 "},
                      RealPrintCase{"last digit at the seventh place is fixed", 0.0000001f,
                                    " .0000001 "},
                      RealPrintCase{"last digit at the eighth place is exponent", 0.00000015f,
                                    " 1.5E-07 "},
                      RealPrintCase{"hundred millionth carries through nines", 0.00000001f,
                                    " 1E-08 "}));

// These rows depend on the stored value and on how halves are rounded. 1234568.5 is exact in a
// float, and its half goes up to 1234569 where rounding to even would give 1234568. 2 to the power
// -11 is exactly .00048828125, eight digits ending in 5, and becomes 4.882813E-04. 5e-7f and 1e-9f
// look short because rounding to seven digits removes their binary tails.
INSTANTIATE_TEST_SUITE_P(
    ExactValue, RealPrintTest,
    ::testing::Values(
        RealPrintCase{"negative zero prints as zero", -0.0f, " 0 "},
        RealPrintCase{"digits past the seventh never show", 1.0000001f, " 1 "},
        RealPrintCase{"carry through nines inside the digits", 0.95f, " .95 "},
        RealPrintCase{"carry turns exponent form into fixed", 5e-7f, " .0000005 "},
        RealPrintCase{"carry to a power of ten, fixed", 1e-5f, " .00001 "},
        RealPrintCase{"carry to a power of ten, exponent", 1e-9f, " 1E-09 "},
        RealPrintCase{"exact half at the eighth digit rounds up", 1234568.5f, " 1234569 "},
        RealPrintCase{"negative exact half rounds away from zero", -1234568.5f, "-1234569 "},
        RealPrintCase{"exact half in exponent form", 0.00048828125f, " 4.882813E-04 "},
        RealPrintCase{"seven nines stay", 9999999.0f, " 9999999 "},
        RealPrintCase{"a large float keeps seven digits", 1e20f, " 1E+20 "},
        RealPrintCase{"two to the 24th", 16777216.0f, " 1.677722E+07 "},
        RealPrintCase{"largest float", kMaxFloat, " 3.402823E+38 "},
        RealPrintCase{"smallest subnormal", kMinSubnormal, " 1.401298E-45 "},
        RealPrintCase{"largest subnormal", kMaxSubnormal, " 1.175494E-38 "},
        RealPrintCase{"negative subnormal", -kMinSubnormal, "-1.401298E-45 "}));

// Rows on both sides of the change of notation. 123.4567 has seven digits with the point after the
// third, so it is split there. .0000012 has its last digit at the seventh decimal and gets five
// zeros in front, while .01234567 reaches the eighth decimal and goes to exponent form although
// its value is larger.
INSTANTIATE_TEST_SUITE_P(
    NotationBoundaries, RealPrintTest,
    ::testing::Values(
        RealPrintCase{"two digits and five zeros fit", 1200000.0f, " 1200000 "},
        RealPrintCase{"hundred million", 100000000.0f, " 1E+08 "},
        RealPrintCase{"negative eight digits", -12345678.0f, "-1.234568E+07 "},
        RealPrintCase{"digits on both sides of the point", 123.4567f, " 123.4567 "},
        RealPrintCase{"seven decimals fit", 0.1234567f, " .1234567 "},
        RealPrintCase{"last digit at the eighth decimal", 0.01234567f, " 1.234567E-02 "},
        RealPrintCase{"leading zeros after the point", 0.0000012f, " .0000012 "},
        RealPrintCase{"small with seven digits", 0.00001234567f, " 1.234567E-05 "}));

// ---------------------------------------------------------------------------
// Integers.

struct IntPrintCase {
  std::int32_t value;
  const char* print;
};
void PrintTo(const IntPrintCase& c, std::ostream* os) { *os << c.value; }

class IntPrintTest : public ::testing::TestWithParam<IntPrintCase> {};

TEST_P(IntPrintTest, PrintFormIsTextFormWithTrailingBlank) {
  const IntPrintCase& c = GetParam();
  const std::string expected = c.print;
  EXPECT_EQ(NumberPrintText(c.value), expected) << c.value;
  // NumberText must be the print form without its last character, so one expected string serves
  // both functions.
  EXPECT_EQ(NumberText(c.value), expected.substr(0, expected.size() - 1)) << c.value;
}

// The lowest value must print its full magnitude; the digits are formed in 64 bits, where
// 2147483648 can be negated without overflow.
INSTANTIATE_TEST_SUITE_P(
    Values, IntPrintTest,
    ::testing::Values(IntPrintCase{5, " 5 "}, IntPrintCase{-12, "-12 "}, IntPrintCase{0, " 0 "},
                      IntPrintCase{12, " 12 "}, IntPrintCase{-3, "-3 "},
                      IntPrintCase{32767, " 32767 "}, IntPrintCase{-32768, "-32768 "},
                      IntPrintCase{std::numeric_limits<std::int32_t>::max(), " 2147483647 "},
                      IntPrintCase{std::numeric_limits<std::int32_t>::min(), "-2147483648 "}));

// ---------------------------------------------------------------------------
// Forced exponent notation.

struct ExponentCase {
  const char* what;
  // Given as an expansion, so the rows can start from an integer or a float by the overload of
  // ExpandExactly they call.
  ExactDecimal value;
  const char* form;
};
void PrintTo(const ExponentCase& c, std::ostream* os) { *os << c.what; }

class ExponentFormTest : public ::testing::TestWithParam<ExponentCase> {};

TEST_P(ExponentFormTest, AlwaysUsesExponentNotation) {
  const ExponentCase& c = GetParam();
  EXPECT_EQ(ExponentForm(c.value), c.form) << c.what;
}

// The exponent is the point less one: 100000 is "1" with point 6, hence 1E+05. 12345.6f is stored
// as 12345.599609375, rounds to 1234560 and loses the final zero, giving 1.23456E+04. The sign of
// -0.25 is left out, and zero, having no digits, gets a form of its own.
INSTANTIATE_TEST_SUITE_P(
    Values, ExponentFormTest,
    ::testing::Values(
        ExponentCase{"seven digits that plain printing shows fixed", ExpandExactly(1234567),
                     "1.234567E+06"},
        ExponentCase{"a single digit has no point", ExpandExactly(100000), "1E+05"},
        ExponentCase{"eight digits round", ExpandExactly(12345678), "1.234568E+07"},
        ExponentCase{"fraction", ExpandExactly(0.5f), "5E-01"},
        ExponentCase{"sign is not part of it", ExpandExactly(-0.25f), "2.5E-01"},
        ExponentCase{"rounded from the exact float", ExpandExactly(12345.6f), "1.23456E+04"},
        ExponentCase{"zero", ExpandExactly(0), "0E+00"}));

// ---------------------------------------------------------------------------
// Numbers in assembled lines.

struct LineCase {
  const char* what;
  // Puts the row's items into a fresh writer, so one test body can serve lines of different
  // make-up.
  std::function<void(TextWriter&)> write;
  const char* bytes;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class NumberLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(NumberLineTest, NumbersKeepTheirBlanks) {
  const LineCase& c = GetParam();
  // Collects the bytes in memory, so the line can be compared without a file. It is declared
  // before the writer, which holds a pointer to it.
  StringSink sink;
  TextWriter file(&sink, 0);
  c.write(file);
  // Read without flushing or closing the writer, so the items must have reached the sink by the
  // time write returns.
  EXPECT_EQ(sink.bytes(), c.bytes) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NumberLineTest,
    ::testing::Values(
        LineCase{"number at the end of a file line",
                 [](TextWriter& w) {
                   w.WriteItem("Index =");
                   // "Index =" ends without a blank; the one before the 3 is the number's sign
                   // place, and the one after it stays in front of the line end.
                   w.WriteItem(NumberPrintText(std::int32_t{3}));
                   w.EndLine();
                 },
                 "Index = 3 \r\n"},
        LineCase{"pass header with real columns and widths",
                 [](TextWriter& w) {
                   w.WriteItem("A1");
                   // The f suffix matters: a double converts equally well to either overload of
                   // NumberPrintText, and the call would be ambiguous. A whole real prints like an
                   // integer, so " 12 " and " 2 " side by side leave two blanks between the
                   // numbers.
                   w.WriteItem(NumberPrintText(12.0f));
                   w.WriteItem(NumberPrintText(2.0f));
                   w.WriteItem("UEBER ");
                   w.WriteItem("B3");
                   w.WriteItem(NumberPrintText(14.0f));
                   w.WriteItem(NumberPrintText(1.0f));
                   w.WriteItem("Index =");
                   w.WriteItem(NumberPrintText(std::int32_t{1}));
                   w.EndLine();
                 },
                 "A1 12  2 UEBER B3 14  1 Index = 1 \r\n"},
        LineCase{"negative numbers take the sign place",
                 [](TextWriter& w) {
                   w.WriteItem(NumberPrintText(-0.25f));
                   // The minus fills the sign place, so a single blank, the trailing one of -.25,
                   // separates the two numbers.
                   w.WriteItem(NumberPrintText(std::int32_t{-1}));
                   w.EndLine();
                 },
                 "-.25 -1 \r\n"}));

}  // namespace
}  // namespace text

namespace text {
namespace {

// The digits of a whole value as its exact expansion spells them.
std::string ExpandedDigits(const ExactDecimal& x) {
  // Zero has no digits in its expansion but is printed as one.
  if (x.digits.empty()) return "0";
  // Puts back the zeros that the expansion dropped: 100 is "1" with point 3 and gets two. The
  // value must be whole; for a fraction the point is smaller than the digit count and the unsigned
  // difference would wrap round.
  return x.digits + std::string(static_cast<std::size_t>(x.point) - x.digits.size(), '0');
}

// Whole numbers take a short way to their texts; across the sizes, signs and
// the edges of that way (seven digits, the int32 range) they read as their
// exact expansion does.
TEST(WholeNumberTextTest, ReadsAsTheExactExpansion) {
  // Powers of ten and their neighbours change the number of digits, and 9999999 and 10000000 lie
  // on either side of the limit of the short way. The lowest value is written as a difference
  // because 2147483648 is no int literal.
  std::vector<std::int32_t> values = {0,        1,        9,         10,        99,        100,
                                      999,      1000,     65535,     999999,    1000000,   9999999,
                                      10000000, 16777216, 123456789, 2147483647, -2147483647 - 1};
  // Adds 429 values spread from 331 up to 992007, none of which needs seven digits.
  for (std::int32_t k = 1; k < 3000; k += 7) values.push_back(k * 331);
  // The lowest value has no negation in 32 bits; it stands in the list itself.
  for (std::size_t n = values.size(), k = 0; k < n; ++k) {
    // The loop appends to the list it walks, so n, the size before it started, bounds it; tested
    // against the growing size it would go on negating its own additions.
    if (values[k] != -2147483647 - 1) values.push_back(-values[k]);
  }
  for (std::int32_t v : values) {
    const ExactDecimal exact = ExpandExactly(v);
    // The sign place is put in front by hand because ExpandedDigits leaves the sign out.
    EXPECT_EQ(NumberText(v), std::string(v < 0 ? "-" : " ") + ExpandedDigits(exact)) << v;
    // A float cannot hold some of the larger values exactly, so the real is expanded anew below
    // and not compared with the digits of v.
    const float real = static_cast<float>(v);
    // From 1e7 on, the significant form rounds to seven digits and uses an exponent, so it no
    // longer equals the plain digits.
    if (std::fabs(real) < 1e7f) {
      EXPECT_EQ(SignificantForm(real), ExpandedDigits(ExpandExactly(real))) << v;
    }
  }
  // The first value past the short way, with its own notation.
  EXPECT_EQ(SignificantForm(1e7f), "1E+07");
  // Negative zero counts as whole and takes the short way, where conversion to an integer loses
  // its sign.
  EXPECT_EQ(SignificantForm(-0.0f), "0");
  // The sign bit is set here, so the print form has to test for zero separately to keep the blank
  // in the sign place.
  EXPECT_EQ(NumberPrintText(-0.0f), " 0 ");
}

}  // namespace
}  // namespace text
