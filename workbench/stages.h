// The stages of one pass of the pair analysis. Each works on the run state
// and the pass state; the pass driver chains them by their exits.
#ifndef WORKBENCH_STAGES_H_
#define WORKBENCH_STAGES_H_

#include "workbench/pass_state.h"
#include "workbench/stage_exits.h"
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

// The working tables of a pass, zero, for `cc` categories over `rc`
// reference categories: made by the first cycle's PrepareTables.
void CreateWorkingTables(PassState& pass, int cc, int rc);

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

// The scale of the pass: its table, its checks, ScaleValue.
ScaleExit ScaleReport(RunState& run, PassState& pass);

// The recode fragment in the listing and on the console, and RecodeMap.
RecodeExit GenerateRecodeFragment(RunState& run, PassState& pass);

// The closing step of a pass, entered at `entry`.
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
