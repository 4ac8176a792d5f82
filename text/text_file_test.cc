/*
 * Checks the reading of a whole text file held in memory: how it splits into lines, how items are
 * cut at commas and line ends, and which errors come when data runs out or a number does not fit.
 * Tables of labelled byte strings are run through one parameterised test body each, while single
 * tests cover mixed reads and the reported names. One helper builds the files with fixed names, so
 * the error tests can compare the location in the report. Reads move one shared position forward,
 * so the order of calls within a test matters.
 */
#include "text/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/run_time_error.h"

namespace text {
namespace {

// The two names are fixed because the error tests compare them with the location in the thrown
// failure; a change here must be made there too.
InputTextFile MakeFile(std::string bytes) {
  return InputTextFile(std::move(bytes), "d:KARTEAB", "/data/KARTEAB");
}

// AtEnd must be asked before each ReadLine, which throws once no data is left. A final line end
// adds no empty line: after "cd\r\n" the position already equals the size.
std::vector<std::string> AllLines(InputTextFile& file) {
  std::vector<std::string> lines;
  while (!file.AtEnd()) lines.push_back(file.ReadLine());
  return lines;
}

// ---------------------------------------------------------------- lines

struct LinesCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> lines;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. Printing the label keeps raw control and high bytes out of the test output.
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.label; }

class ReadLineTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReadLineTest, SplitsAtEveryKindOfLineEnd) {
  InputTextFile file = MakeFile(GetParam().bytes);
  EXPECT_EQ(AllLines(file), GetParam().lines);
  EXPECT_TRUE(file.AtEnd());
}

