#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "text/text_writer.h"
#include "workbench/category_ordering_internal.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {

namespace {

// Category indices are held as reals, but only ever hold the whole numbers
// 1..cc, so converting them needs no rounding.
int WholeIndex(float value) { return static_cast<int>(value); }

float Correlation(const PassState& pass, float a, float b) {
  return pass.ProfileCorrelation(WholeIndex(a), WholeIndex(b));
}

// The chains of one cycle work on whole-number indices; `order` is the
// arrangement, 1-based like ScaleOrder.
using Arrangement = std::vector<int>;

// Places at every position the not yet placed category most correlated with
// the one before it. Each improvement is exchanged into position p + 1 at
// once, which moves the previous best to the scanned place and so changes the
// scan order of later positions; that is part of the rule. A correlation of
// exactly -1 is never taken.
void ScanChain(const PassState& pass, Arrangement& order, int cc) {
  for (int p = 1; p <= cc - 1; ++p) {
    // The exchanges only touch positions p + 1 and beyond, so the row of the
    // category at p stays put for the whole scan.
    const float* row = &pass.ProfileCorrelation(order[At(p)], 0);
    float best = -1.0f;
    for (int q = p + 1; q <= cc; ++q) {
      const float r = row[order[At(q)]];
      if (r > best) {
        best = r;
        std::swap(order[At(p + 1)], order[At(q)]);
      }
    }
  }
}

// Every category's most correlated others, best first: built once a cycle,
// when the correlations are known, and shared by all chains of the cycle.
//
// The scan's exchanges move each new best into position p + 1, so the
// category it places there is the first, in the arrangement, of those with
// the largest correlation, and when that correlation is above -1 and no other
// unplaced category shares it the arrangement does not matter: it is the one
// unplaced category with the largest correlation. After the chain every
// position holds the category placed there, so the chain alone is the new
// arrangement. Where a maximum is shared or not above -1 the chain is
// scanned as written.
class ChainRanking {
 public:
  ChainRanking(const PassState& pass, int cc) : pass_(pass), cc_(cc) {
    kept_ = std::min(kKept, cc - 1);
    ranked_.resize(static_cast<std::size_t>(kept_) * (static_cast<std::size_t>(cc) + 1));
    for (int a = 1; a <= cc && usable_; ++a) usable_ = KeepBest(a);
    placed_.assign(static_cast<std::size_t>(cc) + 1, 0);
    slot_.assign(static_cast<std::size_t>(cc) + 1, 0);
    unplaced_.reserve(static_cast<std::size_t>(cc));
  }

  // Builds the chain from order[1]; false (order untouched) when it has to
  // be scanned.
  bool Chain(Arrangement& order) {
    if (!usable_) return false;
    chain_.assign(order.begin(), order.end());
    std::fill(placed_.begin(), placed_.end(), 0);
    unplaced_.clear();
    for (int b = 1; b <= cc_; ++b) {
      slot_[static_cast<std::size_t>(b)] = static_cast<int>(unplaced_.size());
      unplaced_.push_back(b);
    }
    Place(order[1]);
    for (int p = 1; p <= cc_ - 1; ++p) {
      const int next = SoleBest(chain_[At(p)]);
      if (next == 0) return false;
      chain_[At(p + 1)] = next;
      Place(next);
    }
    order.swap(chain_);
    return true;
  }

 private:
  // Each row keeps this many of its best; the rest are looked through only
  // when a chain has placed all of them.
  static constexpr int kKept = 16;

  // Row a's kept best, by insertion: most others fall below the last kept
  // and cost one comparison. False when the row holds a NaN, which no
  // ranking orders as the scan compares it.
  bool KeepBest(int a) {
    if (kept_ == 0) return true;
    const float* row = &pass_.ProfileCorrelation(a, 0);
    int* ids = &ranked_[Base(a)];
    float values[kKept];
    int count = 0;
    for (int b = 1; b <= cc_; ++b) {
      if (b == a) continue;
      const float v = row[b];
      if (std::isnan(v)) return false;
      if (count == kept_ && !(v > values[count - 1])) continue;
      int k = count == kept_ ? count - 1 : count++;
      while (k > 0 && v > values[k - 1]) {
        values[k] = values[k - 1];
        ids[k] = ids[k - 1];
        --k;
      }
      values[k] = v;
      ids[k] = b;
    }
    return true;
  }

