// Colours of the report. One sequential scale, light to dark, for how far a
// pair got: it stays ordered for readers with any colour-vision deficiency
// and in grey print. Retained pairs carry a symbol as well, never colour
// alone.
#ifndef REPORT_PALETTE_H_
#define REPORT_PALETTE_H_

#include <array>
#include <string>
#include <string_view>

namespace report {

// How far a pair got: stopped in pass 1..6, dropped by the correlation
// check, or retained.
enum class PairStage {
  kPass1,
  kPass2,
  kPass3,
  kPass4,
  kPass5,
  kPass6,
  kDroppedByCheck,
  kRetained,
};
inline constexpr int kPairStageCount = 8;

struct StageStyle {
  std::string_view css_class;  // "s1".."s8", also the key of the legend
  std::string_view colour;     // fill, "#rrggbb"
  std::string_view legend;     // English legend text
};

const StageStyle& StyleOf(PairStage stage);

// Colours of the three steps 0, 1, 2 of a scale, light to dark, and of a
// code without a value (CASE ELSE).
struct StepStyle {
  std::string_view css_class;
  std::string_view colour;
};
const StepStyle& StyleOfStep(int step);  // 0, 1, 2; anything else: no value

// The shades of a heat map's counts, lightest first, and whether the
// count written on a shade is white (else dark).
inline constexpr int kHeatShades = 8;
std::string_view HeatShade(int bin);
bool HeatBinTakesLightText(int bin);

// Style sheet rules giving every stage and step class its fill.
std::string FillRules();

}  // namespace report

#endif  // REPORT_PALETTE_H_
