#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/console.h"
#include "text/field_text.h"
#include "text/file_table.h"
#include "workbench/case_pairs.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_output.h"
#include "workbench/pass_state.h"
#include "workbench/rounding.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

constexpr text::FieldFormat kSignedFraction = text::FieldFormat::Of("+.####");
constexpr text::FieldFormat kFivePlaces = text::FieldFormat::Of("#####");

constexpr const char* kCorrelationText = "r12, scatter r34, r56 ";

// A map entry; an index without a place in the map reads as 0.
float MapAt(const RunState& run, int map, std::int32_t index) {
  if (index < 0 || index > kMaxCode) return 0.0f;
  return run.carried.Read(CarriedTable::kRecodeMap, map, index);
}

// The three scale values of one code: the first rounded (it is summed as an
// integer), the second as it is and rounded (the scatter place and the
// code of the third).
struct Scales {
  std::int64_t first = 0;
  float second = 0.0f;
  int secondPlace = 0;
  float third = 0.0f;
};

// For every code of the column that occurs, looked up when the first
// counted case has it: a pair depends on the map entries of the codes it
// counts and on no others (carried_state.h).
class ScalesOf {
 public:
  ScalesOf(const RunState& run, const CaseColumn& column, int firstMap, int secondMap,
           int thirdMap)
      : run_(run), column_(column), maps_{firstMap, secondMap, thirdMap},
        known_(column.presentCodes.size(), 0), scales_(column.presentCodes.size()) {}

  const Scales& operator[](std::size_t place) {
    Scales& s = scales_[place];
    if (!known_[place]) {
      const std::int32_t code = column_.presentCodes[place];
      s.first = RoundToInt(MapAt(run_, maps_[0], code));
      s.second = MapAt(run_, maps_[1], code);
      s.secondPlace = RoundToInt(s.second);
      s.third = MapAt(run_, maps_[2], s.secondPlace);
      known_[place] = 1;
    }
    return s;
  }

 private:
  const RunState& run_;
  const CaseColumn& column_;
  int maps_[3];
  std::vector<char> known_;
  std::vector<Scales> scales_;
};

// The first scales are summed as exact integers.
struct IntegerSums {
  std::int64_t a = 0, aa = 0, b = 0, bb = 0, ab = 0;

  // `n` cases of the values x and y.
  void Add(std::int64_t n, std::int64_t x, std::int64_t y) {
    a += n * x;
    aa += n * x * x;
    b += n * y;
    bb += n * y * y;
    ab += n * x * y;
  }
};

struct FloatSums {
  float a = 0.0f, aa = 0.0f, b = 0.0f, bb = 0.0f, ab = 0.0f;

  void Add(float x, float y) {
    a = a + x;
    aa = aa + x * x;
    b = b + y;
    bb = bb + y * y;
    ab = ab + x * y;
  }
};

// The coefficient from its parts, in double with one rounding to float at
// the end. False when a denominator is 0 or the result is not a number: a
// series constant over the counted cases has no correlation.
bool Coefficient(double n, double sab, double saSb, double sbb, double sbSb, double saa,
                 double saSa, float* r) {
  double numerator = n * sab - saSb;
  double denominator = std::sqrt(n * sbb - sbSb) * std::sqrt(n * saa - saSa);
  if (denominator == 0.0) return false;
  *r = static_cast<float>(numerator / denominator);
  return !std::isnan(*r);
}

bool IntegerCoefficient(double n, const IntegerSums& s, float* r) {
  // The products of the sums stay exact in 64 bits before they meet n.
  return Coefficient(n, static_cast<double>(s.ab), static_cast<double>(s.a * s.b),
                     static_cast<double>(s.bb), static_cast<double>(s.b * s.b),
                     static_cast<double>(s.aa), static_cast<double>(s.a * s.a), r);
}

bool FloatCoefficient(double n, const FloatSums& s, float* r) {
  const double a = static_cast<double>(s.a);
  const double b = static_cast<double>(s.b);
  return Coefficient(n, static_cast<double>(s.ab), a * b, static_cast<double>(s.bb), b * b,
                     static_cast<double>(s.aa), a * a, r);
}

// What the check sums over the counted cases.
struct CheckSums {
  IntegerSums s12;
  FloatSums s34, s56;
};

