/*
 * Tests the joining of cells into runs on a short list, and the drawn map by reading the page text
 * back with regular expressions. Paths and rectangles become cells again, and axis names become
 * boxes, which are then compared with the input or with each other. The patterns rely on the order
 * in which attributes are written, so a change of that order in the drawing code has to be made
 * here too.
 */
#include "report/html/pair_map.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "report/html/svg.h"

namespace report {
namespace {

// The summary depends on the stage alone, so cells share it, while the description names the
// place. The link stays empty; a test that wants one sets it afterwards.
PairCell Cell(int row, int column, PairStage stage) {
  PairCell cell;
  cell.row = row;
  cell.column = column;
  cell.stage = stage;
  cell.summary = "stage " + std::to_string(static_cast<int>(stage));
  cell.description = "pair " + std::to_string(row) + "," + std::to_string(column);
  return cell;
}

TEST(CellRunsTest, JoinsNeighboursOfOneStageOnly) {
  using S = PairStage;
  // Given out of order: the runs come sorted by row and column.
  std::vector<PairCell> cells = {
      Cell(2, 1, S::kPass1), Cell(1, 0, S::kPass1), Cell(2, 0, S::kPass1), Cell(3, 0, S::kPass2),
      Cell(3, 1, S::kPass3), Cell(3, 2, S::kPass3), Cell(4, 0, S::kPass1), Cell(4, 2, S::kPass1)};
  std::vector<CellRun> runs = CellRuns(cells);
  std::vector<std::tuple<int, int, int, S>> got;
  for (const CellRun& run : runs) got.emplace_back(run.row, run.first, run.last, run.stage);
  // Row 2 joins although its columns came as 1, 0. Row 3 splits where the stage changes and row 4
  // at the missing column 1. Rows 1 and 2 have the same stage but do not join, as a run stays
  // within its row.
  std::vector<std::tuple<int, int, int, S>> expected = {{1, 0, 0, S::kPass1}, {2, 0, 1, S::kPass1},
                                                        {3, 0, 0, S::kPass2}, {3, 1, 2, S::kPass3},
                                                        {4, 0, 0, S::kPass1}, {4, 2, 2, S::kPass1}};
  EXPECT_EQ(got, expected);
}

// Every cell of a large map must be drawn exactly once, in the colour of
// its stage: read the paths back into cells.
TEST(PairMapTest, LargeMapPathsCoverEveryPairOnceInItsColour) {
  // Above kDetailedMapLimit, so the compact drawing is used. 1100 / 75 gives 14, which the layout
  // limits to a cell of 10 units.
  const int m = 75;
  PairMapInput input;
  for (int k = 0; k < m; ++k) input.axis_names.push_back("V" + std::to_string(k + 1));
  std::map<std::pair<int, int>, int> expected;
  for (int row = 1; row < m; ++row) {
    for (int column = 0; column < row; ++column) {
      // Leaves holes inside rows, the first at row 3, column 1 (22 % 11 == 0), so runs must also
      // break where a pair is absent.
      if ((row * 7 + column) % 11 == 0) continue;  // not examined
      int stage = (row * 3 + column * column) % kPairStageCount;
      input.cells.push_back(Cell(row, column, static_cast<PairStage>(stage)));
      // The compact map draws a rectangle of its own for each cell with a link, which the counts
      // at the end rely on.
      if (stage == static_cast<int>(PairStage::kRetained)) input.cells.back().link = "#p";
      expected[{row, column}] = stage;
    }
  }
  Markup markup;
  DrawPairMap(input, &markup);
  std::string page = markup.Finish();

  // Geometry from the hover table, which the page script also relies on.
  std::smatch found;
  ASSERT_TRUE(std::regex_search(
      page, found,
      std::regex(
          "data-cell=\"(\\d+)\" data-left=\"(\\d+)\" data-top=\"(\\d+)\" data-width=\"(\\d+)\" "
          "data-places=\"([^\"]*)\"")));
  int cell = std::stoi(found[1]), left = std::stoi(found[2]), top = std::stoi(found[3]);
  std::string places = found[5];
  int width = std::stoi(found[4]);
  // The table has a place for the whole square, diagonal and upper half included, though pairs lie
  // only below the diagonal.
  ASSERT_EQ(places.size(), static_cast<std::size_t>(m * m * width));

  std::map<std::pair<int, int>, int> drawn;
  // The class "cells sN" keeps the hatch and the diamonds out. N counts from 1 and the stage from
  // 0, hence the subtraction below.
  std::regex path("<path d=\"([^\"]*)\" class=\"cells s(\\d)\"/>");
  std::regex rect("M(\\d+) (\\d+)h(\\d+)v(\\d+)h-(\\d+)z");
  for (auto p = std::sregex_iterator(page.begin(), page.end(), path); p != std::sregex_iterator();
       ++p) {
    int stage = std::stoi((*p)[2]) - 1;
    std::string data = (*p)[1];
    for (auto r = std::sregex_iterator(data.begin(), data.end(), rect); r != std::sregex_iterator();
         ++r) {
      int x = std::stoi((*r)[1]), y = std::stoi((*r)[2]), w = std::stoi((*r)[3]);
      ASSERT_EQ(std::stoi((*r)[4]), cell);
      ASSERT_EQ((x - left) % cell, 0);
      // Turns a run back into its columns: with left 68 and cell 10, x = 68 and w = 30 give
      // columns 0 to 2.
      for (int c = (x - left) / cell; c < (x - left + w) / cell; ++c) {
        bool fresh = drawn.emplace(std::make_pair((y - top) / cell, c), stage).second;
        ASSERT_TRUE(fresh) << "cell drawn twice";
      }
    }
  }
  // Equal maps mean that no cell is missing, none is extra and each has its stage; the check for
  // double drawing had to come earlier, since a map keeps one entry per place.
  EXPECT_EQ(drawn, expected);
  for (const auto& [place, stage] : expected) {
    std::size_t at = static_cast<std::size_t>((place.first * m + place.second) * width);
    EXPECT_NE(places[at], '.');
  }
  // The digits of the table contain no '.', so the dots left over belong to places without a pair,
  // each filling width characters.
  EXPECT_EQ(
      static_cast<std::size_t>(std::count(places.begin(), places.end(), '.')),
      static_cast<std::size_t>(m * m * width) - expected.size() * static_cast<std::size_t>(width));
  // No per-cell elements on a large map, except the linked retained ones.
  std::size_t retained = 0;
  // Counts on kRetained being the last stage; the comparison adds 0 or 1.
  for (const auto& [place, stage] : expected) retained += stage == kPairStageCount - 1;
  std::size_t cell_titles = 0;
  for (std::size_t at = page.find("<title>"); at != std::string::npos;
       at = page.find("<title>", at + 1)) {
    // Looks at the 12 characters before the title, the length of class="hit">, so the titles of
    // the axis names do not count. The page opens with a longer tag, so at - 12 cannot wrap.
    cell_titles += page.compare(at - 12, 12, "class=\"hit\">") == 0;
  }
  EXPECT_EQ(cell_titles, retained);
  std::size_t rects = 0;
  for (std::size_t at = page.find("<rect"); at != std::string::npos;
       at = page.find("<rect", at + 1)) {
    ++rects;
  }
  // The hatch tile of the places not examined, the frame and the links of the retained pairs.
  EXPECT_EQ(rects, retained + 2);
}

TEST(PairMapTest, SmallMapGivesEveryCellItsHoverTextAndRetainedCellsALink) {
  PairMapInput input;
  // The angle brackets show that names and descriptions reach the page escaped.
  input.axis_names = {"A", "B", "<C>"};
  input.cells = {Cell(1, 0, PairStage::kPass2), Cell(2, 0, PairStage::kRetained),
                 Cell(2, 1, PairStage::kDroppedByCheck)};
  input.cells[1].link = "#pair-1-3";
  input.cells[1].description = "<C> \xC3\x97 A: retained";
  Markup markup;
  DrawPairMap(input, &markup);
  std::string page = markup.Finish();
  EXPECT_TRUE(std::regex_search(
      page, std::regex("<rect [^>]*class=\"cell s2\"><title>pair 1,0</title></rect>")))
      << page;
  EXPECT_TRUE(std::regex_search(
      page,
      std::regex("<a href=\"#pair-1-3\"><rect [^>]*class=\"cell s8\"><title>&lt;C&gt; \xC3\x97 A: "
                 "retained</title></rect></a>")))
      << page;
  EXPECT_NE(page.find("class=\"retained-mark\""), std::string::npos);
  // A small map has a title in each cell and needs no table.
  EXPECT_EQ(page.find("pair-hover-table"), std::string::npos);
}

// The names on the axes, as boxes from their anchors, the width of their
// text and a face's ascent and descent (0.93 and 0.24 of the size): inside
// the picture and apart, at every size of map.
TEST(PairMapTest, AxisNamesStayInsideThePictureAndApart) {
  // 60 and 61 lie on both sides of kDetailedMapLimit. The cell is 36 units for 3 variables, 14 for
  // 60, 10 for 61 and 2 for 400, so both ends of each size range are met.
  for (int m : {3, 12, 40, 60, 61, 150, 400}) {
    PairMapInput input;
    for (int k = 0; k < m; ++k) {
      // The long names exceed the 24 characters an axis shows, so they are cut. Position 0 has one
      // and is labelled on any map.
      input.axis_names.push_back(k % 7 == 0 ? "vertrauen_in_die_regierung_" + std::to_string(k)
                                            : "Q" + std::to_string(k));
    }
    Markup markup;
    DrawPairMap(input, &markup);
    std::string page = markup.Finish();
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page, found, std::regex("viewBox=\"0 0 (\\d+) (\\d+)\"")));
    double width = std::stod(found[1]), height = std::stod(found[2]);
    ASSERT_TRUE(std::regex_search(page, found, std::regex("font-size=\"(\\d+)\"")));
    int font = std::stoi(found[1]);
    struct Box {
      double x0, y0, x1, y1;
      std::string text;
    };
    std::vector<Box> boxes;
    std::regex text_element(
        "<text x=\"(\\d+)\" y=\"(\\d+)\" text-anchor=\"end\"( transform=\"[^\"]*\")? "
        "class=\"[a-z-]+\">([^<]*)</text>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), text_element);
         it != std::sregex_iterator(); ++it) {
      double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
      std::string text = (*it)[4];
      double w = TextWidth(text, font);
      // After the turn the ascent points to the left of x and the descent to the right, so the
      // font size sets the box's width and the text its height.
      if ((*it)[3].matched) {  // turned upward, ending at the anchor: it hangs below
        boxes.push_back({x - 0.93 * font, y, x + 0.24 * font, y + w, text});
      } else {
        boxes.push_back({x - w, y - 0.93 * font, x, y + 0.24 * font, text});
      }
    }
    // Without this the loops below would pass on an empty list if the pattern stopped matching.
    ASSERT_GE(boxes.size(), 2u) << m;
    for (std::size_t a = 0; a < boxes.size(); ++a) {
      const Box& p = boxes[a];
      EXPECT_TRUE(p.x0 >= 0 && p.y0 >= 0 && p.x1 <= width && p.y1 <= height)
          << m << ": " << p.text << " leaves the picture";
      for (std::size_t b = a + 1; b < boxes.size(); ++b) {
        const Box& q = boxes[b];
        // Boxes are apart when a gap or a shared edge divides them along one axis. With 400
        // variables the first labels, at positions 0 and 9, are 18 units apart, and a box is 1.17
        // * 12, about 14 units, high.
        bool apart = p.x1 <= q.x0 || q.x1 <= p.x0 || p.y1 <= q.y0 || q.y1 <= p.y0;
        EXPECT_TRUE(apart) << m << ": " << p.text << " and " << q.text << " overlap";
      }
    }
  }
}

}  // namespace
}  // namespace report
