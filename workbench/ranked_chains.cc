#include "workbench/ranked_chains.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "workbench/table_index.h"

namespace workbench {

namespace {

struct Lane {
  std::uint8_t* placed;  // flags by ranking entry
  int* chain;
  int at;
  float score;
  bool built;
};

// Placed flags by ranking entry, so that either form of an entry reads its
// category's flag.
void Place(std::uint8_t* placed, int b) {
  placed[2 * At(b)] = 1;
  placed[2 * At(b) + 1] = 1;
}

// The first unplaced entry of a row, kWindow flags at a time. An unplaced
// category is always left among the others, so the padding after them
// (rows are whole groups of eight) is never reached; it reads as category
// 0, which is never placed.
template <int kWindow>
std::size_t FirstUnplaced(const std::uint16_t* row, const std::uint8_t* placed) {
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

// Whether entry i, the first unplaced one of a row of n, is the only
// unplaced category with its correlation, and that is above -1. Entries
// before it are placed, and equal correlations stand together.
bool SoleAmongUnplaced(const std::uint8_t* placed, const std::uint16_t* row, const float* values, std::size_t i, int n) {
  const float v = values[i];
  if (!(v > -1.0f)) return false;
  for (std::size_t j = i + 1; j < At(n) && values[j] == v; ++j) {
    if (placed[row[j]] == 0) return false;
  }
  return true;
}

// Places the next category of a lane's chain, in a row of n entries.
template <int kWindow>
void Step(Lane& l, const std::uint16_t* entries, const float* values, std::size_t stride, int n, int p) {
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

}  // namespace

// One step of the scan: the categories at positions p + 1..last are compared
// by their correlation with the one at p (its row), and each improvement is
// exchanged into position p + 1 at once, which moves the previous best to the
// scanned place and so changes the scan order of later positions; that is
// part of the rule. A correlation of exactly -1 is never taken. `position`,
// when given, follows the exchanges.
//
// The holder of position p + 1 is kept aside while the scan runs and every
// place is written whether or not it changes hands, the choices made by
// masks, so that the exchanges, which come at random, take no branch.
void ScanStep(const float* row, Arrangement& order, int p, int last, std::vector<int>* position) {
  if (last < p + 1) return;
  int* slots = order.data();
  int head = slots[p + 1];
  float best = -1.0f;
  int* at = position != nullptr ? position->data() : nullptr;
  for (int q = p + 1; q <= last; ++q) {
    const int x = slots[q];
    const float r = row[x];
    // All ones when r improves on the best (never for a NaN).
    const int swap = -static_cast<int>(r > best);
    const int stays = x ^ ((x ^ head) & swap);
    head ^= (head ^ x) & swap;
    slots[q] = stays;
    if (at != nullptr) at[stays] = q;
    best = r > best ? r : best;
  }
  if (at != nullptr) at[head] = p + 1;
  slots[p + 1] = head;
}

// Places at every position the not yet placed category most correlated with
// the one before it, scanning all of them. The exchanges only touch positions
// p + 1 and beyond, so the row of the category at p stays put for the whole
// step.
void ScanChain(const PassState& pass, Arrangement& order, int cc) {
  for (int p = 1; p <= cc - 1; ++p) ScanStep(&pass.ProfileCorrelation(order[At(p)], 0), order, p, cc, nullptr);
}

  // Builds the chains from starts[0..count), count at most kLanes, and sums
  // each one's neighbour correlations, in order, onto scores[lane].
  void RankedChains::Build(const int* starts, const float* scores, int count) {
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

// The scan of the chain from order[1], exactly as ScanChain makes it, each
// step cut short where the ranking names a sole best: the scan's last
// exchange is the one that brings that category to position p + 1, so
// nothing after its place can change the arrangement.
void RankedChains::Scan(const Table2<float>& r, Arrangement& order) {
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

}  // namespace workbench