// A string is split after \x1A where a hex digit follows, since the escape would otherwise swallow
// it: "\x1Aef" would be one escape. The case with a zero byte gives its length, 13, because a
// plain literal would stop at that byte. In "a\r\r\nb" the first CR ends "a", then CR LF ends an
// empty line.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadLineTest,
    ::testing::Values(
        LinesCase{"CrLf", "ab\r\ncd\r\n", {"ab", "cd"}},
        LinesCase{"LoneLf", "ab\ncd\n", {"ab", "cd"}},
        LinesCase{"LoneCr", "ab\rcd\r", {"ab", "cd"}},
        LinesCase{"LastLineWithoutEnd", "ab\r\ncd", {"ab", "cd"}},
        LinesCase{"MixedEnds", "a\r\nb\nc\rd\r\ne", {"a", "b", "c", "d", "e"}},
        // LF then CR is two line ends, not one.
        LinesCase{"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
        LinesCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        LinesCase{"EmptyLines", "\r\n\r\nx\r\n", {"", "", "x"}},
        LinesCase{"CommasAndQuotesKept", "1,\"2\", 3 \r\n", {"1,\"2\", 3 "}},
        LinesCase{"BlanksKept", "   \r\n  7  \r\n", {"   ", "  7  "}},
        LinesCase{"TabsKept", "\ta\t\r\n", {"\ta\t"}},
        LinesCase{"CtrlZInMiddle", "ab\r\ncd\x1A" "ef\r\ngh\r\n", {"ab", "cd"}},
        LinesCase{"CtrlZAtLineStart", "ab\r\n\x1A\r\n", {"ab"}},
        LinesCase{"CtrlZFirst", "\x1A" "ab\r\n", {}},
        LinesCase{"EmptyFile", "", {}},
        LinesCase{"OnlyLineEnd", "\r\n", {""}},
        LinesCase{"HighBytesUnchanged", "\x81\xE1\r\n", {"\x81\xE1"}},
        // Long lines are searched eight bytes at a time: line ends at every
        // place of a word, behind other control bytes and high bytes.
        LinesCase{"EndsAtEveryPlaceOfAWord",
                  "0123456\r\n01234567\n012345678\r9\r\n0\n01\n012\n0123\n01234\n012345\n",
                  {"0123456", "01234567", "012345678", "9", "0", "01", "012", "0123", "01234", "012345"}},
        LinesCase{"ControlBytesBelowCrAreNoEnds",
                  std::string("\t\x0B\x0C\x01\x00" "abc" "\x0D\x0E\x0D\x0A\x1F", 13),
                  {std::string("\t\x0B\x0C\x01\x00" "abc", 8), "\x0E", "\x1F"}},
        LinesCase{"HighBytesBesideEnds", "\xFF\xF3\x8D\x8A\xFE\xFF\xFF\xFF\x8D\n\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\r",
                  {"\xFF\xF3\x8D\x8A\xFE\xFF\xFF\xFF\x8D", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"}}));

// The six bytes "only\r\n" are used up by one read, line end included, so AtEnd turns true at once
// and the next read has nothing to return.
TEST(ReadLineTest, PastLastLineIsError62WithFile) {
  InputTextFile file = MakeFile("only\r\n");
  EXPECT_FALSE(file.AtEnd());
  EXPECT_EQ(file.ReadLine(), "only");
  EXPECT_TRUE(file.AtEnd());
  try {
    file.ReadLine();
    // FAIL records the failure and returns from the test, so the handler below is reached only by
    // a thrown RunTimeFailure.
    FAIL() << "no error past the last line";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, kErrInputPastEnd);
    EXPECT_EQ(failure.where.action, FileAction::kReading);
    EXPECT_EQ(failure.where.name, "d:KARTEAB");
    EXPECT_EQ(failure.where.host_path, "/data/KARTEAB");
  }
}

// The escape stops before "y", which is no hex digit. The constructor cuts the data to "x", and
// that line is still given although it has no line end.
TEST(ReadLineTest, DataAfterCtrlZIsNeverRead) {
  InputTextFile file = MakeFile("x\x1Ay\r\n");
  EXPECT_EQ(file.ReadLine(), "x");
  EXPECT_TRUE(file.AtEnd());
  EXPECT_THROW(file.ReadLine(), RunTimeFailure);
}

TEST(ReadLineTest, EmptyFileIsAtEndAndReadingFails) {
  InputTextFile file = MakeFile("");
  EXPECT_TRUE(file.AtEnd());
  try {
    file.ReadLine();
    FAIL();
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, kErrInputPastEnd);
  }
}

TEST(ReadLineTest, NamesAreKept) {
  InputTextFile file = MakeFile("");
  EXPECT_EQ(file.name(), "d:KARTEAB");
  EXPECT_EQ(file.host_path(), "/data/KARTEAB");
}

// ---------------------------------------------------------------- items

// One item read: T for a text item, N for a number item.
struct Item {
  char kind;
  // Compared only when kind is 'T'; N leaves it empty.
  std::string text;
  std::int32_t number = 0;
};

Item T(std::string text) { return Item{'T', std::move(text), 0}; }
Item N(std::int32_t number) { return Item{'N', "", number}; }

struct ItemsCase {
  const char* label;
  std::string bytes;
  std::vector<Item> items;
  // Whether the reads use up the data; false where a further record or line is meant to stay
  // unread.
  bool at_end_after;
};
void PrintTo(const ItemsCase& c, std::ostream* os) { *os << c.label; }

class ReadItemTest : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(ReadItemTest, ReadsItemsInOrder) {
  InputTextFile file = MakeFile(GetParam().bytes);
  const auto& items = GetParam().items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Adds the item's place, counted from 1, to a failure message, as one wrong read can shift all
    // the reads after it.
    SCOPED_TRACE("item " + std::to_string(i + 1));
    // The kind must pick the reader, because the two treat the same bytes differently: on an empty
    // line a text item is empty, while a number item goes on to the next line.
    if (items[i].kind == 'T') {
      EXPECT_EQ(file.ReadTextItem(), items[i].text);
    } else {
      EXPECT_EQ(file.ReadNumberItem(), items[i].number);
    }
  }
  EXPECT_EQ(file.AtEnd(), GetParam().at_end_after);
}

// The fourth item is read as text although it is a digit, so its expected value is "9" and not 9.
// The cases sharing this record differ in separators and blanks, which must not change the result.
const std::vector<Item> kRecordAB = {T("AB"), N(12), N(2), T("9"), N(8), T("Alter")};

// In "12 34" the first number stops at the blank; the separator step then skips that blank, finds
// neither a comma nor a line end and consumes nothing more, so 34 comes next. In "1.5,2" the
// number text is "1.5", of which the leading digit counts. In "a,   " the three blanks are still
// data, so the second text is empty rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadItemTest,
    ::testing::Values(
        ItemsCase{"RecordOnOneLine", "AB,12,2,9,8,Alter\r\n", kRecordAB, true},
        ItemsCase{"RecordOverLines", "AB,12\r\n2,9\r\n8\r\nAlter\r\n", kRecordAB, true},
        ItemsCase{"RecordOneItemPerLine", "AB\r\n12\r\n2\r\n9\r\n8\r\nAlter\r\n", kRecordAB,
                  true},
        ItemsCase{"RecordWithLoneLf", "AB,12,2\n9,8,Alter\n", kRecordAB, true},
        ItemsCase{"RecordWithLoneCr", "AB,12,2\r9,8,Alter\r", kRecordAB, true},
        ItemsCase{"RecordWithoutFinalLineEnd", "AB,12,2,9,8,Alter", kRecordAB, true},
        ItemsCase{"BlanksAroundItems", "  AB  , 12 ,  2,9 ,8, Alter  \r\n", kRecordAB, true},
        ItemsCase{"TwoRecords", "AB,12,2,9,8,Alter\r\nCD,14,1,0,5,Geschlecht\r\n",
                  {T("AB"), N(12), N(2), T("9"), N(8), T("Alter"), T("CD"), N(14), N(1),
                   T("0"), N(5), T("Geschlecht")},
                  true},
        ItemsCase{"ExtraRecordsLeftUnread", "AB,12,2,9,8,Alter\r\nCD,14,1,0,5,G\r\n", kRecordAB,
                  false},
        ItemsCase{"QuotedTextWithComma", "\"A,B\",3\r\n", {T("A,B"), N(3)}, true},
        ItemsCase{"QuotedTextKeepsBlanks", "\"  x  \",3\r\n", {T("  x  "), N(3)}, true},
        ItemsCase{"AfterClosingQuoteDropped", "\"ab\"cd,5\r\n", {T("ab"), N(5)}, true},
        ItemsCase{"AfterClosingQuoteDroppedToLineEnd", "\"ab\" junk\r\n7\r\n", {T("ab"), N(7)},
                  true},
        ItemsCase{"OpenQuoteEndsAtLineEnd", "\"ab,c\r\n4\r\n", {T("ab,c"), N(4)}, true},
        ItemsCase{"EmptyQuoted", "\"\",2\r\n", {T(""), N(2)}, true},
        ItemsCase{"UnquotedLosesTrailingBlanks", "Alter   \r\n", {T("Alter")}, true},
        ItemsCase{"UnquotedKeepsInnerBlanks", "a b  c ,x\r\n", {T("a b  c"), T("x")}, true},
        ItemsCase{"UnquotedKeepsQuoteInside", "a\"b,c\r\n", {T("a\"b"), T("c")}, true},
        ItemsCase{"UnquotedKeepsTabs", "\tab\t,c\r\n", {T("\tab\t"), T("c")}, true},
        // A text item does not look past a line end: an empty line is an
        // empty text.
        ItemsCase{"EmptyLineIsEmptyText", "AB,12,2,9,8\r\n\r\nCD\r\n",
                  {T("AB"), N(12), N(2), T("9"), N(8), T(""), T("CD")}, true},
        ItemsCase{"BlankLineIsEmptyText", "   \r\nx\r\n", {T(""), T("x")}, true},
        ItemsCase{"EmptyTextBetweenCommas", "a,,b\r\n", {T("a"), T(""), T("b")}, true},
        ItemsCase{"TrailingBlanksAtEndOfData", "a,   ", {T("a"), T("")}, true},
        // A number item does look past line ends, blanks and tabs.
        ItemsCase{"NumberSkipsEmptyLines", "\r\n\r\n  \t 5\r\n", {N(5)}, true},
        ItemsCase{"NumberSkipsBlankLines", "   \r\n\t\r\n42,x\r\n", {N(42), T("x")}, true},
        ItemsCase{"NumberEndsAtBlank", "12 34\r\n", {N(12), N(34)}, true},
        ItemsCase{"NumberWithLettersReadsLeadingDigits", "12abc,3\r\n", {N(12), N(3)}, true},
        ItemsCase{"NumberDecimalIsCut", "1.5,2\r\n", {N(1), N(2)}, true},
        ItemsCase{"NumberNoDigitsIsZero", "abc,2\r\n", {N(0), N(2)}, true},
        ItemsCase{"NumberSigns", "-7,+3,-,+\r\n", {N(-7), N(3), N(0), N(0)}, true},
        ItemsCase{"NumberLimits", "2147483647,-2147483648\r\n",
                  {N(2147483647), N(-2147483648)}, true},
        ItemsCase{"NumberLeadingZeros", "007\r\n", {N(7)}, true},
        // Only one separator is consumed: two commas leave an empty item.
        ItemsCase{"NumberThenTwoCommas", "5,,x\r\n", {N(5), T(""), T("x")}, true},
        // A comma consumes nothing else, so the line end still stands and
        // the next text item is empty.
        ItemsCase{"CommaBeforeLineEnd", "5,\r\nx\r\n", {N(5), T(""), T("x")}, true},
        ItemsCase{"QuotedNumberTextReadsZero", "\"12\"\r\n", {N(0)}, true},
        ItemsCase{"CtrlZEndsItems", "a,1\x1A,2\r\n", {T("a"), N(1)}, true},
        ItemsCase{"ItemsThenLines", "x,1\r\nrest of line\r\n", {T("x"), N(1)}, false}));

