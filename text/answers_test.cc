/*
 * Checks the reading of typed numbers and texts at three levels. Tables run the number reader and
 * the answer splitter directly, with no console involved, and pin their results and failure kinds.
 * The question loops then run on a real Console over a fake platform that holds a queue of typed
 * answers. Those tests compare the value returned and the exact bytes that reach the console, and
 * the table-driven ones also check that the queue was used up. A change in prompt, echo, line
 * breaks or the order of checks therefore shows up here.
 */
#include "text/answers.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "text/console.h"
#include "testing/fake_platform.h"
#include "text/platform.h"
#include "text/run_time_error.h"

namespace text {
namespace {

// ---------------------------------------------------------------- WholeNumberValue

struct WholeCase {
  const char* label;
  std::string text;
  std::int32_t value;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// case type. Without it a failing case would be shown as the raw bytes of the struct instead of
// its label.
void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.label; }

class WholeNumberValueTest : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeNumberValueTest, ReadsTheLeadingWholeNumber) {
  EXPECT_EQ(WholeNumberValue(GetParam().text), GetParam().value);
}

// A sign is consumed before digits are looked for, so "- 5" and "+-5" stop right after the first
// sign with no digits and give 0. "HighByte" is written as two literals because a hex escape takes
// in every hex digit that follows it, and "\x815" would be a single escape.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeNumberValueTest,
    ::testing::Values(WholeCase{"Plain", "12", 12}, WholeCase{"LeadingBlank", " 12", 12},
                      WholeCase{"TrailingBlank", "12 ", 12}, WholeCase{"LetterAfter", "7b", 7},
                      WholeCase{"DecimalCut", "1.5", 1}, WholeCase{"Blanks", "   ", 0},
                      WholeCase{"Empty", "", 0}, WholeCase{"Letters", "abc", 0},
                      WholeCase{"LonePlus", "+", 0}, WholeCase{"LoneMinus", "-", 0},
                      WholeCase{"Plus", "+7", 7}, WholeCase{"Minus", "-12", -12},
                      WholeCase{"SignThenBlank", "- 5", 0}, WholeCase{"DoubleSign", "+-5", 0},
                      WholeCase{"LeadingTabAndLf", "\t\n 9", 9},
                      // A carriage return is not skipped.
                      WholeCase{"LeadingCr", "\r9", 0}, WholeCase{"LeadingZeros", "0042", 42},
                      WholeCase{"MinusZero", "-0", 0}, WholeCase{"Max", "2147483647", 2147483647},
                      WholeCase{"Min", "-2147483648", -2147483648},
                      WholeCase{"MaxThenLetters", "2147483647abc", 2147483647},
                      WholeCase{"ManyLeadingZeros", "000000000000000000001", 1},
                      WholeCase{"HighByte", "\x81" "5", 0}));

class WholeNumberOverflowTest : public ::testing::TestWithParam<std::string> {};

// Only RunTimeFailure is caught, so another kind of exception also fails the test. FAIL is reached
// just when the call returns normally.
TEST_P(WholeNumberOverflowTest, IsError6) {
  try {
    WholeNumberValue(GetParam());
    FAIL() << "no overflow for " << GetParam();
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, kErrOverflow);
  }
}

// Several values would look valid if the arithmetic wrapped: 4294967296 is 2^32 and becomes 0 in
// 32 bits, and 18446744073709551617 is 2^64 + 1 and becomes 1 in 64 bits. The scan stops adding
// digits once the magnitude exceeds 2147483648, so the 32-digit run cannot wrap either.
INSTANTIATE_TEST_SUITE_P(Table, WholeNumberOverflowTest,
                         ::testing::Values("2147483648", "-2147483649", "+2147483648",
                                           "99999999999", "4294967296", "18446744073709551617",
                                           "99999999999999999999999999999999", " 3000000000 x"));

// ---------------------------------------------------------------- ParseAnswer

constexpr ItemKind kT = ItemKind::kText;
constexpr ItemKind kI = ItemKind::kInteger;
// A real item goes through the same whole-number scan as an integer item and is then converted to
// float. It differs in range, 32 bits instead of 16, and not in accepting decimals.
constexpr ItemKind kR = ItemKind::kReal;

