/*
 * Turns pass counts, tables of counts and scale categories into SVG, written piece by piece to the
 * Markup the caller passes in. A heat map and a scale are laid out first, because the size given
 * to the svg element depends on measured text; the shapes then follow in paint order, later ones
 * covering earlier ones. Texts cut on the way are gathered in a list local to the call and written
 * as HTML after the svg element is closed. CountBin and HeatKeyRanges split the numbers in the
 * same way, which keeps a heat map and its key in agreement. Nothing is remembered between calls,
 * but a scale with a shared axis needs DefineScaleAxis to have written that axis on the same page.
 */
#include "report/html/pictures.h"

#include <algorithm>
#include <array>

#include "report/html/palette.h"
#include "report/html/svg.h"

namespace report {

namespace {

constexpr int kHeatBins = kHeatShades;
constexpr std::string_view kArrow = " \xE2\x86\x92 ";

// The separator goes in only once something has been written, so empty parts at the start leave no
// separator behind: {"", "a"} gives "a".
std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

// Labels that a picture had to shorten, with their whole text, for the
// list below it.
using Shortened = std::vector<std::string>;

// Writes block elements, so it has to be called after the picture's svg element is closed. With
// nothing shortened it writes nothing, not even the heading.
void WriteShortenedList(const Shortened& shortened, Markup* markup) {
  if (shortened.empty()) return;
  markup->Open("div", {{"class", "full-labels"}});
  markup->Element("p", "Shortened in the picture:");
  markup->Open("ul");
  for (const std::string& text : shortened) markup->Element("li", text);
  markup->Close();
  markup->Close();
}

// Adds the full text only if the lines as drawn, joined by blanks, differ from it; a label merely
// broken over two lines is therefore not listed. A text already in the list is not added again, so
// a label shared by a row and a column appears once.
void NoteShortened(const std::string& full, const std::vector<std::string>& lines,
                   Shortened* shortened) {
  std::string shown = Joined(lines, " ");
  if (shown != full && std::find(shortened->begin(), shortened->end(), full) == shortened->end()) {
    shortened->push_back(full);
  }
}

}  // namespace

int CountBin(std::int64_t count, std::int64_t largest, int bins) {
  if (count <= 0 || largest <= 0) return 0;
  // Adding largest - 1 before the division rounds up, which keeps any count above 0 out of bin 0.
  // With 8 bins and a largest count of 100, 14 gives (98 + 99) / 100 = 1 and 15 gives (105 + 99) /
  // 100 = 2. The product count * (bins - 1) must fit in 64 bits.
  std::int64_t scaled = (count * (bins - 1) + largest - 1) / largest;
  // A count above the largest stays in the last bin, so the result can be used as an index into an
  // array of that many bins.
  return static_cast<int>(std::min<std::int64_t>(scaled, bins - 1));
}

void DrawFunnel(const std::vector<FunnelBar>& bars, Markup* markup) {
  constexpr int kLabelRoom = 124, kBarRoom = 200, kBarHeight = 22, kGap = 6;
  // Starting at 1 keeps the division below defined when there are no bars or all counts are 0.
  std::int64_t widest = 1;
  for (const FunnelBar& bar : bars) widest = std::max(widest, bar.count);
  int height = static_cast<int>(bars.size()) * (kBarHeight + kGap) + kGap;
  OpenSvg(markup, kLabelRoom + kBarRoom + 56, height, "Funnel: pairs reaching each pass", "funnel");
  int y = kGap;
  for (const FunnelBar& bar : bars) {
    // Widths are proportional to the largest count and centred in the bar room: with counts 1000
    // and 250 the bars are 200 and 50 wide and begin at x = 124 and x = 199. The count is
    // multiplied before it is divided, as the quotient alone would be cut to 0 for all but the
    // widest bars.
    int width = static_cast<int>(bar.count * kBarRoom / widest);
    int x = kLabelRoom + (kBarRoom - width) / 2;
    SvgText(markup, kLabelRoom - 8, y + 16, bar.label, Anchor::kEnd, "funnel-label");
    // A count too small for one unit, or 0, still gets a bar one unit wide, so its row does not
    // look empty.
    SvgRect(markup, x, y, std::max(width, 1), kBarHeight, "funnel-bar");
    SvgText(markup, kLabelRoom + kBarRoom + 8, y + 16, IntText(bar.count), Anchor::kStart,
            "funnel-count");
    y += kBarHeight + kGap;
  }
  markup->Close();
}

// The inverse of CountBin: it must change together with it, or the key would name other numbers
// than the cells show. bins must be at least 1, since the first entry is written unconditionally.
std::vector<std::string> HeatKeyRanges(std::int64_t largest, int bins) {
  std::vector<std::string> ranges(static_cast<std::size_t>(bins));
  ranges[0] = "0";
  if (largest <= 0) return ranges;
  // Bin b holds the numbers n with (b-1) * largest < n * (bins-1) <= b * largest.
  for (int b = 1; b < bins; ++b) {
    // For a largest count of 100 and 8 bins, bin 1 runs from 0 / 7 + 1 = 1 to 100 / 7 = 14 and bin
    // 2 from 15 to 200 / 7 = 28. Each low is the previous high plus 1, so the ranges neither
    // overlap nor leave a gap.
    std::int64_t low = (b - 1) * largest / (bins - 1) + 1;
    std::int64_t high = b * largest / (bins - 1);
    // With fewer numbers than shades some bins hold none: for a largest count of 3, bin 1 would
    // run from 1 to 0. Its text stays empty, which tells the writer of the key to leave it out.
    if (low > high) continue;
    ranges[static_cast<std::size_t>(b)] =
        low == high ? IntText(low) : IntText(low) + "\xE2\x80\x93" + IntText(high);
  }
  return ranges;
}

namespace {

constexpr int kLabelFont = 12, kLineHeight = 15, kLabelRoom = 200, kAxisFont = 13;

// Measures of one heat map in SVG units, worked out once by LayOutHeatMap and then only read, so
// that cells, labels and step lines use the same origin and cell size. The defaults are those of a
// detailed map, whose cells show numbers.
struct HeatLayout {
  bool detailed = false;
  int cell_width = 44, cell_height = 44;
  int label_lines = 2;
  int left = 0, top = 0;       // where the cells begin
  int right_band = 0;          // step names right of the rows
  int bottom_band = 0;         // step names below the columns
  int width = 0, height = 0;
  std::vector<std::vector<std::string>> row_lines, column_lines;
  int row_every = 1;  // every how many rows is labelled (small cells)
};

// The number a cell shows: its count, or its share of the row in whole
// per cent.
std::int64_t CellNumber(const HeatMapInput& input, std::size_t r, std::size_t c) {
  // Rows or columns missing from counts read as 0, so the table may be ragged or shorter than its
  // labels. The labels alone decide how many cells are drawn.
  auto count_at = [&](std::size_t row, std::size_t column) -> std::int64_t {
    return row < input.counts.size() && column < input.counts[row].size()
               ? input.counts[row][column]
               : 0;
  };
  std::int64_t count = count_at(r, c);
  if (!input.row_percentages) return count;
  std::int64_t total = 0;
  for (std::size_t k = 0; k < input.column_labels.size(); ++k) total += count_at(r, k);
  // Half the total is added to round to the nearest whole per cent: a row {2, 1} gives (200 + 1) /
  // 3 = 67 and (100 + 1) / 3 = 33. As each cell is rounded by itself, a row need not add up to
  // 100; {1, 1, 1} shows 33 three times. A row without counts gives 0 instead of dividing by 0.
  return total > 0 ? (count * 100 + total / 2) / total : 0;
}

std::string CellText(const HeatMapInput& input, std::int64_t number) {
  return IntText(number) + (input.row_percentages ? "%" : "");
}

int StepNameWidth() { return TextWidth("step 2", kLabelFont); }

// Must run before the svg element is opened, since it decides the picture's size. It also wraps
// the labels and notes the shortened ones, so the drawing code takes its lines from here and does
// not wrap again.
HeatLayout LayOutHeatMap(const HeatMapInput& input, Shortened* shortened) {
  HeatLayout layout;
  std::size_t rows = input.row_labels.size(), columns = input.column_labels.size();
  layout.detailed = rows * columns <= kDetailedHeatCells;
  if (layout.detailed) {
    int widest = 0;
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < columns; ++c) {
        widest = std::max(widest, TextWidth(CellText(input, CellNumber(input, r, c)), kLabelFont));
      }
    }
    // Cells widen for long numbers, with 4 units free on either side, but do not grow taller: the
    // 44 units of height already hold two label lines of 15.
    layout.cell_width = std::max(44, widest + 8);
  } else {
    layout.cell_width = layout.cell_height = 12;
    layout.label_lines = 1;
    layout.row_every = 2;  // 24 units per label: no two touch
  }
  int row_room = 0, column_room = 0;
  // Every row is wrapped and measured, even those whose label is left out for small cells, so
  // row_lines keeps the same index as row_labels.
  for (const std::string& label : input.row_labels) {
    layout.row_lines.push_back(WrapText(label, kLabelRoom, kLabelFont, layout.label_lines));
    NoteShortened(label, layout.row_lines.back(), shortened);
    for (const std::string& line : layout.row_lines.back()) {
      row_room = std::max(row_room, TextWidth(line, kLabelFont));
    }
  }
  for (const std::string& label : input.column_labels) {
    layout.column_lines.push_back(WrapText(label, kLabelRoom, kLabelFont, layout.label_lines));
    NoteShortened(label, layout.column_lines.back(), shortened);
    for (const std::string& line : layout.column_lines.back()) {
      column_room = std::max(column_room, TextWidth(line, kLabelFont));
    }
  }
  if (!layout.detailed) {
    // Small cells: one column label in every two as well.
    column_room = std::max(column_room, 0);
  }
  // The row axis name runs up a band of 24 at the left, the column axis
  // name along a band of 24 at the top.
  layout.left = 24 + 8 + row_room + 6;
  layout.top = 24 + 8 + column_room + 6;
  if (!input.row_steps.empty()) layout.right_band = StepNameWidth() + 12;
  if (!input.column_steps.empty()) layout.bottom_band = 22;
  int cells_width = layout.cell_width * static_cast<int>(columns);
  int cells_height = layout.cell_height * static_cast<int>(rows);
  layout.width = layout.left + cells_width + layout.right_band + 8;
  // Room for the column axis name of at least 240 units.
  layout.width = std::max(layout.width, layout.left + 240 + 8);
  layout.height = layout.top + cells_height + layout.bottom_band + 8;
  return layout;
}

