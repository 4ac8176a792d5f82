/*
 * Checks the exact byte stream that TextWriter produces, line ends and blanks included. Each table
 * row scripts a few calls on a fresh writer over a StringSink and compares everything collected
 * with one expected string. Rows with width 80 exercise the console wrap and rows with width 0 the
 * unlimited file line. A separate test covers transcoding, since the table's writers leave it off.
 */
#include "text/text_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace text {
namespace {

// The script takes the writer by reference, so its calls build on one another's column, as the
// calls for a real line do.
struct WriterCase {
  const char* what;
  int width;
  std::function<void(TextWriter&)> write;
  std::string expected;
};
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.what; }

class WriterTest : public ::testing::TestWithParam<WriterCase> {};

TEST_P(WriterTest, WritesExactBytes) {
  const WriterCase& c = GetParam();
  StringSink sink;
  // utf8_literals keeps its default of false, so the rows depend on width alone.
  TextWriter writer(&sink, c.width);
  c.write(writer);
  EXPECT_EQ(sink.bytes(), c.expected) << c.what;
}

const std::string k80(80, 'x');
const std::string k116(116, 'L');

INSTANTIATE_TEST_SUITE_P(
    Lines, WriterTest,
    ::testing::Values(
        WriterCase{"number at the end of a file line keeps its blank", 0,
                   [](TextWriter& w) {
                     w.WriteItem("Index =");
                     w.WriteItem(" 3 ");
                     w.EndLine();
                   },
                   "Index = 3 \r\n"},
        WriterCase{"an item longer than the room starts a new console line", 80,
                   [](TextWriter& w) {
                     // Leaves 10 columns free; the next item has 12 characters and moves to the
                     // new line as a whole instead of being split.
                     w.WriteItem(std::string(70, 'a'));
                     w.WriteItem("0123456789AB");
                   },
                   std::string(70, 'a') + "\r\n0123456789AB"},
        WriterCase{"an item that fits exactly stays on the line", 80,
                   [](TextWriter& w) {
                     w.WriteItem(std::string(70, 'a'));
                     w.WriteItem("0123456789");
                   },
                   std::string(70, 'a') + "0123456789"},
        WriterCase{"a full line that ends gets a single line end", 80,
                   [](TextWriter& w) {
                     // The column is now 80 but no line end has been written yet, so EndLine adds
                     // the only one.
                     w.WriteItem(k80);
                     w.EndLine();
                   },
                   k80 + "\r\n"},
        WriterCase{"the wrap is written only when a further character comes", 80,
                   [](TextWriter& w) {
                     w.WriteItem(k80);
                     // No room is left (80 - 80 = 0), so one more character is enough to end the
                     // line first.
                     w.WriteItem("y");
                   },
                   k80 + "\r\ny"},
        WriterCase{"a long record after a zone: 14 blanks, then the record wrapped", 80,
                   [](TextWriter& w) {
                     // An empty item leaves the column at 0, so NextZone writes 14 blanks. The
                     // record's 116 characters exceed the remaining 66, which ends that line; on
                     // the new one they wrap into 80 and 36.
                     w.WriteItem("");
                     w.NextZone();
                     w.WriteItem(k116);
                     w.EndLine();
                   },
                   std::string(14, ' ') + "\r\n" + std::string(80, 'L') + "\r\n" +
                       std::string(36, 'L') + "\r\n"},
        WriterCase{"zones start every 14 columns", 80,
                   [](TextWriter& w) {
                     w.WriteItem("ab");
                     w.NextZone();
                     w.WriteItem("c");
                   },
                   "ab" + std::string(12, ' ') + "c"},
        WriterCase{"a zone that does not fit with 14 more columns ends the line", 80,
                   [](TextWriter& w) {
                     // Column 60 lies in the zone from 56 to 69. The next would start at 70 and
                     // need 84 columns, so the line ends without trailing blanks.
                     w.WriteItem(std::string(60, 'z'));
                     w.NextZone();
                     w.WriteItem("q");
                   },
                   std::string(60, 'z') + "\r\nq"},
        WriterCase{"TAB to column 6 from the line start writes five blanks", 0,
                   [](TextWriter& w) {
                     w.TabTo(6);
                     w.WriteItem(" 3 ");
                     // The column is 8 after five blanks and three characters, so reaching print
                     // position 12 takes three more blanks.
                     w.TabTo(12);
                     w.WriteItem(" 1 ");
                   },
                   "      3     1 "},
        WriterCase{"TAB at exactly the column before writes nothing", 0,
                   [](TextWriter& w) {
                     w.WriteItem("abcde");
                     // Five characters put the next print position at 6 already, so neither a
                     // blank nor a line end is due.
                     w.TabTo(6);
                     w.WriteItem("f");
                   },
                   "abcdef"},
        WriterCase{"TAB behind the current column ends the line first", 0,
                   [](TextWriter& w) {
                     w.WriteItem("abcdefg");
                     // The next print position is 8, behind which 6 lies, so the tab moves to a
                     // new line and writes five blanks there.
                     w.TabTo(6);
                     w.WriteItem("h");
                   },
                   "abcdefg\r\n     h"},
        WriterCase{"TAB below 1 counts as 1", 0,
                   [](TextWriter& w) {
                     w.TabTo(-4);
                     w.WriteItem("a");
                   },
                   "a"},
        WriterCase{"TAB past the console width is reduced modulo 80", 80,
                   [](TextWriter& w) {
                     w.WriteItem("ab");
                     // 85 modulo 80 is 5; from column 2 that takes two blanks.
                     w.TabTo(85);
                     w.WriteItem("c");
                   },
                   "ab  c"},
        WriterCase{"TAB to 160 on the console is reduced to 0 and counts as 1", 80,
                   [](TextWriter& w) {
                     w.WriteItem("ab");
                     // Position 1 is behind the current one, so the line ends, and no blanks
                     // follow because the target is the line start.
                     w.TabTo(160);
                     w.WriteItem("c");
                   },
                   "ab\r\nc"},
        WriterCase{"files have no width: TAB 90 is column 90", 0,
                   [](TextWriter& w) {
                     w.TabTo(90);
                     w.WriteItem("c");
                   },
                   std::string(89, ' ') + "c"}));

// The same byte 0x84 goes through both paths: as a literal it becomes C3 A4, as an item it stays a
// single byte. The column is 15, from 14 literal characters and one item byte, although 16 bytes
// were written.
TEST(WriterTest, LiteralsAreTranscodedOnlyOnUtf8Consoles) {
  StringSink utf8;
  TextWriter console(&utf8, 80, true);
  console.WriteLiteral("gew\x84hrleistet ");
  console.WriteItem("\x84");  // data bytes pass unchanged
  EXPECT_EQ(utf8.bytes(), "gew\xC3\xA4hrleistet \x84");
  EXPECT_EQ(console.column(), 15);  // one column per character

  StringSink file;
  TextWriter listing(&file, 0, false);
  // The literal is split before the last "e" because a hex escape would otherwise take that letter
  // as a further digit.
  listing.WriteLiteral("Stichprobengr\x94\xE1" "e");
  EXPECT_EQ(file.bytes(), "Stichprobengr\x94\xE1" "e");
}

}  // namespace
}  // namespace text
