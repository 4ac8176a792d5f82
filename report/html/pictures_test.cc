/*
 * Checks the bin, text and layout arithmetic with tables of cases, and the drawings by searching
 * the finished page for pieces of markup. A picture test fills an input, draws it into a fresh
 * Markup, calls Finish and then looks for or counts substrings, so it depends on class names, on
 * the form of the path data and on text standing directly between tags. Expected widths are mostly
 * taken from TextWidth itself rather than written as numbers.
 */
#include "report/html/pictures.h"

#include <gtest/gtest.h>

#include "report/html/html_report_parts.h"
#include "report/html/svg.h"

namespace report {
namespace {

TEST(CountBinTest, ZeroAloneIsLightestAndTheLargestDarkest) {
  struct Case {
    std::int64_t count, largest;
    int bin;
  };
  // The pairs sit on both sides of a limit: 14 * 7 = 98 is still within one hundred, 15 * 7 = 105
  // is not. {0, 0} would divide by zero without the early return, and three thousand million
  // checks that the product is formed in 64 bits.
  const Case cases[] = {{0, 100, 0},  {1, 100, 1},  {14, 100, 1},
                        {15, 100, 2}, {99, 100, 7}, {100, 100, 7},
                        {5, 5, 7},    {0, 0, 0},    {3'000'000'000, 3'000'000'000, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(CountBin(c.count, c.largest, 8), c.bin) << c.count << " of " << c.largest;
  }
}

TEST(RealTextTest, TwoDecimalsRoundedOnTheExactValue) {
  struct Case {
    float value;
    const char* text;
  };
  // 0.125 is exact in binary and rounds half away from zero; 2.675f is
  // stored just below 2.675 and rounds down.
  const Case cases[] = {{25.5f, "25.50"}, {0.125f, "0.13"},          {2.675f, "2.67"},
                        {-3.0f, "-3.00"}, {123456.78f, "123456.78"}, {0.0f, "0.00"}};
  // 123456.78f is stored as 123456.78125, so that case also shows that the digits beyond the
  // second decimal are dropped from a large value.
  for (const Case& c : cases) EXPECT_EQ(RealText(c.value), c.text) << c.value;
}

// Labels are the indices and each count is row times column. Row 0 and column 0 are therefore all
// zero, and the largest count is (rows - 1) * (columns - 1), in the last cell.
HeatMapInput Table(int rows, int columns) {
  HeatMapInput input;
  input.title = "t";
  for (int r = 0; r < rows; ++r) input.row_labels.push_back(std::to_string(r));
  for (int c = 0; c < columns; ++c) input.column_labels.push_back(std::to_string(c));
  input.counts.assign(static_cast<std::size_t>(rows), std::vector<std::int64_t>());
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) input.counts[static_cast<std::size_t>(r)].push_back(r * c);
  }
  return input;
}

// The search resumes one byte after each hit, so overlapping matches are counted as well.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HeatMapTest, SmallTablesShowEveryCountLargeOnesNoneAndEachCellHasOneShade) {
  // The picture alone, without the key of its shades after it.
  auto picture = [](Markup* markup) {
    std::string page = markup->Finish();
    return page.substr(0, page.find("</svg>"));
  };
  // 20 rows of 20 columns are 400 cells, exactly the limit for showing numbers; 21 rows are 420
  // and just beyond it.
  for (int rows : {20, 21}) {
    Markup markup;
    DrawHeatMap(Table(rows, 20), &markup);
    std::string page = picture(&markup);
    bool detailed = rows * 20 <= static_cast<int>(kDetailedHeatCells);
    // The closing quote is left out of the search text so that it matches both "count" and "count
    // light".
    EXPECT_EQ(Count(page, "class=\"count"), detailed ? 400u : 0u) << rows;
    if (detailed) {
      // 361 is 19 * 19, the largest count of this table.
      EXPECT_NE(page.find(">361<"), std::string::npos);
    }
    // Every cell is one rectangle of exactly one shade path.
    int cell = detailed ? 44 : 12;
    std::string square = "h" + std::to_string(cell) + "v" + std::to_string(cell) + "h-" +
                         std::to_string(cell) + "z";
    // Cells with a count of 0 are included, so the number of squares equals the number of cells. A
    // cell added to two shades, or to none, would change it.
    EXPECT_EQ(Count(page, square), static_cast<std::size_t>(rows * 20)) << rows;
    EXPECT_LE(Count(page, "<path "), 8u);
    EXPECT_EQ(Count(page, "<rect "), 0u);
  }
}

