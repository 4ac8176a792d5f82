/*
 * Folds the results of a study's runs into one tally per pair and writes that tally as CSV. Each
 * run is first reduced to PairOutcome values, which AddBase and AddReplicate then merge into a map
 * keyed by (i, j). The base run has to be added before the replicates, because a replicate's
 * second scales are compared with the base's while it is being added. StabilityCsv only reads the
 * finished tally; it turns counts into shares of all replicates and coefficients into quantiles.
 */
#include "stability/stability_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "report/scales.h"
#include "text/csv_field.h"

namespace stability {

namespace {

// The steps keep the order of codesBefore, and two maps are equal only if codes, steps and order
// all agree.
StepMap StepsOf(const report::PassRecord& pass) {
  StepMap steps;
  for (int code : pass.codesBefore) steps.emplace_back(code, report::FragmentValue(pass, code));
  return steps;
}

// A share or a coefficient with four decimals, independent of the locale.
std::string Decimal(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::fixed, 4);
  // Fixed notation writes out every digit before the point, so a value of about 1e60 or more does
  // not fit the buffer and becomes an empty field.
  if (error != std::errc()) return "";
  std::string text(buffer, end);
  // A small negative value such as -0.00001 rounds to -0.0000; the sign is dropped so that zero
  // has one spelling.
  return text == "-0.0000" ? "0.0000" : text;
}

// With no total there is no share, and the field stays empty instead of dividing by zero. 2 of 3
// gives 0.6667.
std::string Share(int count, int total) {
  return total > 0 ? Decimal(static_cast<double>(count) / total) : "";
}

// A CSV line built field by field.
class Row {
 public:
  void Add(std::string_view field) {
    // The comma depends on the count of fields, not on the text so far: after an empty first field
    // line_ is still empty, yet the second field needs its comma.
    if (fields_ > 0) line_ += ',';
    text::AppendCsvField(field, ',', &line_);
    ++fields_;
  }
  std::string Line() const { return line_ + "\n"; }

 private:
  std::string line_;
  int fields_ = 0;
};

// r12, r34 and r56 of a pair whose check computed them; none as well when
// one of them could not be a correlation (a results file edited by hand).
std::optional<std::array<float, 3>> Coefficients(const report::PairRecord& pair) {
  if (!pair.check || !pair.check->defined) return std::nullopt;
  std::array<float, 3> r{};
  const report::CoefficientRecord* records[] = {&pair.check->r12, &pair.check->r34,
                                                &pair.check->r56};
  for (std::size_t k = 0; k < r.size(); ++k) {
    // The comparison is negated so that a NaN, which compares false with everything, is refused
    // along with magnitudes above 1.
    if (!records[k]->value || !(std::fabs(*records[k]->value) <= 1.0f)) return std::nullopt;
    r[k] = *records[k]->value;
  }
  return r;
}

}  // namespace

std::optional<std::pair<StepMap, StepMap>> SecondScales(const report::PairRecord& pair) {
  const report::PassRecord* third = pair.Pass(3);
  const report::PassRecord* fourth = pair.Pass(4);
  if (third == nullptr || fourth == nullptr || !third->passed || !fourth->passed) {
    return std::nullopt;
  }
  return std::make_pair(StepsOf(*third), StepsOf(*fourth));
}

PairOutcome OutcomeOf(const report::RunRecord& run, const report::PairRecord& pair) {
  PairOutcome outcome;
  outcome.i = pair.i;
  outcome.j = pair.j;
  outcome.nameI = pair.nameI;
  outcome.nameJ = pair.nameJ;
  // A variable the run record does not hold leaves the remark empty.
  if (const report::VariableRecord* v = run.Variable(pair.i)) outcome.remarkI = v->remark;
  if (const report::VariableRecord* v = run.Variable(pair.j)) outcome.remarkJ = v->remark;
  outcome.retained = pair.retained;
  for (const report::PassRecord& pass : pair.passes) {
    // Passes are numbered from 1 and the array from 0. A number outside 1 to 6 is skipped, as it
    // would index past the array.
    if (pass.pass >= 1 && pass.pass <= kPassCount) outcome.reachedPass[pass.pass - 1] = true;
  }
  outcome.coefficients = Coefficients(pair);
  outcome.second = SecondScales(pair);
  return outcome;
}

std::vector<PairOutcome> OutcomesOf(const report::Results& results) {
  std::vector<PairOutcome> outcomes;
  outcomes.reserve(results.pairs.size());
  for (const report::PairRecord& pair : results.pairs) outcomes.push_back(OutcomeOf(results.run, pair));
  return outcomes;
}

// An i of 0 marks an entry the map has just made, which relies on variable numbers starting at 1.
// Names and remarks therefore come from the first run that mentions the pair, even if that is a
// replicate.
PairTally& StabilityTally::Entry(const PairOutcome& pair) {
  PairTally& entry = pairs_[{pair.i, pair.j}];
  if (entry.i == 0) {
    entry.i = pair.i;
    entry.j = pair.j;
    entry.nameI = pair.nameI;
    entry.nameJ = pair.nameJ;
    entry.remarkI = pair.remarkI;
    entry.remarkJ = pair.remarkJ;
  }
  return entry;
}

void StabilityTally::AddBase(const std::vector<PairOutcome>& outcomes) {
  for (const PairOutcome& pair : outcomes) {
    PairTally& entry = Entry(pair);
    entry.inBase = true;
    entry.baseRetained = pair.retained;
    entry.baseSecond = pair.second;
    entry.baseCoefficients = pair.coefficients;
  }
}

