// Walking the cases of a pair: the reference variable's line first, then the
// scaled variable's; a case counts when both code texts are non-empty and
// neither code is negative.
#ifndef WORKBENCH_CASE_PAIRS_H_
#define WORKBENCH_CASE_PAIRS_H_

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