TEST(TextWidthTest, CountsLettersNotBytesAndWideLettersWider) {
  // "ä" is two bytes but one letter; "W" is wider than "i".
  EXPECT_EQ(TextWidth("\xC3\xA4", 10), TextWidth("\xC3\xB6", 10));
  // A width taken per byte would make this two-byte letter about as wide as two letters.
  EXPECT_LT(TextWidth("\xC3\xA4", 10), 2 * TextWidth("a", 10));
  EXPECT_GT(TextWidth("WWW", 12), TextWidth("iii", 12));
  EXPECT_GT(TextWidth("abc", 12, true), TextWidth("abc", 12));
  EXPECT_EQ(TextWidth("", 12), 0);
  EXPECT_EQ(TextWidth("\xE4\xB8\xAD", 12), 12);  // an ideograph: one em
}

TEST(FitTextTest, CutsAtLettersWithAnEllipsisAndNeverExceedsTheRoom) {
  struct Case {
    std::string text;
    int width;
  };
  const std::string long_german =
      "stimme voll und ganz zu, ohne jede Einschr\xC3\xA4nkung (agree completely)";
  // One text that fits, one cut in the middle, one with hardly any room, and one made only of
  // two-byte letters, where a cut at an arbitrary byte could split a letter.
  const Case cases[] = {{"short", 200}, {long_german, 120}, {long_german, 30},
                        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 30}};
  for (const Case& c : cases) {
    std::string fitted = FitText(c.text, c.width, 12);
    EXPECT_LE(TextWidth(fitted, 12), c.width) << c.text;
    if (TextWidth(c.text, 12) <= c.width) {
      EXPECT_EQ(fitted, c.text);
    } else {
      // The ellipsis is three bytes long in UTF-8, hence the 3 here and in the comparison below.
      EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6") << fitted;
      // Cut between letters: what is left is a beginning of the text.
      EXPECT_EQ(c.text.compare(0, fitted.size() - 3, fitted, 0, fitted.size() - 3), 0) << fitted;
    }
  }
}

