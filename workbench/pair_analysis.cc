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
    ApplyCombinations(run, pass);
  }
  switch (ScaleReport(run, pass)) {
    case ScaleExit::kFewCategories:
      StructureTest(run, pass, StructureEntry::kFewCategories);
      return;
    case ScaleExit::kRejected:
      StructureTest(run, pass, StructureEntry::kRejectedScale);
      return;
    case ScaleExit::kToRecode:
      break;
  }
  if (GenerateRecodeFragment(run, pass) == RecodeExit::kDichotomy) {
    StructureTest(run, pass, StructureEntry::kDichotomy);
  } else {
    StructureTest(run, pass, StructureEntry::kNormal);
  }
}

}  // namespace workbench
