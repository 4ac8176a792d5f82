/*
 * Pins down how finished pairs turn into the account on standard error. Two small builders make
 * pair endings, which are either mapped straight to a reason or fed to an account whose text is
 * then compared. The cases cover a run with retained pairs, one with none, and one that examined
 * nothing.
 */
#include "workbench/run_account.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workbench {
namespace {

PairEnding EndedIn(int pass, PassReason reason) { return PairEnding{pass, reason, false, false}; }
// The third field marks a pair that reached the correlation check; with it set, the retained flag
// decides the reason, not the pass reason.
PairEnding Checked(bool retained) { return PairEnding{6, PassReason::kThresholdPassed, true, retained}; }

TEST(RunAccountTest, ReasonOfEachEnding) {
  struct Case {
    PairEnding ending;
    PairEndReason reason;
  };
  const std::vector<Case> cases = {
      {EndedIn(1, PassReason::kNoStructure), PairEndReason::kNoStructure},
      {EndedIn(2, PassReason::kDichotomy), PairEndReason::kDichotomy},
      {EndedIn(1, PassReason::kConstantCategory), PairEndReason::kConstantCategory},
      {EndedIn(3, PassReason::kBelowThreshold), PairEndReason::kBelowThreshold},
      {EndedIn(4, PassReason::kScaleRejected), PairEndReason::kScaleRejected},
      {Checked(false), PairEndReason::kCheckDropped},
      {Checked(true), PairEndReason::kRetained},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PairEndReasonOf(c.ending), c.reason) << static_cast<int>(c.reason);
  }
}

TEST(RunAccountTest, PassesAndReasonsInOrderWithRetainedPairs) {
  RunAccount account;
  // Fed out of the listed order: the account orders passes and reasons itself.
  for (const PairEnding& e : {EndedIn(2, PassReason::kBelowThreshold), Checked(true),
                              EndedIn(1, PassReason::kDichotomy), EndedIn(1, PassReason::kNoStructure),
                              EndedIn(1, PassReason::kNoStructure), Checked(false),
                              EndedIn(6, PassReason::kScaleRejected)}) {
    account.Take(e);
  }
  // The counts add up to the seven pairs: 3 + 1 + 1 dropped + 1 retained + 1 rejected. Passes 3 to
  // 5 ended none and get no line, and the dropped pair, though at pass 6, is kept out of that
  // pass's count.
  EXPECT_EQ(account.Text(),
            "merovant: 7 pairs examined, 1 retained\n"
            "merovant:   ended in pass 1: 3 (no structure 2, a dichotomy 1)\n"
            "merovant:   ended in pass 2: 1 (chi-square sum below the threshold 1)\n"
            "merovant:   ended in pass 6: 1 (scale rejected 1)\n"
            "merovant:   dropped by the correlation check: 1\n");
}

TEST(RunAccountTest, NothingRetainedGivesTheThreeMostCommonReasonsWithAdvice) {
  RunAccount account;
  auto take = [&](PairEnding e, int times) {
    for (int k = 0; k < times; ++k) account.Take(e);
  };
  // Reasons are summed over the passes: no structure comes to 2 + 3 = 5. The threshold and the
  // check tie at 1 for the third place, which goes to the threshold.
  take(EndedIn(1, PassReason::kBelowThreshold), 1);
  take(EndedIn(1, PassReason::kConstantCategory), 2);
  take(EndedIn(2, PassReason::kNoStructure), 2);  // ties with the constant category, listed first
  take(EndedIn(1, PassReason::kNoStructure), 3);
  take(Checked(false), 1);
  const std::string text = account.Text();
  const std::string head = "merovant: no pair retained; the most common reasons:\n";
  const std::size_t at = text.find(head);
  // Stops the test here, since the loop below starts from this position.
  ASSERT_NE(at, std::string::npos) << text;
  std::vector<std::string> advice;
  for (std::size_t pos = at + head.size(); pos < text.size();) {
    const std::size_t end = text.find('\n', pos);
    // The search skips the 12 characters of "merovant:" and its three spaces, so the colon found
    // is the one between the count and the advice.
    advice.push_back(text.substr(pos, text.find(':', pos + 12) - pos));
    pos = end + 1;
  }
  EXPECT_EQ(advice, (std::vector<std::string>{"merovant:   no structure (5 pairs)",
                                              "merovant:   a constant category (2 pairs)",
                                              "merovant:   chi-square sum below the threshold (1 pair)"}));
  EXPECT_NE(text.find("two categories (yes/no)"), std::string::npos);
  EXPECT_NE(text.find("--bands"), std::string::npos);
}

// The driver writes the text unconditionally, so an empty account must add no bytes.
TEST(RunAccountTest, NoPairExaminedGivesNoAccount) { EXPECT_EQ(RunAccount().Text(), ""); }

}  // namespace
}  // namespace workbench
