#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "text/text_writer.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_effects.h"
#include "workbench/category_ordering_carry.h"
#include "workbench/category_ordering_internal.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {

namespace {

// Category indices are held as reals, but only ever hold the whole numbers
// 1..cc, so converting them needs no rounding.
int WholeIndex(float value) { return static_cast<int>(value); }

// The chains of one cycle work on whole-number indices; `order` is the
// arrangement, 1-based like ScaleOrder.
using Arrangement = std::vector<int>;

// One step of the scan: the categories at positions p + 1..last are compared
// by their correlation with the one at p (its row), and each improvement is
// exchanged into position p + 1 at once, which moves the previous best to the
// scanned place and so changes the scan order of later positions; that is
// part of the rule. A correlation of exactly -1 is never taken. `position`,
// when given, follows the exchanges.
void ScanStep(const float* row, Arrangement& order, int p, int last, std::vector<int>* position) {
  float best = -1.0f;
  for (int q = p + 1; q <= last; ++q) {
    const float r = row[order[At(q)]];
    if (r > best) {
      best = r;
      std::swap(order[At(p + 1)], order[At(q)]);
      if (position != nullptr) {
        (*position)[At(order[At(p + 1)])] = p + 1;
        (*position)[At(order[At(q)])] = q;
      }
    }
  }
}

// Places at every position the not yet placed category most correlated with
// the one before it, scanning all of them. The exchanges only touch positions
// p + 1 and beyond, so the row of the category at p stays put for the whole
// step.
void ScanChain(const PassState& pass, Arrangement& order, int cc) {
  for (int p = 1; p <= cc - 1; ++p) ScanStep(&pass.ProfileCorrelation(order[At(p)], 0), order, p, cc, nullptr);
}

// Sorts descending by correlation, then ascending by index: the float's bits
// made to order as unsigned integers, flipped.
std::uint64_t RankKey(float value, int b) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  bits = (bits & 0x80000000u) != 0 ? ~bits : (bits | 0x80000000u);
  return (static_cast<std::uint64_t>(~bits) << 32) | static_cast<std::uint32_t>(b);
}

// A NaN orders in no ranking as the scan compares it; a cycle with one is
// scanned throughout.
bool HoldsNaN(const Table2<float>& r, int cc) {
  int nan = 0;
  for (int a = 1; a <= cc; ++a) {
    const float* row = &r(a, 0);
    // A NaN is the one value unequal to itself.
    for (int b = 1; b <= cc; ++b) nan |= row[b] != row[b] ? 1 : 0;
  }
  return nan != 0;
}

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
  std::vector<std::uint16_t> entries;
  // Beside each entry its correlation, so that a chain reads both from the
  // same place.
  std::vector<float> values;
  std::uint16_t* EntriesOf(int a) { return &entries[At(a) * At(stride)]; }
  float* ValuesOf(int a) { return &values[At(a) * At(stride)]; }
};

// Rows of whole groups of eight entries, for the search of the chains, with
// room for one more than the others, which the carrying filter writes.
int RankingStride(int cc) { return std::max(8, (cc + 7) / 8 * 8); }

void SizeRanking(Ranking& ranking, int cc) {
  ranking.stride = RankingStride(cc);
  const std::size_t cells = At(cc + 1) * At(ranking.stride);
  ranking.entries.assign(cells, 0);
  ranking.values.assign(cells, 0.0f);
}

// Sets the sole bits of a row of n entries in ranking order, from the
// correlations beside them.
void MarkSole(Ranking& ranking, int a, int n) {
  std::uint16_t* row = ranking.EntriesOf(a);
  const float* values = ranking.ValuesOf(a);
  const auto mark = [&](int i, bool sole) {
    row[i] = static_cast<std::uint16_t>((row[i] & ~1u) | (sole ? 1u : 0u));
  };
  if (n == 1) mark(0, values[0] > -1.0f);
  if (n < 2) return;
  mark(0, (values[0] > -1.0f) & (values[1] != values[0]));
  for (int i = 1; i < n - 1; ++i) {
    const float v = values[i];
    mark(i, (v > -1.0f) & (values[i - 1] != v) & (values[i + 1] != v));
  }
  mark(n - 1, (values[n - 1] > -1.0f) & (values[n - 2] != values[n - 1]));
}

