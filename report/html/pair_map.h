// The M x M map of a run: one cell per pair examined, coloured by how far
// the pair got, retained pairs marked by a diamond and linked to their
// section. Up to kDetailedMapLimit variables every cell is an element with
// its own hover text; above it the cells of one colour are drawn as one
// path of runs, which keeps a map of 80,000 pairs small and quick to render,
// and a script gives the hover text from a compact table.
#ifndef REPORT_PAIR_MAP_H_
#define REPORT_PAIR_MAP_H_

#include <string>
#include <vector>

#include "report/html/markup.h"
#include "report/html/palette.h"

namespace report {

inline constexpr int kDetailedMapLimit = 60;

struct PairCell {
  int row = 0;     // 0-based list position of the later variable (j)
  int column = 0;  // 0-based list position of the earlier variable (i)
  PairStage stage = PairStage::kPass1;
  std::string description;  // names, decision and reason: the hover text
  std::string summary;      // decision and reason alone, shared by many pairs
  std::string link;         // "#pair-3-12" for a retained pair, else empty
};

struct PairMapInput {
  std::vector<std::string> axis_names;   // one per variable, list order
  std::vector<std::string> axis_labels;  // hover texts of the names (name and label), or empty
  std::vector<PairCell> cells;
};

void DrawPairMap(const PairMapInput& input, Markup* markup);

// The runs of equal cells in one row: [first, last] columns of one stage.
struct CellRun {
  int row = 0;
  int first = 0;
  int last = 0;
  PairStage stage = PairStage::kPass1;
};
// Cells sorted by row and column; neighbours of the same stage join.
std::vector<CellRun> CellRuns(const std::vector<PairCell>& cells);

}  // namespace report

#endif  // REPORT_PAIR_MAP_H_
