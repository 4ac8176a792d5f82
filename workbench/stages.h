// The stages of one pass of the pair analysis. Each works on the run state
// and the pass state; the pass driver chains them by their exits.
#ifndef WORKBENCH_STAGES_H_
#define WORKBENCH_STAGES_H_

#include "workbench/pass_state.h"
#include "workbench/run_state.h"

namespace workbench {

// Pass header on the console, case files read, CrossCounts counted, pair
// listing begun in memory (pass 1) with its date line, pass header in the
// listing, summary file opened (passes 1 and 2).
void CrossTabulate(RunState& run, PassState& pass);

// At the end of a pass: CrossCounts cleared where it was written and kept in
// the run for the next pass of its shape.
void GiveBackCrossCounts(RunState& run, PassState& pass);

// PresentCode, category counts, totals, CategoryCounts, chi-square terms,
// passThreshold, CyclesPresent. Entered at the start of every cycle.
void PrepareTables(RunState& run, PassState& pass);

// Profile correlations, anchor, ScaleOrder, best earlier correlations.
// Returns false when a category is constant (the message has been written to
// the listing; the pass goes to its closing).
bool OrderCategories(RunState& run, PassState& pass);

// Applies the combination rules. Returns true when entries were recorded
// (the tables have been cleared for the next cycle); false when nothing is
// left to combine.
bool FindCombinations(RunState& run, PassState& pass);

// Merges the whole log into CrossCounts, writes the combination line and
// removes merged categories. Between cycles the line stays empty and the
// per-cycle counters are reset for the next cycle; the final application,
// made by the structure test, lists the log and leaves the counters to it.
enum class Relisting { kBeforeNextCycle, kFinal };
void ApplyCombinations(RunState& run, PassState& pass, Relisting relisting);

// A scale is rejected in one of two ways: at once, before its table is
// printed, or only after it has been printed and recoded, when passes 5 and
// 6 find that it does not reproduce the earlier scales; the pass then fails
// at its structure test.
enum class ScaleExit {
  kToRecode,             // the scale stands
  kRejectedAfterRecode,  // recode fragment still written, then the pass fails
  kFewCategories,        // fewer than three categories: no structure
  kRejectedAtOnce,       // no table, no recode fragment
};
ScaleExit ScaleReport(RunState& run, PassState& pass);

enum class RecodeExit { kNormal, kDichotomy };
RecodeExit GenerateRecodeFragment(RunState& run, PassState& pass);

// The points at which a pass enters its closing step.
enum class StructureEntry {
  kNormal,
  kRejectedAfterRecode,  // the normal closing, but the pass fails
  kFewCategories,
  kDichotomy,
  kRejectedAtOnce,
  kEarlyAbort,
};
void StructureTest(RunState& run, PassState& pass, StructureEntry entry);

// One whole pass: the stages above in order.
void PairAnalysis(RunState& run);

// One whole pair, the one named by referenceVar, scaledVar and
// pairListingName: its passes until one fails, then, after six, its
// correlation check; the pair's record in `pair`.
void RunPair(RunState& run);

// After six successful passes: the three scale correlations of the pair.
void CorrelationCheck(RunState& run);

// Joins, sorts and copies the summary at the end of a complete run.
void SummaryCollator(RunState& run);

}  // namespace workbench

#endif  // WORKBENCH_STAGES_H_
