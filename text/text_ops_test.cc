/*
 * Table-driven tests that pin the exact results of Mid, Find and FitToWidth, above all at the
 * edges of the text. Each function has a case struct, a parameterized fixture and a table of rows;
 * a single test body runs once per row. Rejected arguments have a table of their own, shared by
 * the three functions, because the expected outcome is the same error there.
 */
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "text/run_time_error.h"

namespace text {
namespace {

// text and result are std::string rather than const char*, so that a row can hold a zero byte.
struct MidCase {
  const char* label;
  std::string text;
  int start;
  int length;
  std::string result;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// MidCase. With it a failing row is shown by its label instead of a dump of the struct's bytes.
void PrintTo(const MidCase& c, std::ostream* os) { *os << c.label; }

class MidTest : public ::testing::TestWithParam<MidCase> {};

TEST_P(MidTest, Cuts) {
  const MidCase& c = GetParam();
  EXPECT_EQ(Mid(c.text, c.start, c.length), c.result);
}

// Starts 5, 6 and 7 on a five-character text straddle its end: 5 still yields "e", while 6 and 7
// yield an empty string. BytesUnchanged passes explicit lengths to std::string, since construction
// from a bare literal would stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, MidTest,
    ::testing::Values(MidCase{"Middle", "abcde", 2, 3, "bcd"},
                      MidCase{"FromFirst", "abcde", 1, 2, "ab"},
                      MidCase{"ToEnd", "abcde", 3, kToEnd, "cde"},
                      MidCase{"WholeToEnd", "abcde", 1, kToEnd, "abcde"},
                      MidCase{"LengthPastEnd", "abcde", 4, 10, "de"},
                      MidCase{"LastChar", "abcde", 5, 1, "e"},
                      MidCase{"StartJustPastEnd", "abcde", 6, 2, ""},
                      MidCase{"StartBeyondEnd", "abcde", 7, 2, ""},
                      MidCase{"StartBeyondEndToEnd", "abcde", 7, kToEnd, ""},
                      MidCase{"ZeroLength", "abcde", 2, 0, ""},
                      MidCase{"EmptyText", "", 1, 3, ""},
                      // A twelve-character case line, code from column 12
                      // for two columns: the one character left.
                      MidCase{"CaseLineShortRest", "12345678901" "7", 12, 2, "7"},
                      MidCase{"CaseLineTooShort", "12345678901", 12, 2, ""},
                      MidCase{"CaseLineBlanks", "xx  yy", 3, 2, "  "},
                      MidCase{"BytesUnchanged", std::string("a\x81\0z", 4), 2, 2, std::string("\x81\0", 2)}));

// The table above is registered as Table/MidTest, so this plain TEST can use the name MidTest
// without mixing fixtures in one suite.
TEST(MidTest, NoLengthMeansToEnd) { EXPECT_EQ(Mid("abcde", 2), "bcde"); }

// The call is stored as a function so that it runs inside the try block of the test, not while the
// table is being built.
struct BadCall {
  const char* label;
  std::function<void()> call;
};
void PrintTo(const BadCall& c, std::ostream* os) { *os << c.label; }

class IllegalFunctionCallTest : public ::testing::TestWithParam<BadCall> {};

TEST_P(IllegalFunctionCallTest, IsError5) {
  try {
    GetParam().call();
    // Reached only when the call returns normally; FAIL records that and leaves the test.
    FAIL() << "no error";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, kErrIllegalFunctionCall);
    // The error must carry no file action, as for an error that has nothing to do with a file.
    EXPECT_EQ(failure.where.action, FileAction::kNone);
  }
}

// Start 9 with length -5 would give an empty string if the end of the text were tested before the
// arguments. That row, like the one with start 0 on an empty text, holds the order of the checks
// in place.
INSTANTIATE_TEST_SUITE_P(
    Table, IllegalFunctionCallTest,
    ::testing::Values(BadCall{"MidStartZero", [] { Mid("abcde", 0, 2); }},
                      BadCall{"MidStartZeroToEnd", [] { Mid("abcde", 0); }},
                      BadCall{"MidStartNegative", [] { Mid("abcde", -3, 1); }},
                      BadCall{"MidStartZeroEmptyText", [] { Mid("", 0, 1); }},
                      BadCall{"MidNegativeLength", [] { Mid("abcde", 1, -2); }},
                      BadCall{"MidNegativeLengthBeyondEnd", [] { Mid("abcde", 9, -5); }},
                      BadCall{"FindStartZero", [] { Find(0, "abc", "a"); }},
                      BadCall{"FindStartNegative", [] { Find(-1, "abc", "a"); }},
                      BadCall{"FitNegativeWidth", [] { FitToWidth("abc", -1); }}));

struct FindCase {
  const char* label;
  int start;
  std::string text;
  std::string pattern;
  int position;
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.label; }

class FindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTest, Position) {
  const FindCase& c = GetParam();
  EXPECT_EQ(Find(c.start, c.text, c.pattern), c.position);
}

