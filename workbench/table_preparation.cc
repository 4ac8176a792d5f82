#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "workbench/seen_flags.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {

// The working tables of a pass are sized once, by the first cycle's counts:
// later cycles only ever lose scaled categories, never gain any.
void CreateWorkingTables(PassState& pass, int cc, int rc) {
  const std::size_t cells = At(cc) + 1;
  pass.CategoryCounts = Table2<float>(cc + 1, rc + 1);
  pass.ChiSquareTerms = Table2<float>(cc + 1, rc + 1);
  pass.ProfileCorrelation = Table2<float>(cc + 1, cc + 1);
  pass.mergedCode.assign(cells, 0);
  pass.keptCode.assign(cells, 0);
  pass.BestEarlierCorrelation.assign(cells, 0.0f);
  pass.ChainScore.assign(cells, 0.0f);
  pass.CorrelationSum.assign(cells, 0.0f);
  pass.ScaledTotal.assign(cells, 0);
  pass.ReferenceTotal.assign(At(rc) + 1, 0.0f);
  pass.ScaleOrder.assign(cells, 0.0f);
  pass.StartRotation.assign(cells, 0.0f);
  pass.tablesCreated = true;
}

void PrepareTables(RunState& run, PassState& pass) {
  // The present codes, in ascending order, once per cycle: the cell walks
  // below visit only them, in the same order as a scan of all codes would.
  // (The seen flags are 1 or 0.)
  const std::vector<int> ys = SeenCodes<int>(pass.ScaledSeen, pass.ScaledCodesSeenUpTo());
  const std::vector<int> xs = SeenCodes<int>(pass.ReferenceSeen, pass.ReferenceCodesSeenUpTo());
  const int cc = static_cast<int>(ys.size());
  const int rc = static_cast<int>(xs.size());
  // Positions beyond the count keep whatever earlier cycles, passes or pairs
  // left there.
  for (int k = 1; k <= cc; ++k) {
    run.carried.Write(CarriedTable::kPresentCode, run.passIndex, k, static_cast<float>(ys[At(k - 1)]));
  }
  pass.categoryCount = cc;
  pass.referenceCategoryCount = rc;

  // Twice the degrees of freedom of the final table's chi-square test; an
  // empty table gives 2 x (-1) x (-1).
  const std::int32_t threshold = 2 * (rc - 1) * (cc - 1);
  run.passThreshold = static_cast<float>(threshold);

  if (!pass.tablesCreated) CreateWorkingTables(pass, cc, rc);

  for (int k = 1; k <= cc; ++k) pass.ScaledTotal[At(k)] = 0;
  for (int m = 1; m <= rc; ++m) pass.ReferenceTotal[At(m)] = 0.0f;

  for (std::size_t k = 1; k <= ys.size(); ++k) {
    const int y = ys[k - 1];
    for (std::size_t m = 1; m <= xs.size(); ++m) {
      const std::int32_t count = pass.CrossCounts(y, xs[m - 1]);
      pass.ScaledTotal[k] += count;
      pass.ReferenceTotal[m] = pass.ReferenceTotal[m] + static_cast<float>(count);
    }
  }

  // The expected count divides by the sample size typed at the console, not
  // by the number of cases actually counted.
  for (std::size_t k = 1; k <= ys.size(); ++k) {
    const int y = ys[k - 1];
    for (std::size_t m = 1; m <= xs.size(); ++m) {
      const int x = xs[m - 1];
      const float product = static_cast<float>(pass.ScaledTotal[k]) * pass.ReferenceTotal[m];
      const float expected = product / run.answers.sampleSize;
      const float observed = static_cast<float>(pass.CrossCounts(y, x));
      pass.CategoryCounts(static_cast<int>(k), static_cast<int>(m)) = observed;
      if (expected < 5.0f) {
        pass.ChiSquareTerms(static_cast<int>(k), static_cast<int>(m)) = 0.0f;
      } else {
        const float deviation = observed - expected;
        const float square = deviation * deviation;
        pass.ChiSquareTerms(static_cast<int>(k), static_cast<int>(m)) = square / expected;
      }
    }
  }

  // A code present in every cycle so far holds the current cycle's number;
  // one combined away keeps the number of the cycle that combined it.
  for (const int y : ys) pass.CyclesPresent[At(y)] = pass.CyclesPresent[At(y)] + 1.0f;
}

}  // namespace workbench
