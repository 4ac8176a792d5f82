/*
 * Counts how the pairs of a run ended and turns the counts into the closing account for the user.
 * Take sorts each ending through PairEndReasonOf into a table by pass and reason, and Text reads
 * that table through Count. The loops in Text rely on the order of PairEndReason: the reasons that
 * end a pair in a pass come first, then kCheckDropped, then kRetained.
 */
#include "workbench/run_account.h"

#include <algorithm>
#include <vector>

namespace workbench {

namespace {

// The enumerator's value is the column in ended_, so a new reason needs a column there and a place
// in the order that Text relies on.
std::size_t Index(PairEndReason reason) { return static_cast<std::size_t>(reason); }

std::string_view ReasonText(PairEndReason reason) { return text::PairEndWords(reason); }

// What the reason means for the user's data, and what may help.
const char* Advice(PairEndReason reason) {
  switch (reason) {
    case PairEndReason::kNoStructure:
      return "fewer than three categories were left: a variable with two categories (yes/no) "
             "can never form a three-step scale, so leave such variables out; with sparse "
             "categories, more cases or fewer categories help (merovant-import "
             "--max-categories, --bands K for numeric variables)";
    case PairEndReason::kDichotomy:
      return "the scale had no middle step, the categories fell into two groups: variables "
             "with more, better filled categories are needed";
    case PairEndReason::kConstantCategory:
      return "a category's answers fall alike over the other variable's categories, mostly a "
             "category of very few cases: too few cases for the number of categories; fewer "
             "categories (merovant-import --bands K for numeric variables) or more cases "
             "help";
    case PairEndReason::kBelowThreshold:
      return "the two variables are not related strongly enough for the chi-square test at "
             "this number of cases: more cases, or variables that belong together";
    case PairEndReason::kScaleRejected:
      return "the categories' profile correlations gave no usable three-step order";
    case PairEndReason::kCheckDropped:
      return "the pair's three scale correlations did not agree, or could not be computed";
    case PairEndReason::kRetained:
      break;
  }
  return "";
}

}  // namespace

PairEndReason PairEndReasonOf(const PairEnding& ending) {
  // A checked pair is sorted by the check alone; its last pass's reason is not looked at.
  if (ending.checked) return ending.retained ? PairEndReason::kRetained : PairEndReason::kCheckDropped;
  switch (ending.reason) {
    case PassReason::kNoStructure:
      return PairEndReason::kNoStructure;
    case PassReason::kDichotomy:
      return PairEndReason::kDichotomy;
    case PassReason::kConstantCategory:
    case PassReason::kConstantCategoryPassed:
      return PairEndReason::kConstantCategory;
    case PassReason::kScaleRejected:
      return PairEndReason::kScaleRejected;
    // Without a check, a last pass that met its threshold is counted together with those below it.
    case PassReason::kThresholdPassed:
    case PassReason::kBelowThreshold:
      break;
  }
  return PairEndReason::kBelowThreshold;
}

void RunAccount::Take(const PairEnding& ending) {
  // The clamp keeps a pass number outside 1 to 6 within the table: 0 is counted in the first row,
  // 9 in the last.
  const std::size_t pass = static_cast<std::size_t>(std::clamp(ending.pass, 1, 6)) - 1;
  ++ended_[pass][Index(PairEndReasonOf(ending))];
  ++examined_;
}

std::size_t RunAccount::Count(PairEndReason reason) const {
  std::size_t n = 0;
  for (const auto& pass : ended_) n += pass[Index(reason)];
  return n;
}

std::string RunAccount::Text() const {
  // A run without pairs has its own note.
  if (examined_ == 0) return "";
  const std::size_t retained = Count(PairEndReason::kRetained);
  std::string text = "merovant: " + std::to_string(examined_) +
                     (examined_ == 1 ? " pair examined, " : " pairs examined, ") +
                     std::to_string(retained) + " retained\n";
  for (std::size_t p = 0; p < kPasses; ++p) {
    std::string reasons;
    std::size_t total = 0;
    // Stops before kCheckDropped, so checked pairs appear in no pass line. Two pairs below the
    // threshold and one dichotomy in pass 1 give "ended in pass 1: 3" with both reasons in
    // brackets.
    for (std::size_t r = 0; r < Index(PairEndReason::kCheckDropped); ++r) {
      const std::size_t n = ended_[p][r];
      if (n == 0) continue;
      if (!reasons.empty()) reasons += ", ";
      reasons += std::string(ReasonText(static_cast<PairEndReason>(r))) + " " + std::to_string(n);
      total += n;
    }
    if (total == 0) continue;
    text += "merovant:   ended in pass " + std::to_string(p + 1) + ": " + std::to_string(total) +
            " (" + reasons + ")\n";
  }
  if (const std::size_t dropped = Count(PairEndReason::kCheckDropped); dropped > 0) {
    text += "merovant:   dropped by the correlation check: " + std::to_string(dropped) + "\n";
  }
  // Advice follows only when nothing was retained.
  if (retained > 0 || examined_ == 0) return text;

  // The most common reasons first, equal counts in the account's order.
  std::vector<PairEndReason> common;
  for (std::size_t r = 0; r < Index(PairEndReason::kRetained); ++r) {
    if (Count(static_cast<PairEndReason>(r)) > 0) common.push_back(static_cast<PairEndReason>(r));
  }
  // The sort must be stable to keep equal counts in enum order: counts of 2, 5, 2 and 1 come out
  // as 5, 2, 2, 1, the earlier 2 still first, and the cut to three then drops the 1.
  std::stable_sort(common.begin(), common.end(),
                   [&](PairEndReason a, PairEndReason b) { return Count(a) > Count(b); });
  if (common.size() > 3) common.resize(3);
  text += "merovant: no pair retained; the most common reasons:\n";
  for (PairEndReason reason : common) {
    const std::size_t n = Count(reason);
    text += "merovant:   " + std::string(ReasonText(reason)) + " (" + std::to_string(n) +
            (n == 1 ? " pair): " : " pairs): ") + Advice(reason) + "\n";
  }
  return text;
}

}  // namespace workbench
