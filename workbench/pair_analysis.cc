#include "workbench/stages.h"

#include <optional>
#include <utility>

#include "workbench/pair_output.h"

namespace workbench {

namespace {

// The stages of a pass after the cross table, up to the point at which the
// pass enters its closing step.
StructureEntry RunToStructureTest(RunState& run, PassState& pass) {
  // Combination cycles: each cycle that records combinations merges them
  // and starts over; a cycle that finds nothing leaves the order final.
  for (;;) {
    PrepareTables(run, pass);
    if (!OrderCategories(run, pass)) return StructureEntry::kEarlyAbort;
    if (!FindCombinations(run, pass)) break;
    ApplyCombinations(run, pass, Relisting::kBeforeNextCycle);
  }
  const ScaleExit scale = ScaleReport(run, pass);
  switch (scale) {
    case ScaleExit::kFewCategories:
      return StructureEntry::kFewCategories;
    case ScaleExit::kRejectedAtOnce:
      return StructureEntry::kRejectedAtOnce;
    case ScaleExit::kToRecode:
    case ScaleExit::kRejectedAfterRecode:
      break;
  }
  if (GenerateRecodeFragment(run, pass) == RecodeExit::kDichotomy) {
    return StructureEntry::kDichotomy;
  }
  if (scale == ScaleExit::kRejectedAfterRecode) return StructureEntry::kRejectedAfterRecode;
  return StructureEntry::kNormal;
}

}  // namespace

void PairAnalysis(RunState& run) {
  PassState pass;
  CrossTabulate(run, pass);
  if (run.answers.recordPasses) pass.record.table = CountedTableOf(pass);
  const StructureEntry entry = RunToStructureTest(run, pass);
  StructureTest(run, pass, entry);
  run.pair.ending.pass = run.passIndex;
  run.pair.ending.reason = PassReasonOf(entry, !(run.passResult < run.passThreshold));
  if (run.answers.recordPasses) run.pair.passes.push_back(CompletedPassRecord(run, pass, entry));
  GiveBackCrossCounts(run, pass);
}

}  // namespace workbench

namespace workbench {

void RunPair(RunState& run) {
  run.effects->SummaryNewPair();
  run.pair = PairRecord{run.referenceVar, run.scaledVar, run.pairListingName, {}, std::nullopt, {}};
  for (int p = 1; p <= kPassCount; ++p) {
    run.passIndex = p;
    run.passResult = 0.0f;
    run.effects->MarkPass(p);
    PairAnalysis(run);
    if (run.passResult < run.passThreshold) return;
    std::swap(run.referenceVar, run.scaledVar);
  }
  run.effects->MarkCheck();
  CorrelationCheck(run);
}

}  // namespace workbench