void RankRow(const Table2<float>& r, int cc, int a, Ranking& ranking, std::vector<std::uint64_t>& keys) {
  keys.clear();
  const float* correlations = &r(a, 0);
  for (int b = 1; b <= cc; ++b) {
    if (b != a) keys.push_back(RankKey(correlations[b], b));
  }
  std::sort(keys.begin(), keys.end());
  std::uint16_t* row = ranking.EntriesOf(a);
  float* values = ranking.ValuesOf(a);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const int b = static_cast<int>(keys[i] & 0xFFFFFFFFu);
    row[i] = static_cast<std::uint16_t>(2 * b);
    values[i] = correlations[b];
  }
  MarkSole(ranking, a, cc - 1);
}

void RankAll(const Table2<float>& r, int cc, Ranking& ranking) {
  SizeRanking(ranking, cc);
  std::vector<std::uint64_t> keys;
  keys.reserve(static_cast<std::size_t>(cc));
  for (int a = 1; a <= cc; ++a) RankRow(r, cc, a, ranking, keys);
}

// The ranking of this cycle from the previous one's: a row that reached this
// cycle unchanged keeps its order for the others that did (their
// correlations are the same bits), and those that changed are put in by
// their new correlations; a changed row is ranked afresh. `oldOf` maps each
// category to its index in the previous cycle, 0 for a changed row. The
// result is the same as RankAll's.
void CarryRanking(const Table2<float>& r, int cc, const OrderingCarry& old, const std::vector<int>& oldOf, Ranking& ranking) {
  SizeRanking(ranking, cc);
  std::vector<int> newOf(static_cast<std::size_t>(old.categories) + 1, 0);
  std::vector<int> changed;
  for (int k = 1; k <= cc; ++k) {
    if (oldOf[At(k)] != 0) {
      newOf[At(oldOf[At(k)])] = k;
    } else {
      changed.push_back(k);
    }
  }
  std::vector<std::uint64_t> keys;
  keys.reserve(static_cast<std::size_t>(cc));
  const std::size_t oldStride = At(old.rankingStride);
  for (int k = 1; k <= cc; ++k) {
    if (oldOf[At(k)] == 0) {
      RankRow(r, cc, k, ranking, keys);
      continue;
    }
    std::uint16_t* row = ranking.EntriesOf(k);
    float* values = ranking.ValuesOf(k);
    const std::uint16_t* oldRow = &old.ranking[At(oldOf[At(k)]) * oldStride];
    const float* oldValues = &old.rankingValues[At(oldOf[At(k)]) * oldStride];
    int n = 0;
    // Written in every turn, kept only when the category is: n stays below
    // the row's room.
    for (int i = 0; i < old.categories - 1; ++i) {
      const int b = newOf[At(oldRow[i] >> 1)];
      row[n] = static_cast<std::uint16_t>(2 * b);
      values[n] = oldValues[i];
      n += b != 0 ? 1 : 0;
    }
    const float* correlations = &r(k, 0);
    for (const int c : changed) {
      const float v = correlations[c];
      const std::uint64_t key = RankKey(v, c);
      int lo = 0;
      int hi = n;
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (RankKey(values[mid], row[mid] >> 1) < key) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      std::copy_backward(row + lo, row + n, row + n + 1);
      std::copy_backward(values + lo, values + n, values + n + 1);
      row[lo] = static_cast<std::uint16_t>(2 * c);
      values[lo] = v;
      ++n;
    }
    // What the filter left beyond the row reads as padding again.
    std::fill(row + n, row + ranking.stride, std::uint16_t{0});
    std::fill(values + n, values + ranking.stride, 0.0f);
    MarkSole(ranking, k, n);
  }
}