// Where the steps change along rows or columns: the indices k at which a
// new step begins, with the first index 0 and the count at the end.
std::vector<std::size_t> StepBounds(const std::vector<int>& steps) {
  std::vector<std::size_t> bounds = {0};
  for (std::size_t k = 1; k < steps.size(); ++k) {
    if (steps[k] != steps[k - 1]) bounds.push_back(k);
  }
  bounds.push_back(steps.size());
  return bounds;
}

// Tries the full name, then the bare number or a dash, and returns an empty text if even that is
// wider than the room.
std::string StepName(int step, int room) {
  std::string name = step < 0 ? "none" : "step " + IntText(step);
  if (TextWidth(name, kLabelFont) <= room) return name;
  name = step < 0 ? "\xE2\x80\x93" : IntText(step);
  return TextWidth(name, kLabelFont) <= room ? name : std::string();
}

void DrawStepParts(const HeatMapInput& input, const HeatLayout& layout, Markup* markup) {
  int cells_width = layout.cell_width * static_cast<int>(input.column_labels.size());
  int cells_height = layout.cell_height * static_cast<int>(input.row_labels.size());
  if (!input.row_steps.empty()) {
    std::vector<std::size_t> bounds = StepBounds(input.row_steps);
    for (std::size_t g = 0; g + 1 < bounds.size(); ++g) {
      int y0 = layout.top + layout.cell_height * static_cast<int>(bounds[g]);
      int y1 = layout.top + layout.cell_height * static_cast<int>(bounds[g + 1]);
      if (g > 0) SvgLine(markup, layout.left, y0, layout.left + cells_width + 4, y0, "step-separator");
      // A group lower than a line of text gets no name, or it would run into its neighbour's. With
      // small cells a single row of 12 units is skipped, while two rows of 24 are named.
      if (y1 - y0 >= kLineHeight + 2) {
        std::string name = StepName(input.row_steps[bounds[g]], layout.right_band - 8);
        SvgText(markup, layout.left + cells_width + 8, (y0 + y1) / 2 + 4, name, Anchor::kStart,
                "step-name");
      }
    }
  }
  if (!input.column_steps.empty()) {
    std::vector<std::size_t> bounds = StepBounds(input.column_steps);
    for (std::size_t g = 0; g + 1 < bounds.size(); ++g) {
      int x0 = layout.left + layout.cell_width * static_cast<int>(bounds[g]);
      int x1 = layout.left + layout.cell_width * static_cast<int>(bounds[g + 1]);
      if (g > 0) SvgLine(markup, x0, layout.top, x0, layout.top + cells_height + 4, "step-separator");
      // Here the room is the width of the group itself, so a narrow column group falls back to the
      // short name or to none. Row names instead have a band sized for them.
      std::string name = StepName(input.column_steps[bounds[g]], x1 - x0 - 4);
      if (!name.empty()) {
        SvgText(markup, (x0 + x1) / 2, layout.top + cells_height + 17, name, Anchor::kMiddle,
                "step-name");
      }
    }
  }
}

