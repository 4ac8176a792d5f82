#include "workbench/profile_correlations.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "workbench/seen_flags.h"
#include "workbench/table_index.h"

namespace workbench {

RowSums SumsOfRow(const float* row, int rc) {
  RowSums r;
  for (int m = 0; m < rc; ++m) {
    const float x = row[m];
    r.sum = r.sum + x;
    r.squares = r.squares + x * x;
  }
  r.spread = static_cast<float>(rc) * r.squares - r.sum * r.sum;
  return r;
}

// The sums of products of row x with each of rows ys[0..count), each summed
// in column order; eight rows side by side.
void ProductsWithRows(const float* x, const float* const* ys, int count, int rc, float* out) {
  constexpr int kSide = 8;
  int i = 0;
  for (; i + kSide <= count; i += kSide) {
    float s[kSide] = {};
    const float* const* y = ys + i;
    for (int m = 0; m < rc; ++m) {
      const float xm = x[m];
      for (int j = 0; j < kSide; ++j) s[j] = s[j] + xm * y[j][m];
    }
    for (int j = 0; j < kSide; ++j) out[i + j] = s[j];
  }
  for (; i < count; ++i) {
    float s = 0.0f;
    for (int m = 0; m < rc; ++m) s = s + x[m] * ys[i][m];
    out[i] = s;
  }
}

// The scaled codes of the categories, in ascending order as the table
// preparation numbers them; empty when the seen flags do not account for
// exactly the pass's categories (tables made by hand).
std::vector<std::int32_t> CodesOfCategories(const PassState& pass, int cc) {
  std::vector<std::int32_t> codes(1, 0);
  codes.reserve(At(cc) + 1);
  ForEachSeen(pass.ScaledSeen, pass.ScaledSeen.size(), [&](std::size_t c) { codes.push_back(static_cast<std::int32_t>(c)); });
  if (codes.size() != At(cc) + 1) codes.clear();
  return codes;
}

// For every category its index in the carried cycle when its code was there
// with the same counts, bit for bit, else 0.
std::vector<int> MatchCarriedRows(const PassState& pass, const OrderingCarry& carry, const std::vector<std::int32_t>& codes,
                                  int cc, int rc) {
  std::vector<int> oldOf(At(cc) + 1, 0);
  if (codes.empty() || carry.categories == 0 || carry.referenceCategories != rc) return oldOf;
  const std::size_t rowBytes = At(rc) * sizeof(float);
  int j = 1;
  for (int k = 1; k <= cc; ++k) {
    while (j <= carry.categories && carry.codes[At(j)] < codes[At(k)]) ++j;
    if (j > carry.categories) break;
    if (carry.codes[At(j)] != codes[At(k)]) continue;
    const float* old = &carry.counts[At(j - 1) * At(rc)];
    if (std::memcmp(old, CountRow(pass, k), rowBytes) == 0) oldOf[At(k)] = j;
  }
  return oldOf;
}

// All correlations of row pairs, each from its row sums and products.
void CorrelateAllRows(PassState& pass, const std::vector<RowSums>& sums, int cc, int rc) {
  // Columns by reference category, so that the products of one row with all
  // later rows are summed side by side, each still in column order.
  const std::size_t width = static_cast<std::size_t>(cc) + 1;
  std::vector<float> byColumn(width * (static_cast<std::size_t>(rc) + 1));
  for (int b = 1; b <= cc; ++b) {
    for (int m = 1; m <= rc; ++m) byColumn[static_cast<std::size_t>(m) * width + At(b)] = pass.CategoryCounts(b, m);
  }
  std::vector<float> products(width);
  for (int a = 1; a <= cc - 1; ++a) {
    std::fill(products.begin(), products.end(), 0.0f);
    float* sxy = products.data();
    for (int m = 1; m <= rc; ++m) {
      const float x = pass.CategoryCounts(a, m);
      const float* y = &byColumn[static_cast<std::size_t>(m) * width];
      for (int b = a + 1; b <= cc; ++b) sxy[b] = sxy[b] + x * y[b];
    }
    for (int b = a + 1; b <= cc; ++b) pass.ProfileCorrelation(a, b) = RowCorrelation(sums[At(a)], sums[At(b)], sxy[b], rc);
  }
}

// The correlations of rows that reached this cycle unchanged are taken over;
// each changed row is correlated with all others. Both halves of the table
// are filled, as mirrored, with a zero diagonal.
void CorrelateChangedRows(PassState& pass, const OrderingCarry& carry, const std::vector<int>& oldOf,
                          const std::vector<RowSums>& sums, int cc, int rc) {
  Table2<float>& r = pass.ProfileCorrelation;
  const std::size_t oldWidth = At(carry.categories) + 1;
  std::vector<int> changed;
  // Categories keep their order from cycle to cycle, so the unchanged ones
  // fall into a few runs of consecutive indices in both cycles; each row is
  // copied run by run. Changed columns are written below.
  struct Run {
    int from;
    int oldFrom;
    int length;
  };
  std::vector<Run> runs;
  for (int b = 1; b <= cc; ++b) {
    const int jb = oldOf[At(b)];
    if (jb == 0) continue;
    if (!runs.empty() && runs.back().from + runs.back().length == b && runs.back().oldFrom + runs.back().length == jb) {
      ++runs.back().length;
    } else {
      runs.push_back(Run{b, jb, 1});
    }
  }
  for (int a = 1; a <= cc; ++a) {
    const int ja = oldOf[At(a)];
    if (ja == 0) {
      changed.push_back(a);
      continue;
    }
    const float* old = &carry.correlations[At(ja) * oldWidth];
    float* row = &r(a, 0);
    for (const Run& run : runs) std::copy_n(old + run.oldFrom, run.length, row + run.from);
    row[a] = 0.0f;
  }
  std::vector<const float*> others;
  std::vector<int> otherIndex;
  std::vector<float> products(At(cc));
  for (const int c : changed) {
    // A pair of changed rows is correlated once, from the first of them.
    others.clear();
    otherIndex.clear();
    for (int b = 1; b <= cc; ++b) {
      if (b == c || (oldOf[At(b)] == 0 && b < c)) continue;
      others.push_back(CountRow(pass, b));
      otherIndex.push_back(b);
    }
    ProductsWithRows(CountRow(pass, c), others.data(), static_cast<int>(others.size()), rc, products.data());
    for (std::size_t o = 0; o < otherIndex.size(); ++o) {
      const int b = otherIndex[o];
      const int lo = std::min(b, c);
      const int hi = std::max(b, c);
      const float v = RowCorrelation(sums[At(lo)], sums[At(hi)], products[o], rc);
      r(lo, hi) = v;
      r(hi, lo) = v;
    }
    r(c, c) = 0.0f;
  }
}

}  // namespace workbench