// Positions count from the beginning of the text, not from the search start: with start 3, the "b"
// found in "abcabc" is at 5. An empty pattern matches at the start itself, so start 2 gives 2, but
// start 4 on "abc" is already past the end and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, FindTest,
    ::testing::Values(FindCase{"First", 1, "abcabc", "b", 2},
                      FindCase{"AtStart", 1, "Vname", "V", 1},
                      FindCase{"FromStartSkipsEarlier", 3, "abcabc", "b", 5},
                      FindCase{"StartOnMatch", 2, "abcabc", "b", 2},
                      FindCase{"Absent", 1, "abc", "x", 0},
                      FindCase{"AbsentAfterStart", 4, "abcab", "c", 0},
                      FindCase{"CaseSensitive", 1, "var Var", "V", 5},
                      FindCase{"LowerNotUpper", 1, "vvv", "V", 0},
                      FindCase{"MultiByte", 1, "r12, scatter", "r12, ", 1},
                      FindCase{"MultiBytePartial", 1, "r1r12", "r12", 3},
                      FindCase{"PatternLongerThanText", 1, "ab", "abc", 0},
                      FindCase{"StartBeyondEnd", 9, "abc", "a", 0},
                      FindCase{"EmptyText", 1, "", "a", 0},
                      FindCase{"EmptyPattern", 2, "abc", "", 2},
                      FindCase{"EmptyPatternBeyondEnd", 4, "abc", "", 0},
                      FindCase{"HighBytes", 1, "a\x81\xE1", "\xE1", 3}));

struct FitCase {
  const char* label;
  std::string text;
  int width;
  std::string result;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.label; }

class FitToWidthTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitToWidthTest, ExactWidth) {
  std::string fixed = FitToWidth(GetParam().text, GetParam().width);
  EXPECT_EQ(fixed, GetParam().result);
  EXPECT_EQ(fixed.size(), static_cast<std::size_t>(GetParam().width));
}

// In the 116-wide rows, 8 characters are filled with 108 blanks, and 120 characters lose their
// last 4.
INSTANTIATE_TEST_SUITE_P(
    Table, FitToWidthTest,
    ::testing::Values(FitCase{"Padded", "Vab", 6, "Vab   "},
                      FitCase{"Cut", "Vabcdefg", 4, "Vabc"},
                      FitCase{"Exact", "Vabc", 4, "Vabc"},
                      FitCase{"EmptyText", "", 3, "   "},
                      FitCase{"ZeroWidth", "abc", 0, ""},
                      FitCase{"TrailingBlanksKept", "a  ", 5, "a    "},
                      FitCase{"Record116", "V1 Alter", 116, "V1 Alter" + std::string(108, ' ')},
                      FitCase{"Record116Cut", std::string(120, 'x'), 116, std::string(116, 'x')}));

}  // namespace
}  // namespace text
