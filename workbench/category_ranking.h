// The per-cycle ranking of the profile correlations that the greedy chains
// read (ranked_chains.h), and its carrying from one combination cycle to the
// next, which ranks afresh only the rows the cycle changed.
#ifndef WORKBENCH_CATEGORY_RANKING_H_
#define WORKBENCH_CATEGORY_RANKING_H_

#include <cstdint>
#include <vector>

#include "workbench/category_ordering_carry.h"
#include "workbench/pass_state.h"
#include "workbench/table_index.h"

namespace workbench {

// A ranking, one row per category: every other category, most correlated
// first, as 2 x index + sole (see OrderingCarry::ranking).
//
// The scan's exchanges move each new best into position p + 1, so the
// category it places there is the first, in the arrangement, of those with
// the largest correlation, and when that correlation is above -1 and no other
// unplaced category shares it the arrangement does not matter: it is the one
// unplaced category with the largest correlation, the first unplaced entry of
// the ranking. After the chain every position holds the category placed
// there, so the chain alone is the new arrangement. Where a maximum is shared
// or not above -1 the chain is scanned as written.
struct Ranking {
  int stride = 0;
  // Every cell is written by the ranking of its row (row 0 is zero).
  UnfilledVector<std::uint16_t> entries;
  // Beside each entry its correlation, so that a chain reads both from the
  // same place.
  UnfilledVector<float> values;
  std::uint16_t* EntriesOf(int a) { return &entries[At(a) * At(stride)]; }
  float* ValuesOf(int a) { return &values[At(a) * At(stride)]; }
};

// A NaN orders in no ranking as the scan compares it; a cycle with one is
// scanned throughout. Whether rows 1..cc hold one; or, given `rows`, only
// those rows (where the others are known to hold none).
bool HoldsNaN(const Table2<float>& r, int cc, const std::vector<int>* rows = nullptr);

// Ranks every row of the correlations of categories 1..cc.
void RankAll(const Table2<float>& r, int cc, Ranking& ranking);

// The ranking of this cycle from the previous one's: a row that reached this
// cycle unchanged keeps its order for the others that did (their
// correlations are the same bits), and those that changed are put in by
// their new correlations; a changed row is ranked afresh. `oldOf` maps each
// category to its index in the previous cycle, 0 for a changed row. The
// result is the same as RankAll's.
void CarryRanking(const Table2<float>& r, int cc, const OrderingCarry& old, const std::vector<int>& oldOf,
                  Ranking& ranking);

}  // namespace workbench

#endif  // WORKBENCH_CATEGORY_RANKING_H_
