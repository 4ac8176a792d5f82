#include "report/html/palette.h"

#include <algorithm>

namespace report {

namespace {

// Eight samples of a perceptually uniform blue-green-yellow scale, lightest
// first; neighbours differ in lightness, so the order survives deuteranopia,
// protanopia, tritanopia and black-and-white print.
constexpr std::array<StageStyle, kPairStageCount> kStages = {{
    {"s1", "#fde725", "stopped in pass 1"},
    {"s2", "#a0da39", "stopped in pass 2"},
    {"s3", "#4ac16d", "stopped in pass 3"},
    {"s4", "#1fa187", "stopped in pass 4"},
    {"s5", "#277f8e", "stopped in pass 5"},
    {"s6", "#365c8d", "stopped in pass 6"},
    {"s7", "#46327e", "all six passes, dropped by the correlation check"},
    {"s8", "#440154", "retained"},
}};

constexpr std::array<StepStyle, 4> kSteps = {{
    {"v0", "#fde725"},
    {"v1", "#35b779"},
    {"v2", "#3b0f70"},
    {"vn", "#d9d9d9"},
}};

// Counts of a heat map, a single-hue scale from nearly white to dark blue.
// Dark text keeps a contrast of 4.5:1 up to the sixth shade, white text from
// the seventh.
constexpr std::array<std::string_view, kHeatShades> kHeat = {"#f7fbff", "#deebf7", "#c6dbef", "#9ecae1",
                                                   "#6baed6", "#4292c6", "#2171b5", "#084594"};

}  // namespace

const StageStyle& StyleOf(PairStage stage) { return kStages[static_cast<int>(stage)]; }

std::string FillRules() {
  std::string rules;
  auto add = [&rules](std::string_view css_class, std::string_view colour) {
    rules += '.';
    rules += css_class;
    rules += "{fill:";
    rules += colour;
    rules += "}\n";
  };
  for (const StageStyle& stage : kStages) add(stage.css_class, stage.colour);
  for (const StepStyle& step : kSteps) add(step.css_class, step.colour);
  for (std::size_t bin = 0; bin < kHeat.size(); ++bin) {
    add("h" + std::to_string(bin), kHeat[bin]);
  }
  add("hatch-ground", "#f7f7f7");
  for (std::size_t bin = 0; bin < kHeat.size(); ++bin) {
    rules += "ul.heat-key li.key" + std::to_string(bin) + "{border-left-color:" + std::string(kHeat[bin]) + "}\n";
  }
  return rules;
}

bool HeatBinTakesLightText(int bin) { return bin >= 6; }

std::string_view HeatShade(int bin) {
  return kHeat[static_cast<std::size_t>(std::clamp(bin, 0, kHeatShades - 1))];
}

const StepStyle& StyleOfStep(int step) {
  if (step < 0 || step > 2) return kSteps[3];
  return kSteps[step];
}

}  // namespace report
