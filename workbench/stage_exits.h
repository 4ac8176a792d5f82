// How the stages of a pass end, by which the pass driver chains them and the
// pass record names its outcome.
#ifndef WORKBENCH_STAGE_EXITS_H_
#define WORKBENCH_STAGE_EXITS_H_

namespace workbench {

// A scale is rejected in one of two ways: at once, before its table is
// printed, or only after it has been printed and recoded, when passes 5 and
// 6 find that it does not reproduce the earlier scales; the pass then fails
// at its structure test.
enum class ScaleExit {
  kToRecode,             // the scale stands
  kRejectedAfterRecode,  // recode fragment still written, then the pass fails
  kFewCategories,        // fewer than three categories: no structure
  kRejectedAtOnce,       // no table, no recode fragment
};

enum class RecodeExit { kNormal, kDichotomy };

// The points at which a pass enters its closing step.
enum class StructureEntry {
  kNormal,
  kRejectedAfterRecode,  // the normal closing, but the pass fails
  kFewCategories,
  kDichotomy,
  kRejectedAtOnce,
  kEarlyAbort,
};

}  // namespace workbench

#endif  // WORKBENCH_STAGE_EXITS_H_
