/*
 * Draws the report's three pictures as SVG into a Markup, computing all positions in whole units
 * before anything is written. The funnel scales its bars to the largest count, the heat map shades
 * cells by CountBin, and the scale picture has PlaceBoxes arrange the categories before DrawScale
 * draws them. Text room is estimated from byte counts by TextWidth.
 */
#include "report/pictures.h"

#include <algorithm>
#include <array>

#include "report/palette.h"
#include "report/svg.h"

namespace report {

namespace {

constexpr int kHeatBins = 8;

int TextWidth(const std::string& text, int per_char) {
  // Bytes overcount multi-byte letters a little, which only adds room.
  return per_char * static_cast<int>(std::min<std::size_t>(text.size(), 40));
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

}  // namespace

// Rounds up, so any positive count gets at least bin 1 and stays apart from 0. With 8 bins and a
// largest count of 100, count 1 gives (7 + 99) / 100 = 1, count 50 gives 449 / 100 = 4 and count
// 100 gives 7. The final minimum holds counts above the largest in the last bin.
int CountBin(std::int64_t count, std::int64_t largest, int bins) {
  if (count <= 0 || largest <= 0) return 0;
  std::int64_t scaled = (count * (bins - 1) + largest - 1) / largest;
  return static_cast<int>(std::min<std::int64_t>(scaled, bins - 1));
}

void DrawFunnel(const std::vector<FunnelBar>& bars, Markup* markup) {
  constexpr int kLabelRoom = 130, kBarRoom = 420, kBarHeight = 22, kGap = 6;
  // Starts at 1 so that the division below also works when every count is 0.
  std::int64_t widest = 1;
  for (const FunnelBar& bar : bars) widest = std::max(widest, bar.count);
  int height = static_cast<int>(bars.size()) * (kBarHeight + kGap) + kGap;
  OpenSvg(markup, kLabelRoom + kBarRoom + 80, height, "Funnel: pairs reaching each pass", "funnel");
  int y = kGap;
  for (const FunnelBar& bar : bars) {
    // Multiplies before dividing to keep the fraction: 50 of 200 gives a bar 105 wide, starting at
    // 130 + 157 = 287.
    int width = static_cast<int>(bar.count * kBarRoom / widest);
    int x = kLabelRoom + (kBarRoom - width) / 2;
    SvgText(markup, kLabelRoom - 8, y + 16, bar.label, Anchor::kEnd, "funnel-label");
    // A pass that no pair reached still shows a sliver of width 1.
    SvgRect(markup, x, y, std::max(width, 1), kBarHeight, "funnel-bar");
    SvgText(markup, kLabelRoom + kBarRoom + 8, y + 16, IntText(bar.count), Anchor::kStart,
            "funnel-count");
    y += kBarHeight + kGap;
  }
  markup->Close();
}

void DrawHeatMap(const HeatMapInput& input, Markup* markup) {
  constexpr int kFont = 7;
  std::size_t rows = input.row_labels.size(), columns = input.column_labels.size();
  // A table of many codes (an income in units) would give thousands of cells
  // with their texts: above kDetailedHeatCells the cells of one shade are one
  // path and the counts stay in the hover texts of the rows.
  bool detailed = rows * columns <= kDetailedHeatCells;
  int cell = detailed ? 44 : 12;
  // Margins grow with the longest label: a row label of 10 bytes needs 32 + 70 = 102.
  int left = 24, top = 24;
  for (const std::string& label : input.row_labels)
    left = std::max(left, 32 + TextWidth(label, kFont));
  for (const std::string& label : input.column_labels)
    top = std::max(top, 40 + TextWidth(label, kFont));
  // The axis names run along the top and up the left side.
  int columns_width = cell * static_cast<int>(columns);
  int rows_height = cell * static_cast<int>(rows);
  // Room an axis name needs beyond the table, negative when it fits. Three cells of 44 make 132,
  // so a name of 20 bytes at 8 each asks for 28 more.
  int column_name_room = TextWidth(input.column_axis, 8) - columns_width;
  int row_name_room = TextWidth(input.row_axis, 8) - rows_height;
  std::int64_t largest = 0;
  for (const auto& row : input.counts) {
    for (std::int64_t count : row) largest = std::max(largest, count);
  }
  // The labels set the size of the table; a row or cell absent from the counts reads as 0.
  auto count_at = [&](std::size_t r, std::size_t c) -> std::int64_t {
    return r < input.counts.size() && c < input.counts[r].size() ? input.counts[r][c] : 0;
  };
  int width = left + columns_width + std::max(column_name_room, 0) + 8;
  int height = top + rows_height + std::max(row_name_room, 0) + 8;
  OpenSvg(markup, width, height, input.title, "heat-map");
  SvgText(markup, left, 14, input.column_axis, Anchor::kStart, "axis-name");
  SvgTextUpward(markup, 14, top + rows_height, input.row_axis, Anchor::kStart, "axis-name");
  for (std::size_t c = 0; c < columns; ++c) {
    int x = left + cell * static_cast<int>(c) + cell / 2 + 4;
    SvgTextUpward(markup, x, top - 6, input.column_labels[c], Anchor::kStart, "code-label");
  }
  // One path per shade, filled only when the map is not detailed; otherwise all stay empty and the
  // last loop draws nothing.
  std::array<RectPath, kHeatBins> shades;
  for (std::size_t r = 0; r < rows; ++r) {
    int y = top + cell * static_cast<int>(r);
    SvgText(markup, left - 6, y + cell / 2 + 4, input.row_labels[r], Anchor::kEnd, "code-label");
    for (std::size_t c = 0; c < columns; ++c) {
      std::int64_t count = count_at(r, c);
      int bin = CountBin(count, largest, kHeatBins);
      int x = left + cell * static_cast<int>(c);
      if (!detailed) {
        shades[static_cast<std::size_t>(bin)].Add(x, y, cell, cell);
        continue;
      }
      std::string hover =
          input.row_labels[r] + " \xC3\x97 " + input.column_labels[c] + ": " + IntText(count);
      SvgRectWithTitle(markup, x, y, cell, cell, "heat h" + IntText(bin), hover);
      SvgText(markup, x + cell / 2, y + cell / 2 + 4, IntText(count), Anchor::kMiddle,
              HeatBinTakesLightText(bin) ? "count light" : "count");
    }
  }
  for (int bin = 0; bin < kHeatBins; ++bin) {
    const RectPath& shade = shades[static_cast<std::size_t>(bin)];
    if (!shade.empty()) SvgPath(markup, shade.data(), "heat h" + IntText(bin));
  }
  markup->Close();
}

namespace {

struct PlacedBox {
  int x = 0, width = 0, lane = 0;
  // Real places start at kScaleMargin, so -1 cannot be mistaken for one.
  int mark = -1;  // the exact place on the axis, when known
};

constexpr int kScaleWidth = 640, kScaleMargin = 16, kLaneHeight = 28, kBoxHeight = 22;

// Codes 3 and 5 merged at step 1 read "3+5 → 1". PlaceBoxes measures this same text, so box and
// label agree.
std::string BoxLabel(const ScaleCategory& category) {
  std::string label = Joined(category.codes, "+");
  label += category.step ? " \xE2\x86\x92 " + IntText(*category.step) : " \xE2\x86\x92 none";
  return label;
}

// Boxes along the axis: by distance when every valued category has one,
// otherwise in three columns, one per step, in scale order within each.
std::vector<PlacedBox> PlaceBoxes(const std::vector<ScaleCategory>& categories) {
  bool by_distance = true;
  for (const ScaleCategory& category : categories) {
    // One valued category without a distance switches the whole picture to columns; categories
    // without a step have no say.
    if (category.step && !category.distance) by_distance = false;
  }
  std::vector<PlacedBox> boxes(categories.size());
  std::vector<int> lane_end;  // right edge of the last box per lane
  int column_width = (kScaleWidth - 2 * kScaleMargin) / 3;
  for (std::size_t k = 0; k < categories.size(); ++k) {
    const ScaleCategory& category = categories[k];
    PlacedBox& box = boxes[k];
    box.width = TextWidth(BoxLabel(category), 7) + 12;
    // Columns are (640 - 32) / 3 = 202 wide, so a box is at most 198. A full box of step 0 then
    // runs from 18 to 216 and, with its gap of 4, ends at 220, just where step 1 begins, so both
    // fit in one lane.
    if (!by_distance) box.width = std::min(box.width, column_width - 4);
    // Its width is already set, which the loop for CASE ELSE codes needs.
    if (!category.step) continue;
    if (by_distance) {
      float d = std::clamp(*category.distance, 0.0f, 1.0f);
      box.mark =
          kScaleMargin + static_cast<int>(d * static_cast<float>(kScaleWidth - 2 * kScaleMargin));
      // Centres the box on its mark but keeps it inside the picture: distance 0.5 puts the mark at
      // 320 and a box of width 100 at 270. At distance 0 the box starts at 0 instead of left of
      // the edge.
      box.x = std::clamp(box.mark - box.width / 2, 0, kScaleWidth - box.width);
    } else {
      box.x = kScaleMargin + *category.step * column_width + 2;
    }
    // Takes the first lane whose last box ends at or before this one's start. After a box at 20 of
    // width 60, lane 0 ends at 84, so a box at 50 goes to lane 1.
    std::size_t lane = 0;
    while (lane < lane_end.size() && lane_end[lane] > box.x) ++lane;
    if (lane == lane_end.size()) lane_end.push_back(0);
    lane_end[lane] = box.x + box.width + 4;
    box.lane = static_cast<int>(lane);
  }
  // CASE ELSE codes in a row of their own below the scale.
  int else_lane = static_cast<int>(lane_end.size());
  int x = kScaleMargin;
  for (std::size_t k = 0; k < categories.size(); ++k) {
    if (categories[k].step) continue;
    boxes[k].x = x;
    boxes[k].lane = else_lane;
    x += boxes[k].width + 4;
  }
  return boxes;
}

}  // namespace

void DrawScale(const ScalePictureInput& input, Markup* markup) {
  std::vector<PlacedBox> boxes = PlaceBoxes(input.categories);
  // At least one lane, so a scale without categories still has height.
  int lanes = 1;
  for (const PlacedBox& box : boxes) lanes = std::max(lanes, box.lane + 1);
  int axis_y = 30;
  int height = axis_y + 10 + lanes * kLaneHeight + 4;
  OpenSvg(markup, kScaleWidth, height, input.title, "scale");
  SvgLine(markup, kScaleMargin, axis_y, kScaleWidth - kScaleMargin, axis_y, "scale-axis");
  // Where the rounding to 0, 1 and 2 changes: a quarter and three quarters
  // of the way.
  int span = kScaleWidth - 2 * kScaleMargin;
  for (int quarter : {1, 3}) {
    // With a span of 608 the boundaries fall at 168 and 472.
    int x = kScaleMargin + span * quarter / 4;
    SvgLine(markup, x, axis_y - 6, x, height - 4, "step-boundary");
  }
  SvgText(markup, kScaleMargin, axis_y - 8, "step 0", Anchor::kStart, "step-name");
  SvgText(markup, kScaleWidth / 2, axis_y - 8, "step 1", Anchor::kMiddle, "step-name");
  SvgText(markup, kScaleWidth - kScaleMargin, axis_y - 8, "step 2", Anchor::kEnd, "step-name");
  for (std::size_t k = 0; k < input.categories.size(); ++k) {
    const ScaleCategory& category = input.categories[k];
    const PlacedBox& box = boxes[k];
    int y = axis_y + 10 + box.lane * kLaneHeight;
    // -1 stands for no step and, like any step outside 0 to 2, gets the class "vn".
    int step = category.step ? *category.step : -1;
    std::string css =
        "scale-box " + std::string(step >= 0 && step <= 2 ? "v" + IntText(step) : "vn");
    // Groups mark, box and text of one category; the Close in this loop ends the group, the one
    // after it the picture.
    markup->Open("g", {{"class", "category"}});
    if (box.mark >= 0) SvgLine(markup, box.mark, axis_y - 5, box.mark, y, "position-mark");
    SvgRectWithTitle(markup, box.x, y, box.width, kBoxHeight, css, category.hover);
    SvgText(markup, box.x + 6, y + 15, BoxLabel(category), Anchor::kStart,
            step == 2 ? "box-text light" : "box-text");
    markup->Close();
  }
  markup->Close();
}

}  // namespace report
