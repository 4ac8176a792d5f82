// The tables and flags of one pass of the pair analysis. Created empty when
// the pass begins and released when it ends.
#ifndef WORKBENCH_PASS_STATE_H_
#define WORKBENCH_PASS_STATE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace workbench {

// A rectangular table indexed [row][column] from 0.
template <typename T>
class Table2 {
 public:
  Table2() = default;
  Table2(int rows, int cols) : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {}
  T& operator()(int r, int c) { return cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)]; }
  const T& operator()(int r, int c) const { return cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)]; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  void Fill(T value) { cells_.assign(cells_.size(), value); }
  T* data() { return cells_.data(); }

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<T> cells_;
};

struct PassState {
  // Cross tabulation: rows are scaled codes, columns reference codes.
  int scaledCodeMax = 0;
  int referenceCodeMax = 0;
  Table2<std::int32_t> CrossCounts;   // [scaled code][reference code]
  std::vector<float> ScaledSeen;       // by scaled code
  std::vector<std::int32_t> ReferenceSeen;  // by reference code
  std::vector<float> CyclesPresent;    // by scaled code

  // Table preparation.
  int categoryCount = 0;               // K of the current cycle
  float categoryCountReal = 0.0f;      // the copy the later steps use
  int referenceCategoryCount = 0;
  bool tablesCreated = false;
  std::vector<std::int32_t> ScaledTotal;   // 0..cc
  std::vector<float> ReferenceTotal;       // 0..rc
  Table2<float> CategoryCounts;            // 0..cc by 0..rc
  Table2<float> ChiSquareTerms;            // 0..cc by 0..rc

  // Ordering.
  Table2<float> ProfileCorrelation;        // 0..cc by 0..cc
  std::vector<float> CorrelationSum;       // 0..cc
  std::vector<float> ChainScore;           // 0..cc
  std::vector<float> ScaleOrder;           // 0..cc, category indices
  std::vector<float> BestEarlierCorrelation;  // 0..cc
  std::vector<float> StartRotation;        // 0..cc
  float anchorPosition = 0.0f;
  float firstAnchorPosition = 0.0f;
  float bestStart = 0.0f;

  // Combination log, entries 1..combinationCount (index 0 unused).
  std::vector<std::int32_t> mergedCode;
  std::vector<std::int32_t> keptCode;
  int combinationCount = 0;
  int tieCount = 0;
  float breakCount = 0.0f;
};

}  // namespace workbench

#endif  // WORKBENCH_PASS_STATE_H_