  std::size_t Base(int a) const { return static_cast<std::size_t>(a) * static_cast<std::size_t>(kept_); }
  bool Placed(int b) const { return placed_[static_cast<std::size_t>(b)] != 0; }
  void Place(int b) {
    placed_[static_cast<std::size_t>(b)] = 1;
    // The unplaced are kept in a list as well, in no order, for the searches
    // that look through all of them.
    const int at = slot_[static_cast<std::size_t>(b)];
    const int last = unplaced_.back();
    unplaced_[static_cast<std::size_t>(at)] = last;
    slot_[static_cast<std::size_t>(last)] = at;
    unplaced_.pop_back();
  }

  // The unplaced category most correlated with a, or 0 when that maximum is
  // shared or not above -1.
  int SoleBest(int a) const {
    const float* row = &pass_.ProfileCorrelation(a, 0);
    const int* ranked = &ranked_[Base(a)];
    int k = 0;
    while (k < kept_ && Placed(ranked[k])) ++k;
    if (k == kept_) return kept_ == cc_ - 1 ? 0 : SoleBestOfWholeRow(row);
    const int best = ranked[k];
    const float value = row[best];
    if (!(value > -1.0f)) return 0;
    ++k;
    while (k < kept_ && Placed(ranked[k])) ++k;
    if (k < kept_) return row[ranked[k]] == value ? 0 : best;
    // The others not kept correlate no higher than the last kept one.
    if (kept_ == cc_ - 1 || value > row[ranked[kept_ - 1]]) return best;
    return SoleBestOfWholeRow(row);
  }

  // The largest correlation among the unplaced, and whether it is shared.
  int SoleBestOfWholeRow(const float* row) const {
    int best = 0;
    bool shared = false;
    float value = 0.0f;
    for (const int b : unplaced_) {
      const float v = row[b];
      if (best == 0 || v > value) {
        best = b;
        value = v;
        shared = false;
      } else if (v == value) {
        shared = true;
      }
    }
    return shared || !(value > -1.0f) ? 0 : best;
  }

