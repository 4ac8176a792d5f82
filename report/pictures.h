// The small pictures of the report: the funnel of a run, the heat map of a
// table of counts, and the scale of one variable.
#ifndef REPORT_PICTURES_H_
#define REPORT_PICTURES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/markup.h"

namespace report {

struct FunnelBar {
  std::string label;
  std::int64_t count = 0;
};
// Horizontal bars, widest first, centred as a funnel; the count beside each.
void DrawFunnel(const std::vector<FunnelBar>& bars, Markup* markup);

struct HeatMapInput {
  std::string title;                    // names the picture
  std::string row_axis, column_axis;    // variable names
  std::vector<std::string> row_labels;  // code and value label
  std::vector<std::string> column_labels;
  std::vector<std::vector<std::int64_t>> counts;  // [row][column]
};
// Darker is more; up to kDetailedHeatCells cells every cell shows its count.
inline constexpr std::size_t kDetailedHeatCells = 400;
void DrawHeatMap(const HeatMapInput& input, Markup* markup);

// One line of a recode: the category's code and the codes merged into it.
struct ScaleCategory {
  std::vector<std::string> codes;  // code texts, own code first
  std::string hover;               // codes with their value labels
  std::optional<int> step;         // 0, 1, 2; none for CASE ELSE codes
  std::optional<float> distance;   // 0 to 1 along the scale, when known
};
struct ScalePictureInput {
  std::string title;
  std::vector<ScaleCategory> categories;  // in scale order, CASE ELSE last
};
void DrawScale(const ScalePictureInput& input, Markup* markup);

// 0..bins-1 for count against the largest count (0 stays 0, the largest
// gets bins-1), in integers so the bins never depend on rounding.
int CountBin(std::int64_t count, std::int64_t largest, int bins);

}  // namespace report

#endif  // REPORT_PICTURES_H_