void DrawHeatLabels(const HeatMapInput& input, const HeatLayout& layout, Markup* markup) {
  for (std::size_t r = 0; r < layout.row_lines.size(); ++r) {
    if (r % static_cast<std::size_t>(layout.row_every) != 0) continue;
    const std::vector<std::string>& lines = layout.row_lines[r];
    int middle = layout.top + layout.cell_height * static_cast<int>(r) + layout.cell_height / 2;
    int n = static_cast<int>(lines.size());
    for (int k = 0; k < n; ++k) {
      // Spreads n lines evenly around the middle of the cell: one line has offset 0, two lines
      // have -7 and 7 after integer division. The extra 4 moves the baseline down, so that the
      // letters rather than their feet are centred.
      int y = middle + 4 + (2 * k - (n - 1)) * kLineHeight / 2;
      const std::string& full = input.row_labels[r];
      SvgTextWithTitle(markup, layout.left - 6, y, lines[static_cast<std::size_t>(k)], Anchor::kEnd,
                       "code-label", Joined(lines, " ") == full ? "" : full);
    }
  }
  for (std::size_t c = 0; c < layout.column_lines.size(); ++c) {
    // The same interval serves rows and columns, because small cells are square.
    if (c % static_cast<std::size_t>(layout.row_every) != 0) continue;
    const std::vector<std::string>& lines = layout.column_lines[c];
    int middle = layout.left + layout.cell_width * static_cast<int>(c) + layout.cell_width / 2;
    int n = static_cast<int>(lines.size());
    for (int k = 0; k < n; ++k) {
      // The same spread as for rows, turned: the lines of a column label stand side by side, the
      // first one leftmost. Each starts just above the cells and runs away from them.
      int x = middle + 4 + (2 * k - (n - 1)) * kLineHeight / 2;
      const std::string& full = input.column_labels[c];
      SvgTextWithTitle(markup, x, layout.top - 6, lines[static_cast<std::size_t>(k)],
                       Anchor::kStart, "code-label", Joined(lines, " ") == full ? "" : full, true);
    }
  }
}

