#include "workbench/category_ranking.h"

#include <algorithm>
#include <bit>
#include <cstddef>

namespace workbench {

namespace {

// Sorts descending by correlation, then ascending by index: the float's bits
// made to order as unsigned integers, flipped.
std::uint64_t RankKey(float value, int b) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  bits = (bits & 0x80000000u) != 0 ? ~bits : (bits | 0x80000000u);
  return (static_cast<std::uint64_t>(~bits) << 32) | static_cast<std::uint32_t>(b);
}

// Rows of whole groups of eight entries, for the search of the chains, with
// room for one more than the others, which the carrying filter writes.
int RankingStride(int cc) { return std::max(8, (cc + 7) / 8 * 8); }

// Rows 1..cc are written whole by the ranking of each row; row 0 is zero.
void SizeRanking(Ranking& ranking, int cc) {
  ranking.stride = RankingStride(cc);
  const std::size_t cells = At(cc + 1) * At(ranking.stride);
  ranking.entries.resize(cells);
  ranking.values.resize(cells);
  std::fill_n(ranking.entries.begin(), ranking.stride, std::uint16_t{0});
  std::fill_n(ranking.values.begin(), ranking.stride, 0.0f);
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
  // The padding reads as category 0.
  std::fill(row + keys.size(), row + ranking.stride, std::uint16_t{0});
  std::fill(values + keys.size(), values + ranking.stride, 0.0f);
  MarkSole(ranking, a, cc - 1);
}

}  // namespace

bool HoldsNaN(const Table2<float>& r, int cc, const std::vector<int>* rows) {
  int nan = 0;
  const auto check = [&](int a) {
    const float* row = &r(a, 0);
    // A NaN is the one value unequal to itself.
    for (int b = 1; b <= cc; ++b) nan |= row[b] != row[b] ? 1 : 0;
  };
  if (rows != nullptr) {
    for (const int a : *rows) check(a);
  } else {
    for (int a = 1; a <= cc; ++a) check(a);
  }
  return nan != 0;
}

void RankAll(const Table2<float>& r, int cc, Ranking& ranking) {
  SizeRanking(ranking, cc);
  std::vector<std::uint64_t> keys;
  keys.reserve(static_cast<std::size_t>(cc));
  for (int a = 1; a <= cc; ++a) RankRow(r, cc, a, ranking, keys);
}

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
    // Only the few categories merged away drop out, so the branch is nearly
    // always taken alike; the place written then does not wait for the
    // lookup, as a count of the kept entries would.
    for (int i = 0; i < old.categories - 1; ++i) {
      const int b = newOf[At(oldRow[i] >> 1)];
      if (b != 0) {
        row[n] = static_cast<std::uint16_t>(2 * b);
        values[n] = oldValues[i];
        ++n;
      }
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


}  // namespace workbench
