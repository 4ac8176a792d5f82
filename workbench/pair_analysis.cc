#include "workbench/stages.h"

namespace workbench {

void PairAnalysis(RunState& run) {
  PassState pass;
  CrossTabulate(run, pass);
  // Combination cycles: each cycle that records combinations merges them
  // and starts over; a cycle that finds nothing leaves the order final.
  for (;;) {
    PrepareTables(run, pass);
    if (!OrderCategories(run, pass)) {
      StructureTest(run, pass, StructureEntry::kEarlyAbort);
      return;
    }
    if (!FindCombinations(run, pass)) break;
    ApplyCombinations(run, pass, Relisting::kBeforeNextCycle);
  }
  const ScaleExit scale = ScaleReport(run, pass);
  switch (scale) {
    case ScaleExit::kFewCategories:
      StructureTest(run, pass, StructureEntry::kFewCategories);
      return;
    case ScaleExit::kRejectedAtOnce:
      StructureTest(run, pass, StructureEntry::kRejectedAtOnce);
      return;
    case ScaleExit::kToRecode:
    case ScaleExit::kRejectedAfterRecode:
      break;
  }
  if (GenerateRecodeFragment(run, pass) == RecodeExit::kDichotomy) {
    StructureTest(run, pass, StructureEntry::kDichotomy);
  } else if (scale == ScaleExit::kRejectedAfterRecode) {
    StructureTest(run, pass, StructureEntry::kRejectedAfterRecode);
  } else {
    StructureTest(run, pass, StructureEntry::kNormal);
  }
}

}  // namespace workbench