void WriteHeatKey(const HeatMapInput& input, std::int64_t largest, Markup* markup) {
  // The top of the scale and the number of bins must equal those DrawHeatMap passes to CountBin.
  // For row percentages that top is 100 even if no cell reaches it.
  std::vector<std::string> ranges = HeatKeyRanges(input.row_percentages ? 100 : largest, kHeatBins);
  markup->Open("ul", {{"class", "heat-key"}, {"aria-label", "Key of the shades"}});
  for (int bin = 0; bin < kHeatBins; ++bin) {
    const std::string& range = ranges[static_cast<std::size_t>(bin)];
    if (range.empty()) continue;
    // The shade is the item's left border, which prints without
    // background graphics.
    markup->Element("li", range + (input.row_percentages ? "%" : ""),
                    {{"class", "key" + IntText(bin)}});
  }
  markup->Close();
}

}  // namespace

void DrawHeatMap(const HeatMapInput& input, Markup* markup) {
  std::size_t rows = input.row_labels.size(), columns = input.column_labels.size();
  Shortened shortened;
  HeatLayout layout = LayOutHeatMap(input, &shortened);
  std::int64_t largest = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) largest = std::max(largest, CellNumber(input, r, c));
  }
  // With a fixed top of 100, the same percentage has the same shade in any map of row shares;
  // counts are shaded relative to the largest cell of their own table.
  std::int64_t scale_top = input.row_percentages ? 100 : largest;
  int cells_height = layout.cell_height * static_cast<int>(rows);
  OpenSvg(markup, layout.width, layout.height, input.title, "heat-map");
  std::string column_axis = FitText(input.column_axis, layout.width - layout.left - 8, kAxisFont, true);
  SvgTextWithTitle(markup, layout.left, 17, column_axis, Anchor::kStart, "axis-name",
                   column_axis == input.column_axis ? "" : input.column_axis);
  // The row axis name starts level with the foot of the cells and runs upwards, so its room is the
  // height from there to the top, not the width.
  std::string row_axis = FitText(input.row_axis, layout.top + cells_height - 8, kAxisFont, true);
  SvgTextWithTitle(markup, 18, layout.top + cells_height, row_axis, Anchor::kStart, "axis-name",
                   row_axis == input.row_axis ? "" : input.row_axis, true);
  if (row_axis != input.row_axis) NoteShortened(input.row_axis, {row_axis}, &shortened);
  if (column_axis != input.column_axis) NoteShortened(input.column_axis, {column_axis}, &shortened);
  DrawHeatLabels(input, layout, markup);
  // The cells of one shade are one path, so that a page of many pairs stays
  // small; a table of many codes (an income in units) shows no numbers.
  std::array<RectPath, kHeatBins> shades;
  struct Number {
    int x, y;
    std::string text;
    bool light;
  };
  // Numbers are held back until all shades are written. A shade's path can span the whole table,
  // so a number written earlier could be covered by a path that follows.
  std::vector<Number> numbers;
  for (std::size_t r = 0; r < rows; ++r) {
    int y = layout.top + layout.cell_height * static_cast<int>(r);
    for (std::size_t c = 0; c < columns; ++c) {
      std::int64_t number = CellNumber(input, r, c);
      int bin = CountBin(number, scale_top, kHeatBins);
      int x = layout.left + layout.cell_width * static_cast<int>(c);
      // Zero cells are added too, in bin 0, so the shades together cover the whole grid.
      shades[static_cast<std::size_t>(bin)].Add(x, y, layout.cell_width, layout.cell_height);
      if (layout.detailed) {
        numbers.push_back({x + layout.cell_width / 2, y + layout.cell_height / 2 + 4,
                           CellText(input, number), HeatBinTakesLightText(bin)});
      }
    }
  }
  for (int bin = 0; bin < kHeatBins; ++bin) {
    const RectPath& shade = shades[static_cast<std::size_t>(bin)];
    if (!shade.empty()) SvgPath(markup, shade.data(), "heat h" + IntText(bin));
  }
  for (const Number& number : numbers) {
    SvgPlainText(markup, number.x, number.y, number.text, number.light ? "count light" : "count");
  }
  DrawStepParts(input, layout, markup);
  markup->Close();
  WriteHeatKey(input, largest, markup);
  if (input.list_shortened) WriteShortenedList(shortened, markup);
}

