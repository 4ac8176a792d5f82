// The state of one merovant run: the answers, the variable list, the roles of
// the current pass and the static per-pass tables that live for the whole
// run (zero at the start, never cleared).
#ifndef WORKBENCH_RUN_STATE_H_
#define WORKBENCH_RUN_STATE_H_

#include <array>
#include <cmath>
#include <limits>
#include <cstdint>
#include <string>
#include <vector>

#include "workbench/case_file.h"
#include "workbench/variable_list.h"

namespace text {
class Console;
class FileTable;
class TextWriter;
}  // namespace text

namespace workbench {

// Codes 0..999 and positions 0..1000 fit the static tables, so width-3
// variables never index outside them.
inline constexpr int kMaxCode = 999;
inline constexpr int kMaxPosition = 1000;
inline constexpr int kPassCount = 6;

using CodeRow = std::array<float, kMaxCode + 1>;
using PositionRow = std::array<float, kMaxPosition + 1>;

struct RunState {
  // Where the run reads and writes. Not owned.
  text::Console* console = nullptr;
  text::FileTable* files = nullptr;

  // Answers.
  std::string variableListPath;
  float variableCount = 0.0f;
  float sampleSize = 0.0f;
  float firstVariable = 0.0f;
  int variableCountM = 0;  // variableCount as an integer

  VariableList variables;  // entries 0..M
  CaseStore cases;         // parsed case files, read once per run

  // Roles and outcome of the current pass.
  int referenceVar = 0;
  int scaledVar = 0;
  int passIndex = 0;
  float passResult = 0.0f;
  float passThreshold = 0.0f;
  std::string pairListingName;

  // Static per-pass tables, rows for pass index 0..6.
  std::array<CodeRow, kPassCount + 1> RecodeMap{};
  std::array<PositionRow, kPassCount + 1> PresentCode{};
  std::array<PositionRow, kPassCount + 1> ScaleValue{};
  std::array<float, kPassCount + 1> ValueChangeCount{};

  float scatterRowMax = 0.0f;
  float scatterColMax = 0.0f;

  // The summary file holds the pass-1 half of the current pair's header
  // line, waiting for its pass-2 field.
  bool summaryHalfStanding = false;
  // The same, for the bytes that have reached the file: what a signal
  // handler, which cannot flush the buffers, has to complete.
  bool summaryHalfOnDisk = false;
};

// The console channel and the open pair listing and summary file.
text::TextWriter& ConsoleOut(RunState& run);
text::TextWriter& ListingOut(RunState& run);
text::TextWriter& SummaryOut(RunState& run);

// Real-to-integer conversion: to the nearest integer, ties to the even
// neighbour (the default rounding mode). Values outside 32 bits saturate,
// NaN gives the lowest value.
inline std::int32_t RoundToInt(float value) {
  float r = std::nearbyint(value);
  if (!(r > -2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace workbench

#endif  // WORKBENCH_RUN_STATE_H_
