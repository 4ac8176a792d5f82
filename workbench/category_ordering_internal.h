// The ordering of the scaled categories split at the point where the profile
// correlations are known, so that the chain rules can be exercised on chosen
// correlations.
#ifndef WORKBENCH_CATEGORY_ORDERING_INTERNAL_H_
#define WORKBENCH_CATEGORY_ORDERING_INTERNAL_H_

#include "workbench/pass_state.h"

namespace workbench {

// How each greedy chain finds the next category: from a per-cycle ranking of
// the correlations wherever that gives the scan's answer (the program), or
// always by the scan itself (for comparing the two).
enum class ChainSearch { kRanked, kScan };

// Works from ProfileCorrelation(a, b), a < b, for the pass's categoryCount:
// mirrors and sums the correlations, picks the anchor, builds ScaleOrder and
// the best earlier correlations. Everything is computed afresh; nothing is
// read from or left in orderingCarry, which only OrderCategories keeps.
void OrderFromCorrelations(PassState& pass, ChainSearch search = ChainSearch::kRanked);

}  // namespace workbench

#endif  // WORKBENCH_CATEGORY_ORDERING_INTERNAL_H_
