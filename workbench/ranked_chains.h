// The greedy chains of the category ordering: the scan, which places at
// every position the unplaced category most correlated with the one before
// it, and the same chains taken from a ranking of the correlations
// (category_ranking.h) wherever that gives the scan's answer.
#ifndef WORKBENCH_RANKED_CHAINS_H_
#define WORKBENCH_RANKED_CHAINS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "workbench/category_ranking.h"
#include "workbench/pass_state.h"
#include "workbench/table_index.h"

namespace workbench {

// The chains of one cycle work on whole-number indices; `order` is the
// arrangement, 1-based like ScaleOrder.
using Arrangement = std::vector<int>;

// One step of the scan from position p over positions p + 1..last, on the
// row of the category at p; `position`, when given, follows the exchanges.
void ScanStep(const float* row, Arrangement& order, int p, int last, std::vector<int>* position);

// The whole chain from order[1] by scanning.
void ScanChain(const PassState& pass, Arrangement& order, int cc);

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
  void Build(const int* starts, const float* scores, int count);

  // Whether the chain of a lane had a sole best at every step; only then are
  // its chain (1-based) and score those of the scan.
  bool Built(int lane) const { return built_[lane]; }
  const int* ChainOf(int lane) const { return &chains_[At(lane) * chainWidth_]; }
  float ScoreOf(int lane) const { return score_[lane]; }

  // The scan of the chain from order[1], exactly as ScanChain makes it, each
  // step cut short where the ranking names a sole best: the scan's last
  // exchange is the one that brings that category to position p + 1, so
  // nothing after its place can change the arrangement.
  void Scan(const Table2<float>& r, Arrangement& order);

 private:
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

}  // namespace workbench

#endif  // WORKBENCH_RANKED_CHAINS_H_
