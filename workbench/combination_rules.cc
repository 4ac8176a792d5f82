#include <bit>
#include <cstddef>
#include <cstdint>

#include "text/answers.h"
#include "workbench/rounding.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {

namespace {

// 0.9999999 as a float (0.99999988...): only 0.99999994 and 1 lie above it.
constexpr float kTieThreshold = std::bit_cast<float>(std::uint32_t{0x3F7FFFFEu});

// A position held as a real, as an index into a row of PresentCode; a value
// outside the row reads position 0, which holds nothing.
int PositionIndex(float position) {
  const std::int32_t p = RoundToInt(position);
  return (p < 0 || p > kMaxPosition) ? 0 : p;
}

class Rules {
 public:
  Rules(RunState& run, PassState& pass)
      : pass_(pass),
        run_(run),
        row_(run.passIndex),
        cc_(RoundToInt(pass.categoryCountReal)) {}

  int cc() const { return cc_; }

  float CodeAtScalePosition(int p) const {
    return CodeAtPosition(pass_.ScaleOrder[At(p)]);
  }
  float CodeAtPosition(float position) const {
    return run_.carried.Read(CarriedTable::kPresentCode, row_, PositionIndex(position));
  }

  float NeighbourCorrelation(int p) const {
    return pass_.ProfileCorrelation(RoundToInt(pass_.ScaleOrder[At(p - 1)]),
                                    RoundToInt(pass_.ScaleOrder[At(p)]));
  }

  // The log was sized by the first cycle's category count, which the rules
  // cannot exceed while every merged code is a present category; it grows
  // rather than overruns should that ever not hold.
  void Record(float merged, float kept) {
    ++pass_.combinationCount;
    const std::size_t need = At(pass_.combinationCount) + 1;
    if (pass_.mergedCode.size() < need) pass_.mergedCode.resize(need, 0);
    if (pass_.keptCode.size() < need) pass_.keptCode.resize(need, 0);
    pass_.mergedCode[At(pass_.combinationCount)] = RoundToInt(merged);
    pass_.keptCode[At(pass_.combinationCount)] = RoundToInt(kept);
  }

  // The next cycle starts from empty ordering tables.
  void ClearOrdering() {
    for (int k = 1; k <= cc_; ++k) {
      pass_.BestEarlierCorrelation[At(k)] = 0.0f;
      pass_.ScaleOrder[At(k)] = 0.0f;
      pass_.CorrelationSum[At(k)] = 0.0f;
      for (int j = 1; j <= cc_; ++j) pass_.ProfileCorrelation(k, j) = 0.0f;
    }
  }

 private:
  PassState& pass_;
  const RunState& run_;
  int row_;  // of PresentCode
  int cc_;
};

// Codes above topCode, or else equal to the special code, go into the
// anchor category. The special code text is only read for codes not above
// topCode, so an unreadable text matters only then.
bool CombineSpecialCodes(RunState& run, PassState& pass, Rules& rules) {
  const Variable& scaled = run.answers.variables[At(run.scaledVar)];
  const float anchorCode = rules.CodeAtPosition(pass.anchorPosition);
  bool recorded = false;
  for (int p = 1; p <= rules.cc(); ++p) {
    const float code = rules.CodeAtScalePosition(p);
    bool special = code > scaled.topCode;
    if (!special) special = code == static_cast<float>(text::WholeNumberValue(scaled.specialCode));
    if (special && code != anchorCode) {
      rules.Record(code, anchorCode);
      recorded = true;
    }
  }
  return recorded;
}

// Perfectly correlated neighbours, walked from the end of the chain so that a
// run of ties becomes a chain of entries ending in the run's first category.
bool CombineTies(PassState& pass, Rules& rules) {
  bool recorded = false;
  for (int p = rules.cc(); p >= 2; --p) {
    if (rules.NeighbourCorrelation(p) > kTieThreshold) {
      rules.Record(rules.CodeAtScalePosition(p), rules.CodeAtScalePosition(p - 1));
      ++pass.tieCount;
      recorded = true;
    }
  }
  return recorded;
}

// The first category more correlated with an earlier one than with its
// predecessor goes into whatever code now stands at the first cycle's anchor
// position. The row is rewritten every cycle, so that may be another code
// than the first anchor's, or even a stale one or 0; the entry is recorded
// all the same, also when it names the broken category itself.
bool CombineChainBreak(RunState& run, PassState& pass, Rules& rules) {
  if (!(rules.cc() > 3 && (run.passIndex == 1 || run.passIndex == 2))) return false;
  for (int p = 3; p <= rules.cc(); ++p) {
    if (rules.NeighbourCorrelation(p) < pass.BestEarlierCorrelation[At(p)]) {
      pass.breakCount = pass.breakCount + 1.0f;
      rules.Record(rules.CodeAtScalePosition(p), rules.CodeAtPosition(pass.firstAnchorPosition));
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindCombinations(RunState& run, PassState& pass) {
  // The last two passes work on codes that are scales already.
  if (run.passIndex > 4) return false;
  Rules rules(run, pass);
  const bool recorded = CombineSpecialCodes(run, pass, rules) || CombineTies(pass, rules) ||
                        CombineChainBreak(run, pass, rules);
  if (!recorded) return false;
  rules.ClearOrdering();
  return true;
}

}  // namespace workbench