// The sums and the scatter counts case by case, in case order.
void SumCaseByCase(const CasePair& cases, ScalesOf& a, ScalesOf& b, CheckSums& sums,
                   Table2<float>& scatter) {
  const std::uint16_t* xPlace = cases.reference->places.data();
  const std::uint16_t* yPlace = cases.scaled->places.data();
  const std::size_t count = std::min(cases.reference->places.size(), cases.scaled->places.size());
  for (std::size_t k = 0; k < count; ++k) {
    if (xPlace[k] == cases.reference->noPlace() || yPlace[k] == cases.scaled->noPlace()) continue;
    const Scales& sa = a[yPlace[k]];
    const Scales& sb = b[xPlace[k]];

    sums.s12.Add(1, sa.first, sb.first);

    const int row = sa.secondPlace;
    const int col = sb.secondPlace;
    if (row >= 0 && row < scatter.rows() && col >= 0 && col < scatter.cols()) {
      scatter(row, col) = scatter(row, col) + 1.0f;
    }

    sums.s34.Add(sa.second, sb.second);
    sums.s56.Add(sa.third, sb.third);
  }
}

// Float sums of whole numbers are exact, whatever their order, while every
// term and partial sum stays within 2^24; so are the scatter's counts. With
// scale values that are small whole numbers, as they nearly always are, the
// sums case by case are then the sums of the pair's cross counts, a few
// cells instead of every case.
constexpr std::int64_t kExactFloatLimit = std::int64_t{1} << 24;
constexpr std::int64_t kSmallWhole = 4096;  // its square is within the limit

bool SmallWhole(float v) { return std::fabs(v) <= static_cast<float>(kSmallWhole) && std::trunc(v) == v; }

// Exact sums of the whole-number values of one float series.
struct WholeSums {
  IntegerSums sums;
  std::int64_t largestTerm = 0;  // in magnitude, of any of the five sums
  std::int64_t terms = 0;        // the cases each sum adds

  void Add(std::int64_t n, std::int64_t x, std::int64_t y) {
    sums.Add(n, x, y);
    const std::int64_t ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
    largestTerm = std::max({largestTerm, ax * ax, ay * ay, ax * ay, ax, ay});
    terms += n;
  }
  // No partial sum, in any order, can leave the range of exact floats.
  bool Exact() const { return terms <= kExactFloatLimit && largestTerm * terms <= kExactFloatLimit; }
  FloatSums AsFloats() const {
    return FloatSums{static_cast<float>(sums.a), static_cast<float>(sums.aa), static_cast<float>(sums.b),
                     static_cast<float>(sums.bb), static_cast<float>(sums.ab)};
  }
};

// The same sums from the pair's cross counts (rows by the scaled variable's
// places when `scaledRows`), when they come out exactly as case by case;
// false, with nothing changed, when they might not.
bool SumFromCounts(const RunState::PairCounts& counts, bool scaledRows, const CasePair& cases,
                   ScalesOf& a, ScalesOf& b, CheckSums& sums, Table2<float>& scatter) {
  const std::size_t rows = cases.scaled->noPlace(), cols = cases.reference->noPlace();
  if (counts.cells.size() != (rows + 1) * (cols + 1)) return false;
  auto countAt = [&](std::size_t y, std::size_t x) {
    return scaledRows ? counts.cells[y * counts.cols + x] : counts.cells[x * counts.cols + y];
  };
  IntegerSums s12;
  WholeSums w34, w56;
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < cols; ++x) {
      const std::int64_t n = countAt(y, x);
      if (n == 0) continue;
      const Scales& sa = a[y];
      const Scales& sb = b[x];
      if (!SmallWhole(sa.second) || !SmallWhole(sb.second) || !SmallWhole(sa.third) ||
          !SmallWhole(sb.third) || std::abs(sa.first) > kSmallWhole || std::abs(sb.first) > kSmallWhole) {
        return false;
      }
      s12.Add(n, sa.first, sb.first);
      w34.Add(n, static_cast<std::int64_t>(sa.second), static_cast<std::int64_t>(sb.second));
      w56.Add(n, static_cast<std::int64_t>(sa.third), static_cast<std::int64_t>(sb.third));
    }
  }
  if (!w34.Exact() || !w56.Exact()) return false;
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < cols; ++x) {
      const std::int32_t n = countAt(y, x);
      const int row = a[y].secondPlace;
      const int col = b[x].secondPlace;
      if (n != 0 && row >= 0 && row < scatter.rows() && col >= 0 && col < scatter.cols()) {
        scatter(row, col) = scatter(row, col) + static_cast<float>(n);
      }
    }
  }
  sums.s12 = s12;
  sums.s34 = w34.AsFloats();
  sums.s56 = w56.AsFloats();
  return true;
}

