// The words for why a pair ended, one vocabulary for merovant's account on
// standard error and the report's account of the same run.
#ifndef TEXT_PAIR_END_WORDS_H_
#define TEXT_PAIR_END_WORDS_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace text {

// Why a pair ended, in the order both accounts list them.
enum class PairEnd {
  kNoStructure,
  kDichotomy,
  kConstantCategory,
  kBelowThreshold,
  kScaleRejected,
  kCheckDropped,
  kRetained,
};
inline constexpr std::size_t kPairEndCount = 7;

inline constexpr std::array<std::string_view, kPairEndCount> kPairEndWords = {
    "no structure",
    "a dichotomy",
    "a constant category",
    "chi-square sum below the threshold",
    "scale rejected",
    "dropped by the correlation check",
    "retained",
};

constexpr std::string_view PairEndWords(PairEnd end) {
  return kPairEndWords[static_cast<std::size_t>(end)];
}

}  // namespace text

#endif  // TEXT_PAIR_END_WORDS_H_
