#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/number_text.h"
#include "text/text_writer.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_effects.h"
#include "workbench/rounding.h"
#include "workbench/seen_flags.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {

namespace {

bool IsScaledCode(const PassState& pass, std::int32_t code) {
  return code >= 0 && code <= pass.scaledCodeMax;
}

}  // namespace

void ApplyCombinations(RunState& run, PassState& pass, Relisting relisting) {
  const int entries = pass.combinationCount;

  // The whole log is applied every time, in recorded order, so a chain of
  // entries (15 into 14, later 14 into 13) carries all counts to its end.
  // Old entries normally move nothing; an entry naming one code twice doubles
  // the counts and then clears them. The rules only ever log codes of the
  // table; anything else is left alone rather than written past it.
  // Only the reference codes present hold counts; they are listed once.
  const std::vector<int> referenceCodes = SeenCodes<int>(pass.ReferenceSeen, pass.referenceCodeMax);
  // An entry whose merged row was emptied and has received nothing since
  // would add zeros and write zeros: it is passed over.
  std::vector<std::uint8_t>& emptied = pass.emptiedRows;
  if (emptied.size() != At(pass.scaledCodeMax) + 1) emptied.assign(At(pass.scaledCodeMax) + 1, 0);
  for (int i = 1; i <= entries; ++i) {
    const std::int32_t merged = pass.mergedCode[At(i)];
    const std::int32_t kept = pass.keptCode[At(i)];
    if (!IsScaledCode(pass, merged) || !IsScaledCode(pass, kept)) continue;
    if (emptied[At(merged)] != 0) continue;
    for (const int x : referenceCodes) {
      pass.CrossCounts(kept, x) += pass.CrossCounts(merged, x);
      pass.CrossCounts(merged, x) = 0;
    }
    emptied[At(kept)] = 0;
    emptied[At(merged)] = 1;
  }

  for (int k = 1; k <= pass.categoryCount; ++k) {
    for (int m = 1; m <= pass.referenceCategoryCount; ++m) pass.CategoryCounts(k, m) = 0.0f;
  }

  // Every application ends a listing line; only the final relisting fills it.
  text::TextWriter& listing = run.effects->Listing();
  if (relisting == Relisting::kFinal) {
    for (int i = 1; i <= entries; ++i) {
      listing.WriteItem(text::NumberPrintText(pass.mergedCode[At(i)]));
      listing.WriteLiteral("zu");
      listing.WriteItem(text::NumberPrintText(pass.keptCode[At(i)]));
    }
  }
  listing.EndLine();

  // A merged code leaves the table, and the PresentCode position numbered by
  // the cycle that combined it is zeroed; this is redone for every entry on
  // every application, so the zeros reach later cycles.
  for (int i = 1; i <= entries; ++i) {
    const std::int32_t merged = pass.mergedCode[At(i)];
    if (!IsScaledCode(pass, merged)) continue;
    pass.ScaledSeen[At(merged)] = 0.0f;
    const std::int32_t r = RoundToInt(pass.CyclesPresent[At(merged)]);
    if (r >= 0 && r <= kMaxPosition) run.carried.Write(CarriedTable::kPresentCode, run.passIndex, r, 0.0f);
  }

  if (relisting == Relisting::kFinal) return;
  // A new cycle follows: PrepareTables counts afresh.
  pass.categoryCount = 0;
  pass.referenceCategoryCount = 0;
}

}  // namespace workbench
