/*
 * Checks IsUtf8 with one parameterised test, run over ordinary text and over byte sequences on
 * either side of UTF-8's limits.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace text {
namespace {

struct Utf8Case {
  const char* what;
  std::string bytes;
  bool wellFormed;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.what; }

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, TellsWellFormedTextFromOtherBytes) {
  EXPECT_EQ(IsUtf8(GetParam().bytes), GetParam().wellFormed);
}

// C1 BF would spell U+007F and E0 9F BF U+07FF, each one byte longer than needed; ED A0 80 would
// be U+D800, and E2 82 lacks its third byte.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Test,
    testing::Values(Utf8Case{"ascii and umlauts", "Zufriedenheit m\xC3\xA4\xC3\x9Fig", true},
                    Utf8Case{"four bytes at the top", "\xF4\x8F\xBF\xBF", true},
                    Utf8Case{"code page 437 umlaut", "f\x81r", false},
                    Utf8Case{"overlong two bytes", "\xC1\xBF", false},
                    Utf8Case{"overlong three bytes", "\xE0\x9F\xBF", false},
                    Utf8Case{"surrogate", "\xED\xA0\x80", false},
                    Utf8Case{"past U+10FFFF", "\xF4\x90\x80\x80", false},
                    Utf8Case{"cut at the end", "ab\xE2\x82", false}));

}  // namespace
}  // namespace text
