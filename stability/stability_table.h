// The tally of a stability study: per pair, what the base run found and
// how often the replicates found the same; and stability.csv made of it.
#ifndef STABILITY_STABILITY_TABLE_H_
#define STABILITY_STABILITY_TABLE_H_

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/results/results_model.h"

namespace stability {

inline constexpr int kPassCount = 6;

// A variable's second scale as a map from its codes (those present in the
// pass) to the step a CASE line gives them; no step for a code sent to CASE
// ELSE.
using StepMap = std::vector<std::pair<int, std::optional<int>>>;

// Per pair; written by StabilityTally only.
struct PairTally {
  int i = 0, j = 0;
  std::string nameI, nameJ;
  std::string remarkI, remarkJ;  // the variable list's remarks
  bool inBase = false;
  bool baseRetained = false;
  // The base run's second scales of j (pass 3) and i (pass 4), when it made
  // both.
  std::optional<std::pair<StepMap, StepMap>> baseSecond;
  int retained = 0;
  std::array<int, kPassCount> reachedPass{};
  // The base run's r12, r34 and r56, when its check computed them.
  std::optional<std::array<float, 3>> baseCoefficients;
  int reachedCheck = 0;  // the check computed its three coefficients
  // The magnitudes of r12, r34 and r56 of those: a scale's direction is
  // not fixed by the data (a replicate may number the steps the other way
  // round), so signs would mix two halves of one distribution.
  std::array<std::vector<float>, 3> coefficients;
  int secondSame = 0;
};

// What one run found for one pair: all the tally keeps of its results
// file, so that many files can be read at once and folded in order.
struct PairOutcome {
  int i = 0, j = 0;
  std::string nameI, nameJ, remarkI, remarkJ;
  bool retained = false;
  std::array<bool, kPassCount> reachedPass{};
  std::optional<std::array<float, 3>> coefficients;  // r12, r34, r56 when checked
  std::optional<std::pair<StepMap, StepMap>> second;  // when passes 3 and 4 passed
};

PairOutcome OutcomeOf(const report::RunRecord& run, const report::PairRecord& pair);
std::vector<PairOutcome> OutcomesOf(const report::Results& results);

class StabilityTally {
 public:
  void AddBase(const std::vector<PairOutcome>& outcomes);
  void AddReplicate(const std::vector<PairOutcome>& outcomes);
  void AddBase(const report::Results& results) { AddBase(OutcomesOf(results)); }
  void AddReplicate(const report::Results& results) { AddReplicate(OutcomesOf(results)); }
  int replicates() const { return replicates_; }
  const std::map<std::pair<int, int>, PairTally>& pairs() const { return pairs_; }

 private:
  PairTally& Entry(const PairOutcome& pair);
  std::map<std::pair<int, int>, PairTally> pairs_;
  int replicates_ = 0;
};

// The second scales of a pair, when passes 3 and 4 both passed.
std::optional<std::pair<StepMap, StepMap>> SecondScales(const report::PairRecord& pair);

// The point of the sorted `values` at share p (0..1): linear between the
// two nearest order statistics, (n - 1) p counted from the first.
double Quantile(const std::vector<float>& sorted, double p);

// The 95 % Wilson score interval of a share of `count` in `total` (> 0).
std::pair<double, double> WilsonInterval(int count, int total);

// stability.csv: a header, then one row per pair retained in the base run
// or in a replicate, by i and then j. With a codebook, the original names
// and labels; without, the labels are the variable list's remarks.
std::string StabilityCsv(const StabilityTally& tally, const report::Codebook* codebook);

}  // namespace stability

#endif  // STABILITY_STABILITY_TABLE_H_
