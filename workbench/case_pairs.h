// Walking the cases of a pair: the reference variable's line first, then the
// scaled variable's; a case counts when both code texts are non-empty and
// neither code is negative.
#ifndef WORKBENCH_CASE_PAIRS_H_
#define WORKBENCH_CASE_PAIRS_H_

#include <cstddef>
#include <cstdint>

#include "workbench/case_file.h"
#include "workbench/run_state.h"

namespace workbench {

// True when the variable's negative codes, if any, need no more warning.
bool NegativesSettled(const RunState& run, int index, const CaseColumn& column);

// Reports the first negative code of a variable, once per run.
void WarnNegativeCode(RunState& run, int index, std::int32_t code, std::int64_t caseNumber);

struct CasePair {
  const CaseColumn* reference;
  const CaseColumn* scaled;
};

// Opens (reads once per run) the reference case file, then the scaled one.
CasePair OpenCasePair(RunState& run, int referenceIndex, int scaledIndex);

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
      if (x < 0) WarnNegativeCode(run, referenceIndex, x, static_cast<std::int64_t>(k) + 1);
      if (y < 0) WarnNegativeCode(run, scaledIndex, y, static_cast<std::int64_t>(k) + 1);
      continue;
    }
    visit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  }
}

}  // namespace workbench

#endif  // WORKBENCH_CASE_PAIRS_H_
