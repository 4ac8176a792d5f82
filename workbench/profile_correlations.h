// The profile correlations of the scaled categories: the Pearson
// correlation of every two rows of CategoryCounts, and their taking over
// from the previous combination cycle for the rows it left unchanged.
#ifndef WORKBENCH_PROFILE_CORRELATIONS_H_
#define WORKBENCH_PROFILE_CORRELATIONS_H_

#include <cmath>
#include <cstdint>
#include <vector>

#include "workbench/category_ordering_carry.h"
#include "workbench/pass_state.h"

namespace workbench {

// The sums of a row of rc counts (RowSums).
RowSums SumsOfRow(const float* row, int rc);

// The Pearson correlation of rows a and b from their sums and the sum of
// their products. A row whose spread is not above zero is constant (float
// rounding can also make a row that is not quite constant look so); the
// caller stops before asking. The expression is symmetric in the two rows.
inline float RowCorrelation(const RowSums& x, const RowSums& y, float products, int rc) {
  const float n = static_cast<float>(rc);
  // The one expression evaluated beyond float precision, on the stored float
  // sums, and rounded once.
  const double numerator = static_cast<double>(n) * static_cast<double>(products) -
                           static_cast<double>(y.sum) * static_cast<double>(x.sum);
  const double root = std::sqrt(static_cast<double>(y.spread) * static_cast<double>(x.spread));
  return static_cast<float>(numerator / root);
}

// The sums of products of row x with each of rows ys[0..count), each summed
// in column order; eight rows side by side.
void ProductsWithRows(const float* x, const float* const* ys, int count, int rc, float* out);

// The scaled codes of the categories, in ascending order as the table
// preparation numbers them; empty when the seen flags do not account for
// exactly the pass's categories (tables made by hand).
std::vector<std::int32_t> CodesOfCategories(const PassState& pass, int cc);

// Row k's counts, reference categories 1..rc.
inline const float* CountRow(const PassState& pass, int k) { return &pass.CategoryCounts(k, 0) + 1; }

// For every category its index in the carried cycle when its code was there
// with the same counts, bit for bit, else 0.
std::vector<int> MatchCarriedRows(const PassState& pass, const OrderingCarry& carry, const std::vector<std::int32_t>& codes,
                                  int cc, int rc);

// All correlations of row pairs, each from its row sums and products.
void CorrelateAllRows(PassState& pass, const std::vector<RowSums>& sums, int cc, int rc);

// The correlations of rows that reached this cycle unchanged are taken over;
// each changed row is correlated with all others. Both halves of the table
// are filled, as mirrored, with a zero diagonal.
void CorrelateChangedRows(PassState& pass, const OrderingCarry& carry, const std::vector<int>& oldOf,
                          const std::vector<RowSums>& sums, int cc, int rc);

}  // namespace workbench

#endif  // WORKBENCH_PROFILE_CORRELATIONS_H_