  const PassState& pass_;
  int cc_;
  int kept_ = 0;
  bool usable_ = true;
  std::vector<int> ranked_;
  std::vector<char> placed_;
  std::vector<int> unplaced_;
  std::vector<int> slot_;  // by category: its place in unplaced_
  Arrangement chain_;
};

void GreedyChain(const PassState& pass, ChainRanking* ranking, Arrangement& order, int cc) {
  if (cc < 2) return;
  if (ranking == nullptr || !ranking->Chain(order)) ScanChain(pass, order, cc);
}

// Below this many categories the scans cost less than the ranking.
constexpr int kRankedChainsFrom = 24;

// A row of CategoryCounts' own part of the Pearson expression: its sum and
// sum of squares, accumulated in column order as the pair's sums are, and
// n * sum of squares - sum^2.
struct RowSums {
  float sum = 0.0f;
  float squares = 0.0f;
  float spread = 0.0f;
};

RowSums SumsOfRow(const PassState& pass, int a, int rc) {
  RowSums r;
  for (int m = 1; m <= rc; ++m) {
    const float x = pass.CategoryCounts(a, m);
    r.sum = r.sum + x;
    r.squares = r.squares + x * x;
  }
  r.spread = static_cast<float>(rc) * r.squares - r.sum * r.sum;
  return r;
}

// The Pearson correlation of rows a and b from their sums and the sum of
// their products. A row whose spread is not above zero is constant (float
// rounding can also make a row that is not quite constant look so); the
// caller stops before asking.
float RowCorrelation(const RowSums& x, const RowSums& y, float products, int rc) {
  const float n = static_cast<float>(rc);
  // The one expression evaluated beyond float precision, on the stored float
  // sums, and rounded once.
  const double numerator = static_cast<double>(n) * static_cast<double>(products) -
                           static_cast<double>(y.sum) * static_cast<double>(x.sum);
  const double root = std::sqrt(static_cast<double>(y.spread) * static_cast<double>(x.spread));
  return static_cast<float>(numerator / root);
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
void ScoreEveryStart(PassState& pass, ChainRanking* ranking, Arrangement& order, int cc) {
  std::vector<float>& start = pass.StartRotation;
  for (int p = 1; p <= cc; ++p) {
    order[At(p)] = p;
    start[At(p)] = static_cast<float>(p);
  }
  for (int t = 1; t <= cc; ++t) {
    if (start[At(t)] > 1.0f) std::swap(start[1], start[At(t)]);
    const int first = WholeIndex(start[1]);
    for (int q = 1; q <= cc; ++q) {
      if (order[At(q)] == first) std::swap(order[1], order[At(q)]);
    }
    GreedyChain(pass, ranking, order, cc);
    const int chainStart = order[1];
    float score = pass.ChainScore[At(chainStart)];
    for (int p = 1; p <= cc - 1; ++p) score = score + pass.ProfileCorrelation(order[At(p)], order[At(p + 1)]);
    pass.ChainScore[At(chainStart)] = score;
  }
}

// The best start is looked for in the arrangement the last trial left, and
// like the anchor it survives a cycle in which nothing beats the floor. The
// final order is its chain; the trial scores are cleared for the next cycle.
void ChainFromBestStart(PassState& pass, ChainRanking* ranking, Arrangement& order, int cc) {
  float bestScore = -10.0f;
  for (int q = 1; q <= cc; ++q) {
    const int c = order[At(q)];
    if (pass.ChainScore[At(c)] > bestScore) {
      bestScore = pass.ChainScore[At(c)];
      pass.bestStart = static_cast<float>(c);
    }
  }
  for (int q = 1; q <= cc; ++q) {
    if (static_cast<float>(order[1]) != pass.bestStart && static_cast<float>(order[At(q)]) == pass.bestStart) {
      std::swap(order[1], order[At(q)]);
    }
  }
  GreedyChain(pass, ranking, order, cc);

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

void OrderFromCorrelations(PassState& pass, ChainSearch search) {
  const int cc = pass.categoryCount;
  MirrorAndSum(pass, cc);
  ChooseAnchor(pass, cc);
  pass.categoryCountReal = static_cast<float>(cc);
  Arrangement order(static_cast<std::size_t>(cc) + 1, 0);
  for (int p = 1; p <= cc; ++p) order[At(p)] = WholeIndex(pass.ScaleOrder[At(p)]);
  std::optional<ChainRanking> ranking;
  if (search == ChainSearch::kRanked && cc >= kRankedChainsFrom) ranking.emplace(pass, cc);
  ChainRanking* ranked = ranking ? &*ranking : nullptr;
  ScoreEveryStart(pass, ranked, order, cc);
  ChainFromBestStart(pass, ranked, order, cc);
  for (int p = 1; p <= cc; ++p) pass.ScaleOrder[At(p)] = static_cast<float>(order[At(p)]);
  FindBestEarlierCorrelations(pass, cc);
}

bool OrderCategories(RunState& run, PassState& pass) {
  const int cc = pass.categoryCount;
  const int rc = pass.referenceCategoryCount;
  std::vector<RowSums> sums(static_cast<std::size_t>(cc) + 1);
  for (int a = 1; a <= cc; ++a) sums[At(a)] = SumsOfRow(pass, a, rc);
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
    for (int b = a + 1; b <= cc; ++b) {
      if (!(sums[At(b)].spread > 0.0f) || !(sums[At(a)].spread > 0.0f)) {
        text::TextWriter& listing = ListingOut(run);
        listing.WriteLiteral("EINE KATEGORIE IST KONSTANTE, ABBRUCH!");
        listing.EndLine();
        return false;
      }
      pass.ProfileCorrelation(a, b) = RowCorrelation(sums[At(a)], sums[At(b)], sxy[b], rc);
    }
  }
  OrderFromCorrelations(pass);
  return true;
}

}  // namespace workbench
