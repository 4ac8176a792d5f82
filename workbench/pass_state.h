// The tables and flags of one pass of the pair analysis. Created empty when
// the pass begins and released when it ends.
#ifndef WORKBENCH_PASS_STATE_H_
#define WORKBENCH_PASS_STATE_H_

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "workbench/category_ordering_carry.h"
#include "workbench/pass_record.h"

namespace workbench {

// Cells of a table, all zero when made. A large table comes straight from
// the system as zero pages, which take memory only where they are written:
// a 1000 x 1000 cross table whose counts fall into a few rows costs those
// rows, however many threads keep one.
template <typename T>
class ZeroedCells {
 public:
  static_assert(std::is_trivially_copyable_v<T>);
  ZeroedCells() = default;
  explicit ZeroedCells(std::size_t size) : size_(size) {
    if (size == 0) return;
    cells_.reset(static_cast<T*>(std::calloc(size, sizeof(T))));
    if (!cells_) throw std::bad_alloc();
  }
  ZeroedCells(const ZeroedCells& other) : ZeroedCells(other.size_) {
    if (size_ != 0) std::copy_n(other.data(), size_, data());
  }
  ZeroedCells& operator=(const ZeroedCells& other) {
    if (this != &other) *this = ZeroedCells(other);
    return *this;
  }
  ZeroedCells(ZeroedCells&& other) noexcept
      : cells_(std::move(other.cells_)), size_(std::exchange(other.size_, 0)) {}
  ZeroedCells& operator=(ZeroedCells&& other) noexcept {
    cells_ = std::move(other.cells_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  std::size_t size() const { return size_; }
  T* data() { return cells_.get(); }
  const T* data() const { return cells_.get(); }
  T& operator[](std::size_t k) { return cells_[k]; }
  const T& operator[](std::size_t k) const { return cells_[k]; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T[], Free> cells_;
  std::size_t size_ = 0;
};

// A rectangular table indexed [row][column] from 0.
template <typename T>
class Table2 {
 public:
  Table2() = default;
  Table2(int rows, int cols) : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {}
  // Over cells of the right size that are all zero (a table given back).
  Table2(int rows, int cols, ZeroedCells<T>&& zeroed) : rows_(rows), cols_(cols), cells_(std::move(zeroed)) {}
  ZeroedCells<T> TakeCells() {
    rows_ = cols_ = 0;
    return std::move(cells_);
  }
  T& operator()(int r, int c) { return cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)]; }
  const T& operator()(int r, int c) const { return cells_[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c)]; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  void Fill(T value) { std::fill_n(cells_.data(), cells_.size(), value); }
  T* data() { return cells_.data(); }

 private:
  int rows_ = 0;
  int cols_ = 0;
  ZeroedCells<T> cells_;
};

// Every field names the stages that write it and those that read it (units
// by file name: cross_tabulation, table_preparation, category_ordering,
// combination_rules, category_combination, scale_report, recode_generator,
// pass_result). "Sized" means the stage only gives the table its shape.
//
// Names: a capitalised name (CrossCounts, ScaleOrder) is one of the method's
// own tables, indexed by code, category or position as its comment says, and
// kept under the method's name for it; a name in lower camel case is a single
// value or the program's own bookkeeping (the combination log, the carry
// between cycles, the record), whatever its shape.
struct PassState {
  // Cross tabulation: rows are scaled codes, columns reference codes.
  // Written by cross_tabulation; read by table_preparation,
  // category_combination, pass_result.
  int scaledCodeMax = 0;
  // Written by cross_tabulation; read by table_preparation,
  // category_combination, pass_result.
  int referenceCodeMax = 0;
  // [scaled code][reference code]. Written by cross_tabulation (counts) and
  // category_combination (merges); read by table_preparation, pass_result.
  Table2<std::int32_t> CrossCounts;
  // By scaled code. Written by cross_tabulation, category_combination (merged
  // codes leave); read by table_preparation, pass_result.
  std::vector<float> ScaledSeen;
  // By reference code. Written by cross_tabulation; read by
  // table_preparation, category_combination, pass_result.
  std::vector<std::int32_t> ReferenceSeen;
  // The highest scaled and reference codes seen (-1 for none): no flag above
  // them is ever set, so walks over the seen codes can stop there; a table
  // made by other hands than the count's is walked whole. Written by
  // cross_tabulation; read by table_preparation, pass_result, pass_record.
  int scaledSeenHigh = std::numeric_limits<int>::max();
  int referenceSeenHigh = std::numeric_limits<int>::max();
  // The highest codes a walk over the seen flags has to look at.
  int ScaledCodesSeenUpTo() const { return std::min(scaledCodeMax, scaledSeenHigh); }
  int ReferenceCodesSeenUpTo() const { return std::min(referenceCodeMax, referenceSeenHigh); }
  // By scaled code. Sized by cross_tabulation; written by table_preparation;
  // read by category_combination.
  std::vector<float> CyclesPresent;