struct ParseCase {
  const char* label;
  std::string line;
  std::vector<ItemKind> kinds;
  AnswerParse result;
  // Expected values when the result is kOk: texts for text items, numbers
  // (as written) for number items.
  std::vector<std::string> texts = {};
  // Texts and numbers are counted separately, so in a row with kinds {kT, kI} the number is
  // numbers[0] although it is the second item. A row with numbers only needs an empty {} in the
  // place of the texts.
  std::vector<std::int32_t> numbers = {};
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }

class ParseAnswerTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAnswerTest, FollowsTheKeyboardRules) {
  const ParseCase& c = GetParam();
  std::vector<AnswerValue> values;
  // This has to be an ASSERT: the checks below index into values, which ParseAnswer fills only
  // when it returns kOk.
  ASSERT_EQ(ParseAnswer(c.line, c.kinds, &values), c.result);
  if (c.result != AnswerParse::kOk) return;
  ASSERT_EQ(values.size(), c.kinds.size());
  std::size_t t = 0, n = 0;
  for (std::size_t i = 0; i < c.kinds.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i + 1));
    if (c.kinds[i] == kT) {
      // Stops a row that lists fewer expected texts than text items before the next line reads
      // past the end of the list.
      ASSERT_LT(t, c.texts.size());
      EXPECT_EQ(values[i].text, c.texts[t++]);
    } else {
      ASSERT_LT(n, c.numbers.size());
      std::int32_t expected = c.numbers[n++];
      if (c.kinds[i] == kI) {
        EXPECT_EQ(values[i].integer, expected);
      } else {
        // The expected number is rounded to float just as ParseAnswer rounds it, so exact equality
        // holds even for 2147483647, which becomes 2147483648.0f on both sides.
        EXPECT_EQ(values[i].real, static_cast<float>(expected));
      }
    }
  }
}

// What decides between kOk and kRedo is what remains after the scan. "-  " leaves only blanks and
// is 0, while "- 5" leaves the 5 and "abc" leaves everything, so both are asked again. After a
// number only blanks are skipped, which is why a tab is accepted before 12 but not after it. 32768
// passes the 32-bit scan and then fails the 16-bit check for kI.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseAnswerTest,
    ::testing::Values(
        ParseCase{"Whole", "12", {kR}, AnswerParse::kOk, {}, {12}},
        ParseCase{"Decimal", "12.5", {kR}, AnswerParse::kRedo},
        ParseCase{"Empty", "", {kR}, AnswerParse::kOk, {}, {0}},
        ParseCase{"OnlyBlanks", "   ", {kR}, AnswerParse::kOk, {}, {0}},
        ParseCase{"Plus", "+7", {kR}, AnswerParse::kOk, {}, {7}},
        ParseCase{"Minus", "-7", {kR}, AnswerParse::kOk, {}, {-7}},
        ParseCase{"SignBlankDigits", "- 5", {kR}, AnswerParse::kRedo},
        ParseCase{"PlusBlankDigits", "+ 5", {kR}, AnswerParse::kRedo},
        ParseCase{"LonePlus", "+", {kR}, AnswerParse::kOk, {}, {0}},
        ParseCase{"LoneMinus", "-", {kR}, AnswerParse::kOk, {}, {0}},
        ParseCase{"LoneSignThenBlanks", "-  ", {kR}, AnswerParse::kOk, {}, {0}},
        ParseCase{"DoubleSign", "--5", {kR}, AnswerParse::kRedo},
        ParseCase{"BlanksAround", "  12  ", {kR}, AnswerParse::kOk, {}, {12}},
        ParseCase{"LeadingTab", "\t12", {kR}, AnswerParse::kOk, {}, {12}},
        ParseCase{"TabAfter", "12\t", {kR}, AnswerParse::kRedo},
        ParseCase{"TabAfterBlank", "12 \t", {kR}, AnswerParse::kRedo},
        ParseCase{"CrAfter", "12\r", {kR}, AnswerParse::kRedo},
        ParseCase{"LettersAfter", "12abc", {kR}, AnswerParse::kRedo},
        ParseCase{"Letters", "abc", {kR}, AnswerParse::kRedo},
        ParseCase{"BlankBetweenDigits", "1 2", {kR}, AnswerParse::kRedo},
        ParseCase{"CommaAfterSingle", "12,", {kR}, AnswerParse::kRedo},
        ParseCase{"TwoNumbersForOne", "12,13", {kR}, AnswerParse::kRedo},
        ParseCase{"Exponent", "1E3", {kR}, AnswerParse::kRedo},
        ParseCase{"Overflow", "99999999999", {kR}, AnswerParse::kOverflow},
        ParseCase{"JustAboveMax", "2147483648", {kR}, AnswerParse::kOverflow},
        ParseCase{"Max", "2147483647", {kR}, AnswerParse::kOk, {}, {2147483647}},
        ParseCase{"Min", "-2147483648", {kR}, AnswerParse::kOk, {}, {-2147483648}},
        ParseCase{"JustBelowMin", "-2147483649", {kR}, AnswerParse::kOverflow},
        // The overflow is found before what follows the number is looked at.
        ParseCase{"OverflowThenDecimal", "99999999999.5", {kR}, AnswerParse::kOverflow},
        ParseCase{"OverflowThenTab", "99999999999\t", {kR}, AnswerParse::kOverflow},
        ParseCase{"IntegerMax", "32767", {kI}, AnswerParse::kOk, {}, {32767}},
        ParseCase{"IntegerMin", "-32768", {kI}, AnswerParse::kOk, {}, {-32768}},
        ParseCase{"IntegerAbove", "32768", {kI}, AnswerParse::kOverflow},
        ParseCase{"IntegerBelow", "-32769", {kI}, AnswerParse::kOverflow},
        ParseCase{"IntegerDecimal", "3.5", {kI}, AnswerParse::kRedo},
        ParseCase{"RealKeepsLargeWhole", "100000", {kR}, AnswerParse::kOk, {}, {100000}}));

