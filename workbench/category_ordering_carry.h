// What the ordering of one combination cycle leaves for the next cycle of the
// same pass. A cycle merges only a few categories, so most count rows reach
// the next cycle unchanged, and with them their sums, their correlations with
// each other and their rankings. The next cycle takes those over for every
// category whose row it finds bit for bit as it was, and computes the rest.
#ifndef WORKBENCH_CATEGORY_ORDERING_CARRY_H_
#define WORKBENCH_CATEGORY_ORDERING_CARRY_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace workbench {

// An allocator whose vectors are sized without being filled first, for
// tables whose every cell is written before it is read.
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() = default;
  template <typename U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using UnfilledVector = std::vector<T, UnfilledAllocator<T>>;

// A row of CategoryCounts' own part of the Pearson expression: its sum and
// sum of squares, accumulated in column order as the pair's sums are, and
// n * sum of squares - sum^2.
struct RowSums {
  float sum = 0.0f;
  float squares = 0.0f;
  float spread = 0.0f;
  bool operator==(const RowSums&) const = default;
};

struct OrderingCarry {
  // K and the reference category count of the cycle that left it; K = 0
  // when nothing is carried.
  int categories = 0;
  int referenceCategories = 0;
  // 1..K: the scaled code of each category (index 0 unused).
  std::vector<std::int32_t> codes;
  // K rows of referenceCategories counts, category 1 first.
  std::vector<float> counts;
  // 1..K.
  std::vector<RowSums> sums;
  // (K + 1) x (K + 1), mirrored, with a zero diagonal.
  std::vector<float> correlations;
  // For each category 1..K (row 0 unused) the other categories, most
  // correlated first, each as 2 x index + 1 when no other category of the row
  // shares its correlation and that is above -1, else 2 x index; rows of
  // rankingStride entries. Empty when the cycle chained without a ranking.
  UnfilledVector<std::uint16_t> ranking;
  // Beside each entry of the ranking its correlation.
  UnfilledVector<float> rankingValues;
  int rankingStride = 0;

  bool operator==(const OrderingCarry&) const = default;
};

}  // namespace workbench

#endif  // WORKBENCH_CATEGORY_ORDERING_CARRY_H_
