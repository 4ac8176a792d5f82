/*
 * Checks the shading and number helpers against tables of exact cases, then draws two
 * multiplication tables and counts pieces of the finished markup. The two tables lie on either
 * side of the limit up to which cells show their counts, so both ways of drawing are covered.
 */
#include "report/pictures.h"

#include <gtest/gtest.h>

#include "report/html_report_parts.h"

namespace report {
namespace {

// The cases agree with rounding count * 7 / largest up: 14 of 100 gives 0.98 and so bin 1, 15
// gives 1.05 and so bin 2. 0 of 0 must give 0, and 3'000'000'000 does not fit in 32 bits.
TEST(CountBinTest, ZeroAloneIsLightestAndTheLargestDarkest) {
  struct Case {
    std::int64_t count, largest;
    int bin;
  };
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
  for (const Case& c : cases) EXPECT_EQ(RealText(c.value), c.text) << c.value;
}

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

// The search resumes one character after each hit, so overlapping matches count too.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HeatMapTest, SmallTablesShowEveryCountLargeOnesOneShapePerShade) {
  Markup small;
  DrawHeatMap(Table(20, 20), &small);
  std::string page = small.Finish();
  EXPECT_EQ(Count(page, "<rect "), 400u);
  EXPECT_EQ(Count(page, "class=\"count"), 400u);
  EXPECT_NE(page.find("<title>19 \xC3\x97 19: 361</title>"), std::string::npos);

  Markup large;
  // 21 by 20 makes 420 cells, just above kDetailedHeatCells, while the 20 by 20 table sits exactly
  // on the limit.
  DrawHeatMap(Table(21, 20), &large);
  page = large.Finish();
  EXPECT_EQ(Count(page, "<rect "), 0u);
  EXPECT_EQ(Count(page, "class=\"count"), 0u);
  // Every cell is one rectangle of exactly one shade path.
  EXPECT_EQ(Count(page, "h12v12h-12z"), 420u);
  EXPECT_LE(Count(page, "<path "), 8u);
}

}  // namespace
}  // namespace report