// Greedy chains taken from a ranking, several starts side by side. Where
// every step has a sole best, a chain does not depend on the arrangement, so
// the chains of a cycle do not depend on each other and their steps can
// interleave, the latency of one hidden behind the others.
class RankedChains {
 public:
  static constexpr int kLanes = 4;

  RankedChains(const Ranking& ranking, int cc)
      : ranking_(ranking), cc_(cc), placedWidth_(2 * (static_cast<std::size_t>(cc) + 1)),
        chainWidth_(static_cast<std::size_t>(cc) + 1), placed_(placedWidth_ * kLanes, 0), chains_(chainWidth_ * kLanes, 0) {}

  // Builds the chains from starts[0..count), count at most kLanes, and sums
  // each one's neighbour correlations, in order, onto scores[lane].
  void Build(const int* starts, const float* scores, int count) {
    std::fill(placed_.begin(), placed_.end(), 0);
    Lane lanes[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      // Lanes beyond the count repeat the last start and take no step.
      const int from = std::min(lane, count - 1);
      Lane& l = lanes[lane];
      l.placed = &placed_[At(lane) * placedWidth_];
      l.chain = &chains_[At(lane) * chainWidth_];
      l.at = starts[from];
      l.score = scores[from];
      l.built = lane < count;
      l.chain[1] = l.at;
      Place(l.placed, l.at);
    }
    const std::uint16_t* entries = ranking_.entries.data();
    const float* values = ranking_.values.data();
    const std::size_t stride = At(ranking_.stride);
    const int n = cc_ - 1;
    // While at most half is placed the first unplaced entry is nearly always
    // among the first four, later often further on: the search looks
    // through four flags at a time first, then eight.
    const int half = n / 2;
    for (int p = 1; p <= half; ++p) {
#pragma GCC unroll 4
      for (int lane = 0; lane < kLanes; ++lane) {
        if (lanes[lane].built) Step<4>(lanes[lane], entries, values, stride, n, p);
      }
    }
    for (int p = half + 1; p <= n; ++p) {
#pragma GCC unroll 4
      for (int lane = 0; lane < kLanes; ++lane) {
        if (lanes[lane].built) Step<8>(lanes[lane], entries, values, stride, n, p);
      }
    }
    for (int lane = 0; lane < kLanes; ++lane) {
      built_[lane] = lanes[lane].built;
      score_[lane] = lanes[lane].score;
    }
  }

  // Whether the chain of a lane had a sole best at every step; only then are
  // its chain (1-based) and score those of the scan.
  bool Built(int lane) const { return built_[lane]; }
  const int* ChainOf(int lane) const { return &chains_[At(lane) * chainWidth_]; }
  float ScoreOf(int lane) const { return score_[lane]; }

  // The scan of the chain from order[1], exactly as ScanChain makes it, each
  // step cut short where the ranking names a sole best: the scan's last
  // exchange is the one that brings that category to position p + 1, so
  // nothing after its place can change the arrangement.
  void Scan(const Table2<float>& r, Arrangement& order) {
    std::uint8_t* placed = placed_.data();
    std::fill(placed, placed + placedWidth_, 0);
    std::vector<int>& position = position_;
    position.assign(chainWidth_, 0);
    for (int q = 1; q <= cc_; ++q) position[At(order[At(q)])] = q;
    const std::size_t stride = At(ranking_.stride);
    const int n = cc_ - 1;
    Place(placed, order[1]);
    for (int p = 1; p <= n; ++p) {
      const int a = order[At(p)];
      const std::uint16_t* row = &ranking_.entries[At(a) * stride];
      const std::size_t i = FirstUnplaced<8>(row, placed);
      const bool sole = (row[i] & 1u) != 0 || SoleAmongUnplaced(placed, row, &ranking_.values[At(a) * stride], i, n);
      const int last = sole ? position[At(row[i] >> 1)] : cc_;
      ScanStep(&r(a, 0), order, p, last, &position);
      Place(placed, order[At(p + 1)]);
    }
  }