  // Table preparation.
  // K of the current cycle. Written by table_preparation,
  // category_combination (reset between cycles); read by category_ordering,
  // category_combination.
  int categoryCount = 0;
  // The copy of K the later steps use, as a real because they compute with
  // it as one (K < 3, loops to RoundToInt(K)). Equal to categoryCount
  // wherever it is read: category_ordering sets it from categoryCount in
  // every cycle, and the only change of categoryCount after that, the reset
  // between cycles, is followed by the next cycle's ordering. Written by
  // category_ordering; read by combination_rules, scale_report,
  // recode_generator, pass_result.
  float categoryCountReal = 0.0f;
  // Written by table_preparation, category_combination (reset between
  // cycles); read by category_ordering, category_combination, pass_result.
  int referenceCategoryCount = 0;
  // Written and read by table_preparation.
  bool tablesCreated = false;
  // 0..cc. Written and read by table_preparation.
  std::vector<std::int32_t> ScaledTotal;
  // 0..rc. Written and read by table_preparation.
  std::vector<float> ReferenceTotal;
  // 0..cc by 0..rc. Written by table_preparation, category_combination
  // (cleared); read by category_ordering.
  Table2<float> CategoryCounts;
  // 0..cc by 0..rc. Written by table_preparation; read by pass_result.
  Table2<float> ChiSquareTerms;

  // Ordering.
  // 0..cc by 0..cc. Sized by table_preparation; written by category_ordering;
  // read by combination_rules, scale_report.
  Table2<float> ProfileCorrelation;
  // 0..cc. Sized by table_preparation; written by category_ordering,
  // combination_rules (cleared); read by category_ordering.
  std::vector<float> CorrelationSum;
  // 0..cc. Sized by table_preparation; written and read by category_ordering.
  std::vector<float> ChainScore;
  // 0..cc, category indices. Sized by table_preparation; written by
  // category_ordering, combination_rules (cleared); read by
  // combination_rules, scale_report, recode_generator.
  std::vector<float> ScaleOrder;
  // 0..cc. Sized by table_preparation; written by category_ordering,
  // combination_rules (cleared); read by combination_rules.
  std::vector<float> BestEarlierCorrelation;
  // 0..cc. Sized by table_preparation; written and read by category_ordering.
  std::vector<float> StartRotation;
  // Written by category_ordering; read by combination_rules.
  float anchorPosition = 0.0f;
  // Written by category_ordering; read by category_ordering,
  // combination_rules.
  float firstAnchorPosition = 0.0f;
  // Written and read by category_ordering.
  float bestStart = 0.0f;
  // The previous cycle's rows, correlations and rankings. Written and read by
  // category_ordering.
  OrderingCarry orderingCarry;

  // Combination log, entries 1..combinationCount (index 0 unused).
  // Sized by table_preparation; written by combination_rules; read by
  // category_combination, recode_generator.
  std::vector<std::int32_t> mergedCode;
  // Sized by table_preparation; written by combination_rules; read by
  // category_combination, recode_generator, scale_report.
  std::vector<std::int32_t> keptCode;
  // Written by combination_rules; read by category_combination,
  // recode_generator, scale_report.
  int combinationCount = 0;
  // By scaled code: 1 where applying the log has moved the row's counts away
  // and nothing has been added to it since, so that an entry naming it again
  // would move only zeros. Written and read by category_combination.
  std::vector<std::uint8_t> emptiedRows;
  // Written by combination_rules; read by pass_result.
  int tieCount = 0;
  // Written by combination_rules; read by pass_result.
  float breakCount = 0.0f;

  // What the pass decided, for the results file: parts written by
  // pair_analysis, scale_report, recode_generator and pass_result as they
  // run (see pass_record.h); read by pass_record.
  PassRecord record;
};

}  // namespace workbench

#endif  // WORKBENCH_PASS_STATE_H_