TEST(WrapTextTest, BreaksAtBlanksAndCutsOnlyWhatDoesNotFit) {
  struct Case {
    std::string text;
    int width, lines;
    std::vector<std::string> expected;
  };
  // Cut lines are expected to equal what FitText gives for the same text and width, so the cases
  // hold for any table of letter widths. The blanks in "  a  b " show that runs of blanks shrink
  // to one and those at the ends vanish.
  const Case cases[] = {
      {"eher nicht", 200, 2, {"eher nicht"}},
      {"stimme eher zu", TextWidth("stimme eher", 12), 2, {"stimme eher", "zu"}},
      {"  a  b ", 200, 1, {"a b"}},
      // Left over for the last line: cut there.
      {"stimme eher nicht zu", TextWidth("stimme eher", 12), 1,
       {FitText("stimme eher nicht zu", TextWidth("stimme eher", 12), 12)}},
      // A word longer than a line is cut.
      {"Einschr\xC3\xA4nkungslos zu", TextWidth("Einsch", 12), 2,
       {FitText("Einschr\xC3\xA4nkungslos", TextWidth("Einsch", 12), 12), "zu"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = WrapText(c.text, c.width, 12, c.lines);
    EXPECT_EQ(lines, c.expected) << c.text;
    for (const std::string& line : lines) EXPECT_LE(TextWidth(line, 12), c.width) << line;
  }
}

TEST(HeatKeyTest, EveryNumberFallsInTheRangeOfItsShade) {
  // The values below 7 leave some of the seven upper shades without a number, which is where empty
  // ranges arise. For large values the loop below takes about fifty samples instead of every
  // number.
  for (std::int64_t largest : {1, 3, 7, 8, 66, 100, 12345}) {
    std::vector<std::string> ranges = HeatKeyRanges(largest, 8);
    ASSERT_EQ(ranges.size(), 8u);
    EXPECT_EQ(ranges[0], "0");
    for (std::int64_t n = 1; n <= largest; n += std::max<std::int64_t>(1, largest / 50)) {
      const std::string& range = ranges[static_cast<std::size_t>(CountBin(n, largest, 8))];
      // Has to stop the test, not merely record a failure: std::stoll throws on an empty text.
      ASSERT_FALSE(range.empty()) << n << " of " << largest;
      std::size_t dash = range.find("\xE2\x80\x93");
      // Without a dash the range is a single number; find then returns npos and substr takes the
      // whole text.
      std::int64_t low = std::stoll(range.substr(0, dash));
      std::int64_t high = dash == std::string::npos ? low : std::stoll(range.substr(dash + 3));
      EXPECT_LE(low, n) << range;
      EXPECT_GE(high, n) << range;
    }
  }
}

TEST(HeatMapTest, StepsArePartedAndRowPercentagesAddUpPerRow) {
  HeatMapInput input;
  input.title = "t";
  input.row_axis = "q1";
  input.column_axis = "q2";
  input.row_labels = {"1", "2", "3"};
  input.column_labels = {"1", "2"};
  input.row_steps = {0, 0, 2};
  input.column_steps = {1, 2};
  // The rows give 25 and 75, then 0 and 0 for a row without counts, then 67 and 33 after rounding.
  // The step groups are rows {1, 2} and {3} and columns {1} and {2}, so each direction has one
  // line.
  input.counts = {{1, 3}, {0, 0}, {2, 1}};
  input.row_percentages = true;
  Markup markup;
  DrawHeatMap(input, &markup);
  std::string page = markup.Finish();
  // One line between the row steps 0 and 2, one between the columns.
  EXPECT_EQ(Count(page, "class=\"step-separator\""), 2u);
  for (const char* cell : {">25%<", ">75%<", ">0%<", ">67%<", ">33%<"}) {
    EXPECT_NE(page.find(cell), std::string::npos) << cell;
  }
  EXPECT_NE(page.find(">step 2<"), std::string::npos);
  EXPECT_NE(page.find("heat-key"), std::string::npos);
}

TEST(ScalePictureTest, LongLabelsAreShortenedInTheBoxAndListedWhole) {
  ScalePictureInput input;
  input.title = "scale";
  const std::string long_label =
      "4 = stimme voll und ganz zu, ohne jede Einschr\xC3\xA4nkung und Ausnahme, in jedem Fall";
  // The last category has neither step nor distance. It does not stop the others from being placed
  // by distance, since only categories with a step need one.
  input.categories = {{{"1 = nie"}, 0, 0.0f}, {{long_label, "9 = wei\xC3\x9F nicht"}, 1, 0.5f},
                      {{"2 = immer"}, 2, 1.0f}, {{"7"}, std::nullopt, std::nullopt}};
  Markup markup;
  DrawScale(input, &markup);
  std::string page = markup.Finish();
  EXPECT_NE(page.find(">1 = nie \xE2\x86\x92 0<"), std::string::npos);
  EXPECT_NE(page.find(">7 \xE2\x86\x92 none<"), std::string::npos);
  // The whole text stays on the page: as the box's hover text and listed.
  std::string whole = long_label + " + 9 = wei\xC3\x9F nicht \xE2\x86\x92 1";
  EXPECT_NE(page.find("<title>" + whole + "</title>"), std::string::npos);
  EXPECT_NE(page.find("<li>" + whole + "</li>"), std::string::npos);
  // The axis values are found in the picture itself because shared_axis is left off; with it on,
  // the picture would hold only a reference.
  for (const char* value : {">0<", ">0.5<", ">1<", ">1.5<", ">2<"}) {
    EXPECT_NE(page.find(value), std::string::npos) << value;
  }
}

}  // namespace
}  // namespace report