 private:
  struct Lane {
    std::uint8_t* placed;  // flags by ranking entry
    int* chain;
    int at;
    float score;
    bool built;
  };

  // Placed flags by ranking entry, so that either form of an entry reads its
  // category's flag.
  static void Place(std::uint8_t* placed, int b) {
    placed[2 * At(b)] = 1;
    placed[2 * At(b) + 1] = 1;
  }

  // The first unplaced entry of a row, kWindow flags at a time. An unplaced
  // category is always left among the others, so the padding after them
  // (rows are whole groups of eight) is never reached; it reads as category
  // 0, which is never placed.
  template <int kWindow>
  static std::size_t FirstUnplaced(const std::uint16_t* row, const std::uint8_t* placed) {
    constexpr std::uint64_t kAllPlaced = kWindow == 8 ? 0x0101010101010101u : 0x01010101u;
    std::size_t i = 0;
    std::uint64_t open = 0;
    for (;;) {
      const std::uint16_t* e = row + i;
      std::uint64_t flags = 0;
      for (int j = 0; j < kWindow; ++j) flags |= static_cast<std::uint64_t>(placed[e[j]]) << (8 * j);
      open = flags ^ kAllPlaced;
      if (open != 0) break;
      i += kWindow;
    }
    return i + static_cast<std::size_t>(std::countr_zero(open) >> 3);
  }

  // Places the next category of a lane's chain, in a row of n entries.
  template <int kWindow>
  static void Step(Lane& l, const std::uint16_t* entries, const float* values, std::size_t stride, int n, int p) {
    const std::size_t base = At(l.at) * stride;
    const std::uint16_t* row = entries + base;
    const std::size_t i = FirstUnplaced<kWindow>(row, l.placed);
    const unsigned entry = row[i];
    if ((entry & 1u) == 0 && !SoleAmongUnplaced(l.placed, row, values + base, i, n)) {
      l.built = false;
      return;
    }
    const int b = static_cast<int>(entry >> 1);
    l.score = l.score + values[base + i];
    l.chain[p + 1] = b;
    Place(l.placed, b);
    l.at = b;
  }

  // Whether entry i, the first unplaced one of a row of n, is the only
  // unplaced category with its correlation, and that is above -1. Entries
  // before it are placed, and equal correlations stand together.
  static bool SoleAmongUnplaced(const std::uint8_t* placed, const std::uint16_t* row, const float* values, std::size_t i, int n) {
    const float v = values[i];
    if (!(v > -1.0f)) return false;
    for (std::size_t j = i + 1; j < At(n) && values[j] == v; ++j) {
      if (placed[row[j]] == 0) return false;
    }
    return true;
  }

  const Ranking& ranking_;
  int cc_;
  std::size_t placedWidth_;
  std::size_t chainWidth_;
  std::vector<std::uint8_t> placed_;  // kLanes rows of placedWidth_
  std::vector<int> chains_;           // kLanes rows of chainWidth_
  std::vector<int> position_;         // by category, for Scan
  float score_[kLanes] = {};
  bool built_[kLanes] = {};
};

// Below this many categories the scans cost less than the ranking.
constexpr int kRankedChainsFrom = 24;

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

