// The account of a run's pairs given on standard error at its end: how many
// pairs were examined, how many ended in each pass and why, how many the
// correlation check dropped and how many were retained; when none was
// retained, the most common reasons with what the user can do about them.
// It is fed the finished pairs one at a time, in pair order.
#ifndef WORKBENCH_RUN_ACCOUNT_H_
#define WORKBENCH_RUN_ACCOUNT_H_

#include <array>
#include <cstddef>
#include <string>

#include "text/pair_end_words.h"
#include "workbench/pass_record.h"

namespace workbench {

// Why a pair ended, in the order the account lists them.
using PairEndReason = text::PairEnd;
inline constexpr std::size_t kPairEndReasons = text::kPairEndCount;

PairEndReason PairEndReasonOf(const PairEnding& ending);

class RunAccount {
 public:
  void Take(const PairEnding& ending);
  // The lines for standard error, each ending in LF.
  std::string Text() const;

  std::size_t examined() const { return examined_; }
  std::size_t Count(PairEndReason reason) const;

 private:
  static constexpr std::size_t kPasses = 6;
  // [pass - 1][reason]; the check's and the retained pairs at pass 6.
  std::array<std::array<std::size_t, kPairEndReasons>, kPasses> ended_{};
  std::size_t examined_ = 0;
};

}  // namespace workbench

#endif  // WORKBENCH_RUN_ACCOUNT_H_