namespace {

struct PlacedBox {
  // A lane is a row of boxes below the axis, counted from 0 at the top.
  int x = 0, width = 0, lane = 0;
  int mark = -1;  // the exact place on the axis, when known
  std::string text;  // as drawn, perhaps shortened
};

constexpr int kScaleWidth = 720, kScaleMargin = 20, kLaneHeight = 28, kBoxHeight = 22;
constexpr int kBoxFont = 12, kBoxMaxWidth = 300, kAxisY = 44;

// Boxes along the axis: by distance when every valued category has one,
// otherwise in three columns, one per step, in scale order within each.
std::vector<PlacedBox> PlaceBoxes(const std::vector<ScaleCategory>& categories) {
  bool by_distance = true;
  for (const ScaleCategory& category : categories) {
    // One valued category without a distance switches the whole picture to columns, since the two
    // kinds of position cannot be compared. CASE ELSE codes have no place on the axis and do not
    // count here.
    if (category.step && !category.distance) by_distance = false;
  }
  std::vector<PlacedBox> boxes(categories.size());
  std::vector<int> lane_end;  // right edge of the last box per lane
  int column_width = (kScaleWidth - 2 * kScaleMargin) / 3;
  for (std::size_t k = 0; k < categories.size(); ++k) {
    const ScaleCategory& category = categories[k];
    PlacedBox& box = boxes[k];
    int room = by_distance || !category.step ? kBoxMaxWidth : column_width - 4;
    // The 12 units are the padding, 6 on each side, so box.width never exceeds room as long as
    // FitText keeps within its width.
    box.text = FitText(ScaleBoxText(category), room - 12, kBoxFont);
    box.width = TextWidth(box.text, kBoxFont) + 12;
    if (!category.step) continue;
    if (by_distance) {
      float d = std::clamp(*category.distance, 0.0f, 1.0f);
      box.mark =
          kScaleMargin + static_cast<int>(d * static_cast<float>(kScaleWidth - 2 * kScaleMargin));
      // The box is centred on its mark, then pushed inside the picture; the mark stays at the
      // exact place. A distance of 0.5 puts the mark at 20 + 340 = 360.
      box.x = std::clamp(box.mark - box.width / 2, 0, kScaleWidth - box.width);
    } else {
      box.x = kScaleMargin + *category.step * column_width + 2;
    }
    // Takes the first lane whose last box ends at or before this one's left edge, else opens a new
    // lane, so boxes in a lane never overlap. In columns, a box of step 0 starts at 22, is at most
    // 222 wide and ends with its gap at 248, just where step 1 starts; the steps can share a lane
    // while boxes of one step stack.
    std::size_t lane = 0;
    while (lane < lane_end.size() && lane_end[lane] > box.x) ++lane;
    if (lane == lane_end.size()) lane_end.push_back(0);
    lane_end[lane] = box.x + box.width + 4;
    box.lane = static_cast<int>(lane);
  }
  // CASE ELSE codes in rows of their own below the scale.
  int else_lane = static_cast<int>(lane_end.size());
  int x = kScaleMargin;
  for (std::size_t k = 0; k < categories.size(); ++k) {
    if (categories[k].step) continue;
    // The first box of a row is placed without this test, so a row is never left empty.
    if (x > kScaleMargin && x + boxes[k].width > kScaleWidth) {
      ++else_lane;
      x = kScaleMargin;
    }
    boxes[k].x = x;
    boxes[k].lane = else_lane;
    x += boxes[k].width + 4;
  }
  return boxes;
}

constexpr std::string_view kScaleAxisId = "scale-axis";

// The axis from 0 to 2 with its values, and the names of the steps over
// their stretches of it: rounding gives 0 below a quarter of the way, 2
// from three quarters on.
void DrawScaleAxis(Markup* markup) {
  int span = kScaleWidth - 2 * kScaleMargin;
  SvgLine(markup, kScaleMargin, kAxisY, kScaleWidth - kScaleMargin, kAxisY, "scale-axis");
  // Each name sits at the middle of its stretch: with a span of 680 the stretches are 20 to 190,
  // 190 to 530 and 530 to 700, and the names stand at 105, 360 and 615.
  SvgText(markup, kScaleMargin + span / 8, 14, "step 0", Anchor::kMiddle, "step-name");
  SvgText(markup, kScaleMargin + span / 2, 14, "step 1", Anchor::kMiddle, "step-name");
  SvgText(markup, kScaleMargin + span * 7 / 8, 14, "step 2", Anchor::kMiddle, "step-name");
  constexpr std::array<std::string_view, 5> kValues = {"0", "0.5", "1", "1.5", "2"};
  for (int k = 0; k < 5; ++k) {
    int x = kScaleMargin + span * k / 4;
    SvgLine(markup, x, kAxisY - 4, x, kAxisY + 4, "scale-tick");
    SvgText(markup, x, kAxisY - 8, kValues[static_cast<std::size_t>(k)], Anchor::kMiddle,
            "axis-value");
  }
}

// The dashed lines at 0.5 and 1.5, down to the picture's foot.
void DrawStepBoundaries(int height, Markup* markup) {
  int span = kScaleWidth - 2 * kScaleMargin;
  for (int quarter : {1, 3}) {
    int x = kScaleMargin + span * quarter / 4;
    SvgLine(markup, x, kAxisY + 4, x, height - 4, "step-boundary");
  }
}

}  // namespace