void WriteCorrelationLine(text::TextWriter& out, float r12, float r34, float r56) {
  out.WriteLiteral(kCorrelationText);
  out.WriteItem(text::FieldText(kSignedFraction, r12));
  out.WriteItem(text::FieldText(kSignedFraction, r34));
  out.WriteItem(text::FieldText(kSignedFraction, r56));
  out.EndLine();
}

}  // namespace

void CorrelationCheck(RunState& run) {
  const int i = run.referenceVar;
  const int j = run.scaledVar;
  const std::string listingName = "e:" + run.pairListingName;

  CasePair cases = OpenCasePair(run, i, j);
  run.effects->OpenAppend(kListingFile, listingName);
  run.effects->OpenSummary();

  const float rowMax = run.carried.Read(CarriedValue::kScatterRowMax);
  const int rows = RoundToInt(rowMax) + 1;
  const int cols = RoundToInt(run.carried.Read(CarriedValue::kScatterColMax)) + 1;
  Table2<float> scatter(rows > 0 ? rows : 0, cols > 0 ? cols : 0);

  // x is i's code, y is j's: the scales a belong to j, the scales b to i.
  // What a case adds depends on its two codes alone, so it is looked up once
  // per code that occurs.
  if (!run.effects->NegativesSettled(i, *cases.reference) || !run.effects->NegativesSettled(j, *cases.scaled)) {
    ForEachCountedCase(run, cases, i, j, [](std::int32_t, std::int32_t) {});
  }
  ScalesOf a(run, *cases.scaled, 1, 3, 5);
  ScalesOf b(run, *cases.reference, 2, 4, 6);
  CheckSums sums;
  const bool counted = CountsOfPair(run.pairCounts, i, j) &&
                       SumFromCounts(run.pairCounts, run.pairCounts.referenceVar == i, cases, a, b, sums, scatter);
  if (!counted) SumCaseByCase(cases, a, b, sums, scatter);
  const IntegerSums& s12 = sums.s12;
  const FloatSums& s34 = sums.s34;
  const FloatSums& s56 = sums.s56;

  const double n = static_cast<double>(run.answers.sampleSize);
  float r12 = 0.0f, r34 = 0.0f, r56 = 0.0f;
  const bool defined = IntegerCoefficient(n, s12, &r12) && FloatCoefficient(n, s34, &r34) &&
                       FloatCoefficient(n, s56, &r56);
  const bool retained = defined && std::fabs(r56) == std::fabs(r34) &&
                        std::fabs(r34) == std::fabs(r12);
  run.pair.ending.checked = true;
  run.pair.ending.retained = retained;
  if (run.answers.recordPasses) run.pair.check = CorrelationRecordOf(defined, r12, r34, r56, retained, scatter);

  // The case files come from the per-run cache and hold no file number;
  // only the listing and the summary are open here. The listing is still
  // beside its file: a dropped pair gives it up, and the file of its name
  // an earlier run left goes.
  if (!retained) {
    run.effects->DiscardFile(kListingFile);
    run.effects->FlushSummary();
    run.effects->DeleteIfPresent(listingName);
    return;
  }

  text::TextWriter& console = run.effects->Console();
  text::TextWriter& listing = run.effects->Listing();
  text::TextWriter& summary = run.effects->Summary();
  // Rows run while the counter is within the float maximum; columns to the
  // rounded one. Both stay inside the table.
  for (int r = 0; static_cast<float>(r) <= rowMax && r < scatter.rows(); ++r) {
    for (int c = 0; c < scatter.cols(); ++c) {
      std::string field = text::FieldText(kFivePlaces, scatter(r, c));
      console.WriteItem(field);
      listing.WriteItem(field);
    }
    console.EndLine();
    listing.EndLine();
  }
  WriteCorrelationLine(console, r12, r34, r56);
  WriteCorrelationLine(listing, r12, r34, r56);
  WriteCorrelationLine(summary, r12, r34, r56);

  run.effects->CloseFile(kListingFile);
  run.effects->FlushSummary();
}

}  // namespace workbench
