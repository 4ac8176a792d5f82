// Walking the cases of a pair: the reference variable's line first, then the
// scaled variable's; a case counts when both code texts are non-empty and
// neither code is negative.
#ifndef WORKBENCH_CASE_PAIRS_H_
#define WORKBENCH_CASE_PAIRS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "workbench/case_file.h"
#include "workbench/pair_effects.h"
#include "workbench/run_state.h"

namespace workbench {

struct CasePair {
  const CaseColumn* reference;
  const CaseColumn* scaled;
};

// Opens (reads once per run) the reference case file, then the scaled one.
inline CasePair OpenCasePair(RunState& run, int referenceIndex, int scaledIndex) {
  CasePair pair;
  pair.reference = &run.effects->CaseColumnOf(referenceIndex);
  pair.scaled = &run.effects->CaseColumnOf(scaledIndex);
  return pair;
}

// Tables up to this size are counted four ways at once (in the first level
// of cache).
inline constexpr std::size_t kSplitCountCells = 1024;

// Counts the pair's cases once into `counts` by the places of their codes:
// rows by the scaled variable's place, columns by the reference variable's.
// The loop runs once per case, so it leaves no case out: the uncounted ones
// fall into the last row or column, which no pass reads.
inline void CountPlaces(const CasePair& files, int referenceIndex, int scaledIndex,
                        RunState::PairCounts& counts) {
  counts.referenceVar = referenceIndex;
  counts.scaledVar = scaledIndex;
  counts.cols = static_cast<std::size_t>(files.reference->noPlace()) + 1;
  const std::size_t rows = static_cast<std::size_t>(files.scaled->noPlace()) + 1;
  const std::size_t cols = counts.cols;
  const std::size_t size = rows * cols;
  const std::uint16_t* x = files.reference->places.data();
  const std::uint16_t* y = files.scaled->places.data();
  // Once the reference file has ended no further case is counted; a scaled
  // file that ends first leaves the rest out as well.
  const std::size_t n = std::min(files.reference->places.size(), files.scaled->places.size());
  auto cell = [&](std::size_t k) { return static_cast<std::size_t>(y[k]) * cols + x[k]; };
  if (size > kSplitCountCells) {
    counts.cells.assign(size, 0);
    std::int32_t* cells = counts.cells.data();
    for (std::size_t k = 0; k < n; ++k) cells[cell(k)] += 1;
    return;
  }
  // Successive cases mostly fall into the same few cells; counting them
  // into four tables in turn lets each increment go on without waiting for
  // the one before.
  counts.cells.assign(4 * size, 0);
  std::int32_t* cells = counts.cells.data();
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    cells[cell(k)] += 1;
    cells[size + cell(k + 1)] += 1;
    cells[2 * size + cell(k + 2)] += 1;
    cells[3 * size + cell(k + 3)] += 1;
  }
  for (; k < n; ++k) cells[cell(k)] += 1;
  for (std::size_t c = 0; c < size; ++c) cells[c] += cells[size + c] + cells[2 * size + c] + cells[3 * size + c];
  counts.cells.resize(size);
}

// Whether `counts` hold the cases of the pair of these two variables, in
// either role.
inline bool CountsOfPair(const RunState::PairCounts& counts, int referenceIndex, int scaledIndex) {
  return (counts.referenceVar == referenceIndex && counts.scaledVar == scaledIndex) ||
         (counts.referenceVar == scaledIndex && counts.scaledVar == referenceIndex);
}

// Calls visit(x, y) with the raw codes of every counted case, in case order.
template <typename Visit>
void ForEachCountedCase(RunState& run, const CasePair& files, int referenceIndex,
                        int scaledIndex, Visit&& visit) {
  const auto& ref = files.reference->codes;
  const auto& scl = files.scaled->codes;
  // Once the reference file has ended no further case numbers are visited;
  // a scaled file that ends first leaves the rest out as well.
  std::size_t count = ref.size() < scl.size() ? ref.size() : scl.size();
  for (std::size_t k = 0; k < count; ++k) {
    std::int16_t x = ref[k];
    std::int16_t y = scl[k];
    if (x == kNoCode || y == kNoCode) continue;
    if (x < 0 || y < 0) {
      const auto caseNumber = static_cast<std::int64_t>(k) + 1;
      if (x < 0) run.effects->WarnNegativeCode(referenceIndex, x, caseNumber);
      if (y < 0) run.effects->WarnNegativeCode(scaledIndex, y, caseNumber);
      continue;
    }
    visit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  }
}

}  // namespace workbench

#endif  // WORKBENCH_CASE_PAIRS_H_
