// The small pictures of the report: the funnel of a run, the heat map of a
// table of counts, and the scale of one variable.
#ifndef REPORT_PICTURES_H_
#define REPORT_PICTURES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/html/markup.h"

namespace report {

struct FunnelBar {
  std::string label;
  std::int64_t count = 0;
};
// Horizontal bars, widest first, centred as a funnel; the count beside each.
void DrawFunnel(const std::vector<FunnelBar>& bars, Markup* markup);

struct HeatMapInput {
  std::string title;                    // names the picture
  std::string row_axis, column_axis;    // the variables, with their labels
  std::vector<std::string> row_labels;  // code and value label, in the order drawn
  std::vector<std::string> column_labels;
  // The step (0, 1, 2; -1: none) of each row and column on the scale found,
  // when the rows and columns are ordered by it: a line parts the steps and
  // the step is written beside them. Empty: no steps.
  std::vector<int> row_steps, column_steps;
  std::vector<std::vector<std::int64_t>> counts;  // [row][column]
  // Each cell shows and is shaded by its share of the row (the profile of
  // the row's category) instead of its count.
  bool row_percentages = false;
  // List the whole texts of shortened labels below the picture (off for a
  // second picture of the same table).
  bool list_shortened = true;
};
// Darker is more; up to kDetailedHeatCells cells every cell shows its
// number. Labels are wrapped and, where still too long, shortened: the
// whole text is then its hover text and stands in a list below the
// picture. A key of the shades follows the picture.
inline constexpr std::size_t kDetailedHeatCells = 400;
void DrawHeatMap(const HeatMapInput& input, Markup* markup);

// A category of a scale: its codes (own code first) on one step.
struct ScaleCategory {
  std::vector<std::string> codes;  // code texts with their value labels
  std::optional<int> step;         // 0, 1, 2; none for CASE ELSE codes
  std::optional<float> distance;   // 0 to 1 along the scale, when known
};
struct ScalePictureInput {
  std::string title;
  std::vector<ScaleCategory> categories;  // in scale order, CASE ELSE last
  // Draw the axis by a reference to the page's one (DefineScaleAxis), which
  // keeps a page of hundreds of scales small.
  bool shared_axis = false;
};
// The axis of the scale pictures, once on a page.
void DefineScaleAxis(Markup* markup);
// The categories as boxes along an axis from 0 to 2; the whole text of a
// shortened box label is its hover text and stands in a list below.
void DrawScale(const ScalePictureInput& input, Markup* markup);

// The text of a box of the scale picture: "4 = stimme zu + 9 → 1".
std::string ScaleBoxText(const ScaleCategory& category);

// The shades of the key of a heat map: per shade the numbers it stands for
// ("0", "1–12"), empty for a shade no number takes.
std::vector<std::string> HeatKeyRanges(std::int64_t largest, int bins);

// 0..bins-1 for count against the largest count (0 stays 0, the largest
// gets bins-1), in integers so the bins never depend on rounding.
int CountBin(std::int64_t count, std::int64_t largest, int bins);

}  // namespace report

#endif  // REPORT_PICTURES_H_