// Reading the number also consumes the CR LF behind it, so ReadLine starts at "rest" and does not
// return an empty line. The comma is plain text to ReadLine.
TEST(ReadItemTest, LineAfterItemsStartsAfterConsumedLineEnd) {
  InputTextFile file = MakeFile("x,1\r\nrest, of line\r\n");
  EXPECT_EQ(file.ReadTextItem(), "x");
  EXPECT_EQ(file.ReadNumberItem(), 1);
  EXPECT_EQ(file.ReadLine(), "rest, of line");
  EXPECT_TRUE(file.AtEnd());
}

TEST(ReadItemTest, TabDoesNotEndANumberText) {
  // The number text runs on over the tab to the comma; only its leading
  // digits count.
  InputTextFile file = MakeFile("12\t5,x\r\n");
  EXPECT_EQ(file.ReadNumberItem(), 12);
  EXPECT_EQ(file.ReadTextItem(), "x");
  EXPECT_TRUE(file.AtEnd());
}

struct PastEndCase {
  const char* label;
  std::string bytes;
  int items_before;  // text items read before the failing one
  // 'T' reads a text item last; any other value reads a number item.
  char failing_kind;
};
void PrintTo(const PastEndCase& c, std::ostream* os) { *os << c.label; }

class ItemPastEndTest : public ::testing::TestWithParam<PastEndCase> {};