// Leading tabs are skipped with the blanks, but only blanks are trimmed at the end, so "liste\t"
// keeps its tab. A quoted item ends just after its closing quote, and the b left over in "\"a\"b"
// makes the answer invalid. With no closing quote the rest of the line is taken untrimmed.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseAnswerTest,
    ::testing::Values(
        ParseCase{"Plain", "d:\\LISTE.TXT", {kT}, AnswerParse::kOk, {"d:\\LISTE.TXT"}},
        ParseCase{"Empty", "", {kT}, AnswerParse::kOk, {""}},
        ParseCase{"LeadingBlanksTabsDropped", " \t liste", {kT}, AnswerParse::kOk, {"liste"}},
        ParseCase{"TrailingBlanksDropped", "liste   ", {kT}, AnswerParse::kOk, {"liste"}},
        ParseCase{"TrailingTabKept", "liste\t", {kT}, AnswerParse::kOk, {"liste\t"}},
        ParseCase{"InnerBlanksKept", "a b  c", {kT}, AnswerParse::kOk, {"a b  c"}},
        ParseCase{"CommaInUnquoted", "a,b", {kT}, AnswerParse::kRedo},
        ParseCase{"Quoted", "\"a,b\"", {kT}, AnswerParse::kOk, {"a,b"}},
        ParseCase{"QuotedKeepsBlanks", " \"  a  \"  ", {kT}, AnswerParse::kOk, {"  a  "}},
        ParseCase{"QuotedUnclosed", "\"a,b ", {kT}, AnswerParse::kOk, {"a,b "}},
        ParseCase{"QuotedThenText", "\"a\"b", {kT}, AnswerParse::kRedo},
        ParseCase{"QuoteInsideUnquoted", "a\"b", {kT}, AnswerParse::kOk, {"a\"b"}},
        ParseCase{"EmptyQuoted", "\"\"", {kT}, AnswerParse::kOk, {""}},
        ParseCase{"DigitsAsText", "12.5", {kT}, AnswerParse::kOk, {"12.5"}},
        ParseCase{"HighBytesUnchanged", "\x81\x94", {kT}, AnswerParse::kOk, {"\x81\x94"}}));

