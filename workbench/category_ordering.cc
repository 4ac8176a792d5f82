#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "text/text_writer.h"
#include "workbench/category_ordering_internal.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {

namespace {

// Category indices are held as reals, but only ever hold the whole numbers
// 1..cc, so converting them needs no rounding; the chain loops use this in
// their innermost scans.
int WholeIndex(float value) { return static_cast<int>(value); }

float Correlation(const PassState& pass, float a, float b) {
  return pass.ProfileCorrelation(WholeIndex(a), WholeIndex(b));
}

// Places at every position the not yet placed category most correlated with
// the one before it. Each improvement is exchanged into position p + 1 at
// once, which moves the previous best to the scanned place and so changes the
// scan order of later positions; that is part of the rule. A correlation of
// exactly -1 is never taken.
void GreedyChain(PassState& pass, int cc) {
  std::vector<float>& order = pass.ScaleOrder;
  for (int p = 1; p <= cc - 1; ++p) {
    // The exchanges only touch positions p + 1 and beyond, so the row of the
    // category at p stays put for the whole scan. This loop is where a pass
    // with many categories spends its time.
    const float* row = &pass.ProfileCorrelation(WholeIndex(order[At(p)]), 0);
    float best = -1.0f;
    for (int q = p + 1; q <= cc; ++q) {
      const float r = row[WholeIndex(order[At(q)])];
      if (r > best) {
        best = r;
        std::swap(order[At(p + 1)], order[At(q)]);
      }
    }
  }
}

// The Pearson correlation of two rows of CategoryCounts, or false when one of
// them is constant (its variance is not above zero, which float rounding can
// also produce for a row that is not quite constant).
bool RowCorrelation(const PassState& pass, int a, int b, int rc, float* result) {
  float sx = 0.0f, sxx = 0.0f, sy = 0.0f, syy = 0.0f, sxy = 0.0f;
  for (int m = 1; m <= rc; ++m) {
    const float x = pass.CategoryCounts(a, m);
    const float y = pass.CategoryCounts(b, m);
    sx = sx + x;
    sxx = sxx + x * x;
    sy = sy + y;
    syy = syy + y * y;
    sxy = sxy + x * y;
  }
  const float n = static_cast<float>(rc);
  const float dy = n * syy - sy * sy;
  const float dx = n * sxx - sx * sx;
  if (!(dy > 0.0f) || !(dx > 0.0f)) return false;
  // The one expression evaluated beyond float precision, on the stored float
  // sums, and rounded once.
  const double numerator = static_cast<double>(n) * static_cast<double>(sxy) -
                           static_cast<double>(sy) * static_cast<double>(sx);
  const double root = std::sqrt(static_cast<double>(dy) * static_cast<double>(dx));
  *result = static_cast<float>(numerator / root);
  return true;
}

// Mirrors the correlations below the diagonal, zeroes the diagonal and sums
// each category's correlations with all others.
void MirrorAndSum(PassState& pass, int cc) {
  Table2<float>& r = pass.ProfileCorrelation;
  for (int a = 1; a <= cc - 1; ++a) {
    for (int b = a + 1; b <= cc; ++b) r(b, a) = r(a, b);
  }
  for (int a = 1; a <= cc; ++a) {
    for (int b = 1; b <= cc; ++b) {
      if (b == a) r(a, a) = 0.0f;
      pass.CorrelationSum[At(b)] = pass.CorrelationSum[At(b)] + r(a, b);
    }
  }
}

// The anchor is the category with the largest sum; it keeps its previous
// value when no sum beats the floor. The first anchor of the pass is kept.
void ChooseAnchor(PassState& pass, int cc) {
  float bestSum = -10.0f;
  for (int k = 1; k <= cc; ++k) {
    if (pass.CorrelationSum[At(k)] > bestSum) {
      bestSum = pass.CorrelationSum[At(k)];
      pass.anchorPosition = static_cast<float>(k);
    }
  }
  if (pass.firstAnchorPosition == 0.0f) pass.firstAnchorPosition = pass.anchorPosition;
}

// Every category is tried as the start once, in ascending order, and its
// chain's neighbour correlations summed into ChainScore. Only the start is
// moved into place; the rest of the order is what the previous trial left.
void ScoreEveryStart(PassState& pass, int cc) {
  std::vector<float>& order = pass.ScaleOrder;
  std::vector<float>& start = pass.StartRotation;
  for (int p = 1; p <= cc; ++p) {
    order[At(p)] = static_cast<float>(p);
    start[At(p)] = static_cast<float>(p);
  }
  for (int t = 1; t <= cc; ++t) {
    if (start[At(t)] > 1.0f) std::swap(start[1], start[At(t)]);
    for (int q = 1; q <= cc; ++q) {
      if (order[At(q)] == start[1]) std::swap(order[1], order[At(q)]);
    }
    GreedyChain(pass, cc);
    const int first = WholeIndex(order[1]);
    for (int p = 1; p <= cc - 1; ++p) {
      pass.ChainScore[At(first)] =
          pass.ChainScore[At(first)] + Correlation(pass, order[At(p)], order[At(p + 1)]);
    }
  }
}

// The best start is looked for in the arrangement the last trial left, and
// like the anchor it survives a cycle in which nothing beats the floor. The
// final order is its chain; the trial scores are cleared for the next cycle.
void ChainFromBestStart(PassState& pass, int cc) {
  std::vector<float>& order = pass.ScaleOrder;
  float bestScore = -10.0f;
  for (int q = 1; q <= cc; ++q) {
    const float c = order[At(q)];
    if (pass.ChainScore[At(WholeIndex(c))] > bestScore) {
      bestScore = pass.ChainScore[At(WholeIndex(c))];
      pass.bestStart = c;
    }
  }
  for (int q = 1; q <= cc; ++q) {
    if (order[1] != pass.bestStart && order[At(q)] == pass.bestStart) {
      std::swap(order[1], order[At(q)]);
    }
  }
  GreedyChain(pass, cc);

  for (int k = 1; k <= cc; ++k) {
    pass.ChainScore[At(k)] = 0.0f;
    pass.StartRotation[At(k)] = 0.0f;
  }
}

// For every position from 3 on, the best correlation with any category
// before it. Positions whose candidates all correlate at -1 keep 0.
void FindBestEarlierCorrelations(PassState& pass, int cc) {
  const std::vector<float>& order = pass.ScaleOrder;
  for (int p = 3; p <= cc; ++p) {
    float best = -1.0f;
    for (int q = 1; q <= p - 1; ++q) {
      const float v = Correlation(pass, order[At(q)], order[At(p)]);
      if (v > best) {
        best = v;
        pass.BestEarlierCorrelation[At(p)] = v;
      }
    }
  }
}

}  // namespace

void OrderFromCorrelations(PassState& pass) {
  const int cc = pass.categoryCount;
  MirrorAndSum(pass, cc);
  ChooseAnchor(pass, cc);
  pass.categoryCountReal = static_cast<float>(cc);
  ScoreEveryStart(pass, cc);
  ChainFromBestStart(pass, cc);
  FindBestEarlierCorrelations(pass, cc);
}

bool OrderCategories(RunState& run, PassState& pass) {
  const int cc = pass.categoryCount;
  const int rc = pass.referenceCategoryCount;
  for (int a = 1; a <= cc - 1; ++a) {
    for (int b = a + 1; b <= cc; ++b) {
      float r = 0.0f;
      if (!RowCorrelation(pass, a, b, rc, &r)) {
        text::TextWriter& listing = ListingOut(run);
        listing.WriteLiteral("EINE KATEGORIE IST KONSTANTE, ABBRUCH!");
        listing.EndLine();
        return false;
      }
      pass.ProfileCorrelation(a, b) = r;
    }
  }
  OrderFromCorrelations(pass);
  return true;
}

}  // namespace workbench