TEST_P(ItemPastEndTest, IsError62) {
  InputTextFile file = MakeFile(GetParam().bytes);
  // These reads stand outside the try block, so an error that comes too early fails the test
  // instead of passing for the expected one. Reading them as text works for digits as well.
  for (int i = 0; i < GetParam().items_before; ++i) file.ReadTextItem();
  try {
    if (GetParam().failing_kind == 'T') {
      file.ReadTextItem();
    } else {
      file.ReadNumberItem();
    }
    FAIL() << "no error";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, kErrInputPastEnd);
    EXPECT_EQ(failure.where.action, FileAction::kReading);
    EXPECT_EQ(failure.where.name, "d:KARTEAB");
  }
}

// A number item can fail at two points: at once when no data is left, or after skipping blanks and
// line ends. "a\r\n\r\n \r\n" takes the second way, since five bytes remain after "a" and its line
// end.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemPastEndTest,
    ::testing::Values(PastEndCase{"TextOnEmptyFile", "", 0, 'T'},
                      PastEndCase{"NumberOnEmptyFile", "", 0, 'N'},
                      PastEndCase{"TextAfterLastLine", "a,b\r\n", 2, 'T'},
                      PastEndCase{"NumberAfterLastLine", "a,b\r\n", 2, 'N'},
                      PastEndCase{"TextAfterLastItemWithoutLineEnd", "a,b", 2, 'T'},
                      PastEndCase{"TextAfterCtrlZ", "a\r\n\x1A" "b\r\n", 1, 'T'},
                      // Only separators left: the number would begin past
                      // the end.
                      PastEndCase{"NumberOverTrailingEmptyLines", "a\r\n\r\n \r\n", 1, 'N'},
                      // A record cut short: six items, only five present.
                      PastEndCase{"RecordCutShort", "AB,12,2,9,8\r\n", 5, 'T'}));

// The comma is consumed together with "a", which puts the position at the size, 2. An empty last
// item therefore needs something behind the comma, such as a blank or a line end.
TEST(ReadItemTest, CommaAtEndOfDataLeavesNothingForTheNextItem) {
  InputTextFile file = MakeFile("a,");
  EXPECT_EQ(file.ReadTextItem(), "a");
  EXPECT_TRUE(file.AtEnd());
  EXPECT_THROW(file.ReadTextItem(), RunTimeFailure);
}

struct OverflowCase {
  const char* label;
  std::string bytes;
};
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.label; }

class NumberItemOverflowTest : public ::testing::TestWithParam<OverflowCase> {};

// ReadNumberItem catches the conversion's failure and raises it again with the file's names. The
// test holds both halves: the number stays the overflow error, and the location is that of the
// file.
TEST_P(NumberItemOverflowTest, IsError6NamingTheFile) {
  InputTextFile file = MakeFile(GetParam().bytes);
  try {
    file.ReadNumberItem();
    FAIL() << "no overflow";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, kErrOverflow);
    EXPECT_EQ(failure.where.action, FileAction::kReading);
    EXPECT_EQ(failure.where.name, "d:KARTEAB");
    EXPECT_EQ(failure.where.host_path, "/data/KARTEAB");
  }
}

// The first two values lie one outside the 32-bit range of -2147483648 to 2147483647. The 23-digit
// value does not fit 64 bits either, so a wider intermediate type alone would not catch it.
// Letters after the digits do not turn an overflow into a valid number.
INSTANTIATE_TEST_SUITE_P(Table, NumberItemOverflowTest,
                         ::testing::Values(OverflowCase{"JustAboveMax", "2147483648\r\n"},
                                           OverflowCase{"JustBelowMin", "-2147483649\r\n"},
                                           OverflowCase{"Huge", "99999999999999999999999,1\r\n"},
                                           OverflowCase{"HugeWithLetters", "99999999999x\r\n"}));

}  // namespace
}  // namespace text
