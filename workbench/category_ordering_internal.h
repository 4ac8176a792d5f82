// The ordering of the scaled categories split at the point where the profile
// correlations are known, so that the chain rules can be exercised on chosen
// correlations.
#ifndef WORKBENCH_CATEGORY_ORDERING_INTERNAL_H_
#define WORKBENCH_CATEGORY_ORDERING_INTERNAL_H_

#include "workbench/pass_state.h"

namespace workbench {

// Works from ProfileCorrelation(a, b), a < b, for the pass's categoryCount:
// mirrors and sums the correlations, picks the anchor, builds ScaleOrder and
// the best earlier correlations.
void OrderFromCorrelations(PassState& pass);

}  // namespace workbench

#endif  // WORKBENCH_CATEGORY_ORDERING_INTERNAL_H_