void StabilityTally::AddReplicate(const std::vector<PairOutcome>& outcomes) {
  // Counted once per run, even when its outcomes are empty, so a pair missing from a replicate
  // still has that replicate in its denominator.
  ++replicates_;
  for (const PairOutcome& pair : outcomes) {
    PairTally& entry = Entry(pair);
    if (pair.retained) ++entry.retained;
    for (int p = 0; p < kPassCount; ++p) entry.reachedPass[p] += pair.reachedPass[p] ? 1 : 0;
    if (pair.coefficients) {
      ++entry.reachedCheck;
      for (std::size_t k = 0; k < pair.coefficients->size(); ++k) {
        entry.coefficients[k].push_back(std::fabs((*pair.coefficients)[k]));
      }
    }
    // Two empty optionals compare equal, so without the first test a pair with no second scales on
    // either side would count as the same.
    if (entry.baseSecond && pair.second == entry.baseSecond) ++entry.secondSame;
  }
}

// For 1, 2, 3, 4 and p = 0.025, h is 3 * 0.025 = 0.075, which lies between the first two values
// and gives 1.075. The caller must have sorted the values.
double Quantile(const std::vector<float>& sorted, double p) {
  if (sorted.empty()) return 0.0;
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto below = static_cast<std::size_t>(std::floor(h));
  // At p = 1 the lower index is already the last one; the cap keeps the upper index inside the
  // vector.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const auto low = static_cast<double>(sorted[below]);
  const auto high = static_cast<double>(sorted[above]);
  return low + (h - static_cast<double>(below)) * (high - low);
}

std::pair<double, double> WilsonInterval(int count, int total) {
  constexpr double z = 1.959963984540054;  // the normal's 97.5 % point
  const double n = total;
  const double p = count / n;
  const double centre = p + z * z / (2 * n);
  const double spread = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
  const double scale = 1 + z * z / n;
  return {std::max(0.0, (centre - spread) / scale), std::min(1.0, (centre + spread) / scale)};
}

std::string StabilityCsv(const StabilityTally& tally, const report::Codebook* codebook) {
  std::string out;
  const char* header[] = {
      "i", "j", "name_i", "name_j", "original_name_i", "original_name_j", "label_i", "label_j",
      "base_retained", "replicates", "retained", "retained_share", "retained_low",
      "retained_high", "base_r12", "base_r34", "base_r56", "checked", "r12_abs_median",
      "r12_abs_low", "r12_abs_high", "r34_abs_median", "r34_abs_low", "r34_abs_high",
      "r56_abs_median", "r56_abs_low", "r56_abs_high", "second_scales_same", "pass1_share",
      "pass2_share", "pass3_share", "pass4_share", "pass5_share", "pass6_share", "check_share"};
  Row head;
  for (const char* name : header) head.Add(name);
  out += head.Line();
  const int b = tally.replicates();
  for (const auto& [key, pair] : tally.pairs()) {
    // A pair retained nowhere gets no row, though its counts stay in the tally.
    if (!pair.baseRetained && pair.retained == 0) continue;
    Row row;
    row.Add(std::to_string(pair.i));
    row.Add(std::to_string(pair.j));
    row.Add(pair.nameI);
    row.Add(pair.nameJ);
    const report::CodebookVariable* vi = codebook ? codebook->Find(pair.nameI) : nullptr;
    const report::CodebookVariable* vj = codebook ? codebook->Find(pair.nameJ) : nullptr;
    row.Add(vi ? vi->originalName : "");
    row.Add(vj ? vj->originalName : "");
    // Remarks are used only when there is no codebook at all; a variable the codebook lacks gets
    // an empty label, not its remark.
    row.Add(codebook ? (vi ? vi->label : "") : pair.remarkI);
    row.Add(codebook ? (vj ? vj->label : "") : pair.remarkJ);
    // Empty means the base run has no record of the pair, which differs from 0, a pair it had but
    // did not retain.
    row.Add(pair.inBase ? (pair.baseRetained ? "1" : "0") : "");
    row.Add(std::to_string(b));
    row.Add(std::to_string(pair.retained));
    row.Add(Share(pair.retained, b));
    if (b > 0) {
      auto [low, high] = WilsonInterval(pair.retained, b);
      row.Add(Decimal(low));
      row.Add(Decimal(high));
    } else {
      row.Add("");
      row.Add("");
    }
    for (std::size_t k = 0; k < 3; ++k) {
      row.Add(pair.baseCoefficients
                  ? Decimal(static_cast<double>((*pair.baseCoefficients)[k]))
                  : std::string());
    }
    row.Add(std::to_string(pair.reachedCheck));
    for (const std::vector<float>& values : pair.coefficients) {
      // Sorted in a copy, since the tally is const and keeps the magnitudes in the order the
      // replicates were added.
      std::vector<float> sorted = values;
      std::sort(sorted.begin(), sorted.end());
      // Median first, then the low and high ends, to match the header's column order.
      for (double p : {0.5, 0.025, 0.975}) {
        row.Add(sorted.empty() ? "" : Decimal(Quantile(sorted, p)));
      }
    }
    // The share is of all replicates, so one that made no second scales counts as not the same.
    row.Add(pair.baseSecond ? Share(pair.secondSame, b) : "");
    for (int count : pair.reachedPass) row.Add(Share(count, b));
    row.Add(Share(pair.reachedCheck, b));
    out += row.Line();
  }
  return out;
}

}  // namespace stability