// The Pearson correlation of rows a and b from their sums and the sum of
// their products. A row whose spread is not above zero is constant (float
// rounding can also make a row that is not quite constant look so); the
// caller stops before asking. The expression is symmetric in the two rows.
float RowCorrelation(const RowSums& x, const RowSums& y, float products, int rc) {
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

// Mirrors the correlations below the diagonal and zeroes the diagonal.
void Mirror(PassState& pass, int cc) {
  Table2<float>& r = pass.ProfileCorrelation;
  for (int a = 1; a <= cc - 1; ++a) {
    for (int b = a + 1; b <= cc; ++b) r(b, a) = r(a, b);
  }
  for (int a = 1; a <= cc; ++a) r(a, a) = 0.0f;
}

// Sums each category's correlations with all others, row by row.
void SumCorrelations(PassState& pass, int cc) {
  const Table2<float>& r = pass.ProfileCorrelation;
  float* sum = pass.CorrelationSum.data();
  for (int a = 1; a <= cc; ++a) {
    const float* row = &r(a, 0);
    for (int b = 1; b <= cc; ++b) sum[b] = sum[b] + row[b];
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

// The sum of neighbour correlations along the arrangement, in order, onto
// what the start already holds.
float ChainSum(const Table2<float>& r, const Arrangement& order, int cc, float score) {
  for (int p = 1; p <= cc - 1; ++p) score = score + r(order[At(p)], order[At(p + 1)]);
  return score;
}

// Moves c to the first place of the arrangement, where it changes places
// with what stood there.
void MoveToFront(Arrangement& order, int c, int cc) {
  for (int q = 1; q <= cc; ++q) {
    if (order[At(q)] == c) std::swap(order[1], order[At(q)]);
  }
}

// Every category is tried as the start once, in ascending order, and its
// chain's neighbour correlations summed into ChainScore. Only the start is
// moved into place; the rest of the order is what the previous trial left.
// That matters only to a chain that is scanned: a ranked chain is the same
// from any arrangement and leaves itself as the next one.
void ScoreEveryStart(PassState& pass, RankedChains* ranked, Arrangement& order, int cc) {
  std::vector<float>& start = pass.StartRotation;
  for (int p = 1; p <= cc; ++p) {
    order[At(p)] = p;
    start[At(p)] = static_cast<float>(p);
  }
  // The rotation names the trials' starts; the chains never read it.
  std::vector<int> first(At(cc) + 1, 0);
  for (int t = 1; t <= cc; ++t) {
    if (start[At(t)] > 1.0f) std::swap(start[1], start[At(t)]);
    first[At(t)] = WholeIndex(start[1]);
  }
  constexpr int kLanes = RankedChains::kLanes;
  for (int t0 = 1; t0 <= cc; t0 += kLanes) {
    const int count = std::min(kLanes, cc - t0 + 1);
    if (ranked != nullptr) {
      // Each trial's score is written by that trial only.
      float scores[kLanes];
      for (int lane = 0; lane < count; ++lane) scores[lane] = pass.ChainScore[At(first[At(t0 + lane)])];
      ranked->Build(&first[At(t0)], scores, count);
    }
    for (int lane = 0; lane < count; ++lane) {
      const int c = first[At(t0 + lane)];
      if (ranked != nullptr && ranked->Built(lane)) {
        std::copy_n(ranked->ChainOf(lane), cc + 1, order.begin());
        pass.ChainScore[At(c)] = ranked->ScoreOf(lane);
        continue;
      }
      MoveToFront(order, c, cc);
      if (ranked != nullptr) {
        ranked->Scan(pass.ProfileCorrelation, order);
      } else {
        ScanChain(pass, order, cc);
      }
      const int chainStart = order[1];
      pass.ChainScore[At(chainStart)] = ChainSum(pass.ProfileCorrelation, order, cc, pass.ChainScore[At(chainStart)]);
    }
  }
}

// The best start is looked for in the arrangement the last trial left, and
// like the anchor it survives a cycle in which nothing beats the floor. The
// final order is its chain; the trial scores are cleared for the next cycle.
void ChainFromBestStart(PassState& pass, RankedChains* ranked, Arrangement& order, int cc) {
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
  if (ranked == nullptr) {
    ScanChain(pass, order, cc);
  } else {
    const float unused = 0.0f;
    ranked->Build(&order[1], &unused, 1);
    if (ranked->Built(0)) {
      std::copy_n(ranked->ChainOf(0), cc + 1, order.begin());
    } else {
      ranked->Scan(pass.ProfileCorrelation, order);
    }
  }

  for (int k = 1; k <= cc; ++k) {
    pass.ChainScore[At(k)] = 0.0f;
    pass.StartRotation[At(k)] = 0.0f;
  }
}

// For every position from 3 on, the best correlation with any category
// before it. Positions whose candidates all correlate at -1 keep 0.
void FindBestEarlierCorrelations(PassState& pass, const Arrangement& order, int cc) {
  const Table2<float>& r = pass.ProfileCorrelation;
  for (int p = 3; p <= cc; ++p) {
    const float* row = &r(order[At(p)], 0);
    // Each improvement is written in turn, so the last one written is the
    // largest, as the running best holds it.
    float best = -1.0f;
    for (int q = 1; q <= p - 1; ++q) {
      const float v = row[order[At(q)]];
      best = v > best ? v : best;
    }
    if (best > -1.0f) pass.BestEarlierCorrelation[At(p)] = best;
  }
}

bool RankingPays(int cc) { return cc >= kRankedChainsFrom; }

// Everything after the correlations are mirrored and summed: the anchor, the
// trial chains and the final one, the best earlier correlations.
void ChainAndScore(PassState& pass, const Ranking& ranking) {
  const int cc = pass.categoryCount;
  ChooseAnchor(pass, cc);
  pass.categoryCountReal = static_cast<float>(cc);
  Arrangement order(static_cast<std::size_t>(cc) + 1, 0);
  for (int p = 1; p <= cc; ++p) order[At(p)] = WholeIndex(pass.ScaleOrder[At(p)]);
  std::optional<RankedChains> chains;
  if (!ranking.entries.empty()) chains.emplace(ranking, cc);
  RankedChains* ranked = chains ? &*chains : nullptr;
  ScoreEveryStart(pass, ranked, order, cc);
  ChainFromBestStart(pass, ranked, order, cc);
  for (int p = 1; p <= cc; ++p) pass.ScaleOrder[At(p)] = static_cast<float>(order[At(p)]);
  FindBestEarlierCorrelations(pass, order, cc);
}

// The scaled codes of the categories, in ascending order as the table
// preparation numbers them; empty when the seen flags do not account for
// exactly the pass's categories (tables made by hand).
std::vector<std::int32_t> CodesOfCategories(const PassState& pass, int cc) {
  std::vector<std::int32_t> codes(1, 0);
  for (std::size_t c = 0; c < pass.ScaledSeen.size(); ++c) {
    if (pass.ScaledSeen[c] != 0.0f) codes.push_back(static_cast<std::int32_t>(c));
  }
  if (codes.size() != At(cc) + 1) codes.clear();
  return codes;
}

// Row k's counts, reference categories 1..rc.
const float* CountRow(const PassState& pass, int k) { return &pass.CategoryCounts(k, 0) + 1; }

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
  for (int a = 1; a <= cc; ++a) {
    const int ja = oldOf[At(a)];
    if (ja == 0) {
      changed.push_back(a);
      continue;
    }
    // Changed columns read the old column 0 here and are written below.
    const float* old = &carry.correlations[At(ja) * oldWidth];
    float* row = &r(a, 0);
    for (int b = 1; b <= cc; ++b) row[b] = old[oldOf[At(b)]];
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

// Leaves what this cycle computed for the next one.
void KeepForNextCycle(PassState& pass, OrderingCarry& carry, std::vector<std::int32_t>&& codes, std::vector<RowSums>&& sums,
                      Ranking&& ranking, int cc, int rc) {
  if (codes.empty()) {
    carry = OrderingCarry{};
    return;
  }
  carry.categories = cc;
  carry.referenceCategories = rc;
  carry.codes = std::move(codes);
  carry.sums = std::move(sums);
  carry.counts.resize(At(cc) * At(rc));
  for (int k = 1; k <= cc; ++k) std::copy_n(CountRow(pass, k), rc, &carry.counts[At(k - 1) * At(rc)]);
  const std::size_t width = At(cc) + 1;
  carry.correlations.resize(width * width);
  for (int a = 0; a <= cc; ++a) std::copy_n(&pass.ProfileCorrelation(a, 0), width, &carry.correlations[At(a) * width]);
  carry.ranking = std::move(ranking.entries);
  carry.rankingValues = std::move(ranking.values);
  carry.rankingStride = ranking.stride;
}

}  // namespace

void OrderFromCorrelations(PassState& pass, ChainSearch search) {
  const int cc = pass.categoryCount;
  Mirror(pass, cc);
  SumCorrelations(pass, cc);
  Ranking ranking;
  if (search == ChainSearch::kRanked && RankingPays(cc) && !HoldsNaN(pass.ProfileCorrelation, cc)) {
    RankAll(pass.ProfileCorrelation, cc, ranking);
  }
  ChainAndScore(pass, ranking);
}

bool OrderCategories(RunState& run, PassState& pass) {
  const int cc = pass.categoryCount;
  const int rc = pass.referenceCategoryCount;
  OrderingCarry& carry = pass.orderingCarry;
  // Cycles only lose categories: below the ranking's start neither this
  // cycle nor a later one ranks, and keeping the rows costs more than the few
  // correlations it would save.
  std::vector<std::int32_t> codes;
  if (RankingPays(cc)) codes = CodesOfCategories(pass, cc);
  const std::vector<int> oldOf = MatchCarriedRows(pass, carry, codes, cc, rc);
  std::vector<RowSums> sums(static_cast<std::size_t>(cc) + 1);
  int kept = 0;
  for (int a = 1; a <= cc; ++a) {
    const int j = oldOf[At(a)];
    sums[At(a)] = j != 0 ? carry.sums[At(j)] : SumsOfRow(CountRow(pass, a), rc);
    if (j != 0) ++kept;
  }

  // A constant row stops the ordering at the first pair that holds it; the
  // pairs of row 1 before it have been correlated by then.
  int constant = 0;
  for (int a = 1; a <= cc && cc >= 2; ++a) {
    if (!(sums[At(a)].spread > 0.0f)) {
      constant = a;
      break;
    }
  }
  if (constant != 0) {
    for (int b = 2; b < constant; ++b) {
      const float* other = CountRow(pass, b);
      float products = 0.0f;
      ProductsWithRows(CountRow(pass, 1), &other, 1, rc, &products);
      pass.ProfileCorrelation(1, b) = RowCorrelation(sums[1], sums[At(b)], products, rc);
    }
    carry = OrderingCarry{};
    text::TextWriter& listing = run.effects->Listing();
    listing.WriteLiteral("EINE KATEGORIE IST KONSTANTE, ABBRUCH!");
    listing.EndLine();
    return false;
  }

  // Taking over pays while most rows are unchanged.
  const bool carried = kept * 2 > cc;
  if (carried) {
    CorrelateChangedRows(pass, carry, oldOf, sums, cc, rc);
  } else {
    CorrelateAllRows(pass, sums, cc, rc);
    Mirror(pass, cc);
  }
  SumCorrelations(pass, cc);

  Ranking ranking;
  if (RankingPays(cc) && !HoldsNaN(pass.ProfileCorrelation, cc)) {
    if (carried && !carry.ranking.empty()) {
      CarryRanking(pass.ProfileCorrelation, cc, carry, oldOf, ranking);
    } else {
      RankAll(pass.ProfileCorrelation, cc, ranking);
    }
  }
  ChainAndScore(pass, ranking);
  KeepForNextCycle(pass, carry, std::move(codes), std::move(sums), std::move(ranking), cc, rc);
  return true;
}

}  // namespace workbench