// For "," the text item stops at the comma and is empty, and the number scan then starts at the
// end of the line and gives 0. A wholly empty line gives the same values by a different path, the
// early return before any item is scanned.
INSTANTIATE_TEST_SUITE_P(
    SeveralItems, ParseAnswerTest,
    ::testing::Values(
        ParseCase{"TwoNumbers", "3, 4", {kI, kR}, AnswerParse::kOk, {}, {3, 4}},
        ParseCase{"BlanksBeforeComma", "3  ,4", {kI, kR}, AnswerParse::kOk, {}, {3, 4}},
        ParseCase{"TabBeforeComma", "3\t,4", {kI, kR}, AnswerParse::kRedo},
        ParseCase{"TooFew", "3", {kI, kR}, AnswerParse::kRedo},
        ParseCase{"TooMany", "3,4,5", {kI, kR}, AnswerParse::kRedo},
        ParseCase{"EmptyAnswer", "", {kT, kI}, AnswerParse::kOk, {""}, {0}},
        ParseCase{"EmptyItems", ",", {kT, kI}, AnswerParse::kOk, {""}, {0}},
        ParseCase{"TextThenNumber", "AB , 12", {kT, kI}, AnswerParse::kOk, {"AB"}, {12}},
        ParseCase{"QuotedThenNumber", "\"A,B\" ,7", {kT, kI}, AnswerParse::kOk, {"A,B"}, {7}},
        ParseCase{"QuotedThenJunk", "\"A\"x,7", {kT, kI}, AnswerParse::kRedo},
        ParseCase{"SecondOverflows", "1,99999999999", {kR, kR}, AnswerParse::kOverflow},
        ParseCase{"FirstDecimal", "1.5,2", {kR, kR}, AnswerParse::kRedo}));

// Items are parsed into a local vector that is moved to the caller only on success. Here 12 has
// already been stored in that vector when the ".5" causes kRedo, yet the caller's 99 must survive.
TEST(ParseAnswerTest, ValuesUntouchedWhenRedo) {
  std::vector<AnswerValue> values(1);
  values[0].integer = 99;
  EXPECT_EQ(ParseAnswer("12.5", {kI}, &values), AnswerParse::kRedo);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].integer, 99);
}

// ---------------------------------------------------------------- AskInput

class ScriptedPlatform : public testing_support::FakePlatform {
 public:
  // The queue is an inherited member, so it is assigned in the body; a constructor's initializer
  // list cannot name it.
  explicit ScriptedPlatform(std::deque<std::string> script) { answers = std::move(script); }
  // Zero after a dialogue shows that the question did not stop before the last scripted answer.
  std::size_t answers_left() const { return answers.size(); }
};

// One question asked for a real number: the answers typed in turn, what
// stands on the console line before the prompt, the value taken and the
// console's bytes. `accept` limits the values to 0..32767 (the variable
// count's check) when set.
struct RealDialogue {
  const char* label;
  std::deque<std::string> answers;
  std::string prompt;
  int before = 0;  // characters already on the line
  bool accept = false;
  float value = 0.0f;
  // Leaves out the filler characters counted by `before`; the test puts them in front itself.
  std::string console;
};
void PrintTo(const RealDialogue& c, std::ostream* os) { *os << c.label; }

class AskRealTest : public ::testing::TestWithParam<RealDialogue> {};

TEST_P(AskRealTest, TakesTheFirstFittingAnswer) {
  const RealDialogue& c = GetParam();
  // Declared ahead of the console, which is given its address, so that the platform is destroyed
  // last.
  ScriptedPlatform platform(c.answers);
  Console console(&platform);
  // Puts filler on the current line without ending it, so the prompt meets a partly used line.
  console.writer().WriteLiteral(std::string(static_cast<std::size_t>(c.before), 'x'));
  // 40000 fits 32 bits and parses as kOk, so it is this check that refuses it, and "Redo from
  // start" appears without "Overflow".
  const float n = c.accept ? AskReal(console, c.prompt, [](float v) { return v >= 0.0f && v <= 32767.0f; })
                           : AskReal(console, c.prompt);
  console.Flush();
  EXPECT_EQ(n, c.value);
  EXPECT_EQ(platform.console, std::string(static_cast<std::size_t>(c.before), 'x') + c.console);
  EXPECT_EQ(platform.answers_left(), 0u);
}

