// The stage that orders the scaled categories of a cycle: from the profile
// correlations (profile_correlations.h) the anchor, the trial chains from
// every start (ranked_chains.h, on the ranking of category_ranking.h), the
// final chain and the best earlier correlations; and what the cycle leaves
// for the next one (category_ordering_carry.h).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "text/text_writer.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_effects.h"
#include "workbench/category_ordering_carry.h"
#include "workbench/category_ordering_internal.h"
#include "workbench/category_ranking.h"
#include "workbench/profile_correlations.h"
#include "workbench/ranked_chains.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {

namespace {

// Category indices are held as reals, but only ever hold the whole numbers
// 1..cc, so converting them needs no rounding.
int WholeIndex(float value) { return static_cast<int>(value); }

// Below this many categories the scans cost less than the ranking.
constexpr int kRankedChainsFrom = 24;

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

// The chains that the ranking built in full, by start, kept for the final
// chain: it starts at one of them and is then the same chain.
struct BuiltChains {
  // Only the chains marked built are ever read, so the rest is left as the
  // allocation gives it.
  explicit BuiltChains(int cc)
      : width(At(cc) + 1), chains(std::make_unique_for_overwrite<int[]>(width * width)), built(width, 0) {}
  std::size_t width;
  std::unique_ptr<int[]> chains;
  std::vector<std::uint8_t> built;
  int* ChainFrom(int start) { return &chains[At(start) * width]; }
  const int* ChainFrom(int start) const { return &chains[At(start) * width]; }
};

// Every category is tried as the start once, in ascending order, and its
// chain's neighbour correlations summed into ChainScore. Only the start is
// moved into place; the rest of the order is what the previous trial left.
// That matters only to a chain that is scanned: a ranked chain is the same
// from any arrangement and leaves itself as the next one.
void ScoreEveryStart(PassState& pass, RankedChains* ranked, BuiltChains* kept, Arrangement& order, int cc) {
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
  // The arrangement is the chain built last from this start, copied into
  // order only where a scan or the caller needs it.
  int arrangedAs = 0;
  const auto arrange = [&]() {
    if (arrangedAs != 0) std::copy_n(kept->ChainFrom(arrangedAs), cc + 1, order.begin());
    arrangedAs = 0;
  };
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
        std::copy_n(ranked->ChainOf(lane), cc + 1, kept->ChainFrom(c));
        kept->built[At(c)] = 1;
        arrangedAs = c;
        pass.ChainScore[At(c)] = ranked->ScoreOf(lane);
        continue;
      }
      arrange();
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
  arrange();
}

// The best start is looked for in the arrangement the last trial left, and
// like the anchor it survives a cycle in which nothing beats the floor. The
// final order is its chain; the trial scores are cleared for the next cycle.
void ChainFromBestStart(PassState& pass, RankedChains* ranked, const BuiltChains* kept, Arrangement& order, int cc) {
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
  } else if (kept->built[At(order[1])] != 0) {
    // Built once from this start already; a built chain does not depend on
    // the arrangement.
    std::copy_n(kept->ChainFrom(order[1]), cc + 1, order.begin());
  } else {
    // The trial from this start met a shared maximum, and so would its chain
    // built again.
    ranked->Scan(pass.ProfileCorrelation, order);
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
  std::optional<BuiltChains> kept;
  if (!ranking.entries.empty()) {
    chains.emplace(ranking, cc);
    kept.emplace(cc);
  }
  RankedChains* ranked = chains ? &*chains : nullptr;
  BuiltChains* built = kept ? &*kept : nullptr;
  ScoreEveryStart(pass, ranked, built, order, cc);
  ChainFromBestStart(pass, ranked, built, order, cc);
  for (int p = 1; p <= cc; ++p) pass.ScaleOrder[At(p)] = static_cast<float>(order[At(p)]);
  FindBestEarlierCorrelations(pass, order, cc);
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
  if (RankingPays(cc)) {
    // A carried ranking means the previous cycle held no NaN, so neither do
    // the correlations taken over from it: only the changed rows can.
    const bool rankingCarried = carried && !carry.ranking.empty();
    std::vector<int> changed;
    if (rankingCarried) {
      for (int a = 1; a <= cc; ++a) {
        if (oldOf[At(a)] == 0) changed.push_back(a);
      }
    }
    if (!HoldsNaN(pass.ProfileCorrelation, cc, rankingCarried ? &changed : nullptr)) {
      if (rankingCarried) {
        CarryRanking(pass.ProfileCorrelation, cc, carry, oldOf, ranking);
      } else {
        RankAll(pass.ProfileCorrelation, cc, ranking);
      }
    }
  }
  ChainAndScore(pass, ranking);
  KeepForNextCycle(pass, carry, std::move(codes), std::move(sums), std::move(ranking), cc, rc);
  return true;
}

}  // namespace workbench