// Call it once on a page that has pictures with shared_axis set, as they refer to the axis by its
// id. The enclosing svg has no size and takes no room itself.
void DefineScaleAxis(Markup* markup) {
  markup->Open("svg", {{"class", "shared-parts"}, {"width", "0"}, {"height", "0"},
                       {"aria-hidden", "true"}});
  markup->Open("defs");
  // Its copies take no rules of the style sheet: the size is its own.
  markup->Open("g", {{"id", kScaleAxisId}, {"font-size", "12"}, {"fill", "#1a1a1a"}});
  DrawScaleAxis(markup);
  markup->Close();
  markup->Close();
  markup->Close();
}

std::string ScaleBoxText(const ScaleCategory& category) {
  return Joined(category.codes, " + ") + std::string(kArrow) +
         (category.step ? IntText(*category.step) : std::string("none"));
}

void DrawScale(const ScalePictureInput& input, Markup* markup) {
  std::vector<PlacedBox> boxes = PlaceBoxes(input.categories);
  // At least one lane is kept, so a scale without categories still has room below its axis.
  int lanes = 1;
  for (const PlacedBox& box : boxes) lanes = std::max(lanes, box.lane + 1);
  int height = kAxisY + 10 + lanes * kLaneHeight + 4;
  Shortened shortened;
  OpenSvg(markup, kScaleWidth, height, input.title, "scale");
  if (input.shared_axis) {
    markup->Empty("use", {{"href", std::string("#") + std::string(kScaleAxisId)}});
  } else {
    DrawScaleAxis(markup);
  }
  DrawStepBoundaries(height, markup);
  // The lines from the axis to the boxes first, so that a box covers the
  // lines that pass behind it to boxes further down.
  for (const PlacedBox& box : boxes) {
    int y = kAxisY + 10 + box.lane * kLaneHeight;
    if (box.mark >= 0) SvgLine(markup, box.mark, kAxisY + 4, box.mark, y, "position-mark");
  }
  for (std::size_t k = 0; k < input.categories.size(); ++k) {
    const ScaleCategory& category = input.categories[k];
    const PlacedBox& box = boxes[k];
    int y = kAxisY + 10 + box.lane * kLaneHeight;
    int step = category.step ? *category.step : -1;
    std::string css =
        "scale-box " + std::string(step >= 0 && step <= 2 ? "v" + IntText(step) : "vn");
    std::string full = ScaleBoxText(category);
    // PlaceBoxes cut the text made by the same ScaleBoxText, so any difference here means that it
    // was shortened.
    if (box.text != full) NoteShortened(full, {box.text}, &shortened);
    markup->Open("g", {{"class", "category"}});
    // The box's text is its hover text too, unless shortened or without
    // a value.
    if (step < 0) {
      SvgRectWithTitle(markup, box.x, y, box.width, kBoxHeight, css,
                       full + ": CASE ELSE, no value in the fragment");
    } else if (box.text != full) {
      SvgRectWithTitle(markup, box.x, y, box.width, kBoxHeight, css, full);
    } else {
      SvgRect(markup, box.x, y, box.width, kBoxHeight, css);
    }
    SvgText(markup, box.x + 6, y + 15, box.text, Anchor::kStart,
            step == 2 ? "box-text light" : "box-text");
    markup->Close();
  }
  markup->Close();
  WriteShortenedList(shortened, markup);
}

}  // namespace report