// "Frage? " is 7 characters long. After 73 characters it ends at 80 and stays on the line; after
// 74 it would end at 81, so a line break comes first. The echoed answer follows the prompt without
// a break in both cases.
INSTANTIATE_TEST_SUITE_P(
    Table, AskRealTest,
    ::testing::Values(
        RealDialogue{"not whole, then a sign apart from its number", {"12.5", "- 5", "12"},
                     "Stichprobenumfang", 0, false, 12.0f,
                     "Stichprobenumfang? 12.5\r\n"
                     "Redo from start\r\n"
                     "Stichprobenumfang? - 5\r\n"
                     "Redo from start\r\n"
                     "Stichprobenumfang? 12\r\n"},
        RealDialogue{"overflow is said, then asked again", {"99999999999", "7"}, "Anzahl", 0, false,
                     7.0f, "Anzahl? 99999999999\r\nOverflow\r\nRedo from start\r\nAnzahl? 7\r\n"},
        RealDialogue{"refused by the check: asked again, no overflow", {"40000", "-1", "3"},
                     "Zahl der Variablen", 0, true, 3.0f,
                     "Zahl der Variablen? 40000\r\n"
                     "Redo from start\r\n"
                     "Zahl der Variablen? -1\r\n"
                     "Redo from start\r\n"
                     "Zahl der Variablen? 3\r\n"},
        RealDialogue{"an empty answer is 0", {""}, "Erste Variable", 0, false, 0.0f,
                     "Erste Variable? \r\n"},
        // The prompt and its "? " are one item: one that does not fit in
        // what is left of an open line starts a new one.
        RealDialogue{"prompt that fits the open line", {"1"}, "Frage", 73, false, 1.0f, "Frage? 1\r\n"},
        RealDialogue{"prompt one past the open line", {"1"}, "Frage", 74, false, 1.0f,
                     "\r\nFrage? 1\r\n"},
        RealDialogue{"code page 437 prompt on a plain console", {"2"}, "Gr\x94\xE1" "e", 0, false,
                     2.0f, "Gr\x94\xE1" "e? 2\r\n"}));

TEST(AskInputTest, OverflowTestComesBeforeAccept) {
  ScriptedPlatform platform({"5000000000", "1"});
  Console console(&platform);
  int calls = 0;
  // The counter is captured by reference, so calls made through std::function copies still reach
  // it. 5000000000 fails in parsing, and the check runs only for kOk, which leaves one call, for
  // the 1.
  float n = AskReal(console, "N", [&calls](float) {
    ++calls;
    return true;
  });
  console.Flush();
  EXPECT_EQ(n, 1.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(platform.console, "N? 5000000000\r\nOverflow\r\nRedo from start\r\nN? 1\r\n");
}

// One question asked for a text.
struct TextDialogue {
  const char* label;
  std::deque<std::string> answers;
  std::string value;
  std::string console;
};
void PrintTo(const TextDialogue& c, std::ostream* os) { *os << c.label; }

class AskTextTest : public ::testing::TestWithParam<TextDialogue> {};

TEST_P(AskTextTest, TakesTheFirstFittingAnswer) {
  const TextDialogue& c = GetParam();
  ScriptedPlatform platform(c.answers);
  Console console(&platform);
  const std::string text = AskText(console, "Name");
  console.Flush();
  EXPECT_EQ(text, c.value);
  EXPECT_EQ(platform.console, c.console);
  EXPECT_EQ(platform.answers_left(), 0u);
}

// The echo shows the line as typed: the blank that ends the prompt plus the two typed ones make
// three before "d:". The returned text has lost the blanks at both ends.
INSTANTIATE_TEST_SUITE_P(
    Table, AskTextTest,
    ::testing::Values(
        TextDialogue{"blanks around are dropped, the echo keeps them", {"  d:\\liste.txt  "},
                     "d:\\liste.txt", "Name?   d:\\liste.txt  \r\n"},
        TextDialogue{"a comma outside quotes is asked again", {"a,b", "\"a,b\""}, "a,b",
                     "Name? a,b\r\nRedo from start\r\nName? \"a,b\"\r\n"}));

// The comma in the prompt is plain text; the list of kinds alone sets how many items are expected.
// With no check given, the first answer that parses is taken.
TEST(AskInputTest, SeveralItemsInOneAnswer) {
  ScriptedPlatform platform({"AB, 12"});
  Console console(&platform);
  auto values = AskInput(console, "Name, Spalte", {kT, kI});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].text, "AB");
  EXPECT_EQ(values[1].integer, 12);
}

// The "x" is refused and uses up the script, so the second question meets the end of input and
// leaves AskReal by an exception.
TEST(AskInputTest, EndOfInputEndsProgramWith255) {
  ScriptedPlatform platform({"x"});
  Console console(&platform);
  try {
    AskReal(console, "Zahl");
    FAIL() << "no end of program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, kExitError);
    // Pins the number itself besides the constant, so a changed kExitError would be noticed.
    EXPECT_EQ(end.exit_code, 255);
  }
  // The console lives outside the try block, so it can still be flushed here. The last prompt is
  // expected without a line end, since no answer followed it.
  console.Flush();
  EXPECT_EQ(platform.console, "Zahl? x\r\nRedo from start\r\nZahl? ");
  EXPECT_FALSE(platform.errors.empty());
}

}  // namespace
}  // namespace text
