#include "import/code_mapping.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace survey_import {

namespace {

constexpr int kLargestCode = 999;

bool IsKeepable(const Value& value) {
  return value.kind == ValueKind::kNumber && value.number >= 0.0 &&
         value.number <= static_cast<double>(kLargestCode) &&
         std::floor(value.number) == value.number;
}

// Numbers by value, strings by bytes, tagged values by tag; the kinds in
// that order (a column mixes only user-missing numbers or strings with
// tagged values).
bool ValueLess(const Value& a, const Value& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  switch (a.kind) {
    case ValueKind::kNumber:
      return a.number < b.number;
    case ValueKind::kText:
      return a.text < b.text;
    case ValueKind::kTagged:
      return static_cast<unsigned char>(a.tag) < static_cast<unsigned char>(b.tag);
  }
  return false;
}

int Digits(int code) { return code < 10 ? 1 : code < 100 ? 2 : 3; }

std::string Number(std::int64_t n) { return std::to_string(n); }

enum class Scheme { kKept, kRanked, kBanded };

// Quantile bands over the cases: a value goes to the band in which the
// middle of its run of cases falls, so ties never split and bands stay in
// value order. Empty bands are closed up, giving codes 1..bands used.
std::vector<int> BandOf(const Column& column, const std::vector<std::uint32_t>& sorted, int bands) {
  std::int64_t total = 0;
  for (std::uint32_t index : sorted) total += column.values[index].count;
  std::vector<int> band(sorted.size(), 1);
  if (total == 0) return band;  // values without cases: nothing to cut
  std::int64_t before = 0;
  int last = 0, code = 0;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    std::int64_t count = column.values[sorted[k]].count;
    std::int64_t raw = (static_cast<std::int64_t>(bands) * (2 * before + count)) / (2 * total);
    int b = static_cast<int>(std::min<std::int64_t>(raw, bands - 1)) + 1;
    if (b != last) {
      ++code;
      last = b;
    }
    band[k] = code;
    before += count;
  }
  return band;
}

}  // namespace

std::string ValueText(const Value& value) {
  switch (value.kind) {
    case ValueKind::kNumber: {
      char buffer[64];
      auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.number);
      return ec == std::errc() ? std::string(buffer, ptr) : std::string("?");
    }
    case ValueKind::kText:
      return value.text;
    case ValueKind::kTagged:
      return std::string(".") + value.tag;
  }
  return {};
}

VariableCodes MapCodes(const Column& column, std::int64_t caseCount, const MappingRules& rules) {
  VariableCodes result;
  if (!column.selected) {
    result.outcome = Outcome::kNotSelected;
    result.reason = "not selected";
    return result;
  }
  std::vector<std::uint32_t> valid, special;
  std::int64_t withValue = 0;
  for (std::uint32_t k = 0; k < column.values.size(); ++k) {
    const Value& value = column.values[k];
    if (value.count == 0) continue;
    (value.userMissing ? special : valid).push_back(k);
    withValue += value.count;
  }
  result.missingCases = caseCount - withValue;
  result.codeOf.assign(column.values.size(), -1);
  auto less = [&column](std::uint32_t a, std::uint32_t b) {
    return ValueLess(column.values[a], column.values[b]);
  };
  std::sort(valid.begin(), valid.end(), less);
  std::sort(special.begin(), special.end(), less);

  if (valid.empty()) {
    result.outcome = Outcome::kSkipped;
    result.reason = special.empty() ? "no values" : "only missing values";
    return result;
  }
  const int distinct = static_cast<int>(std::min<std::size_t>(valid.size(), 1u << 30));
  Scheme scheme = Scheme::kRanked;
  if (distinct > rules.maxCategories) {
    if (rules.bands == 0 || column.textual) {
      result.outcome = Outcome::kSkipped;
      result.reason = Number(distinct) + " distinct values, more than " +
                      Number(rules.maxCategories);
      if (column.textual && rules.bands > 0) result.reason += " (text is not cut into bands)";
      return result;
    }
    scheme = Scheme::kBanded;
  } else if (!column.textual &&
             std::all_of(valid.begin(), valid.end(),
                         [&column](std::uint32_t k) { return IsKeepable(column.values[k]); })) {
    scheme = Scheme::kKept;
  }
  const std::size_t specials = rules.missing == MissingRule::kSpecial ? special.size() : 0;
  // Kept codes near 999 leave no room above them for special codes.
  if (scheme == Scheme::kKept &&
      static_cast<std::size_t>(column.values[valid.back()].number) + specials >
          static_cast<std::size_t>(kLargestCode)) {
    scheme = Scheme::kRanked;
  }

  std::vector<int> validCode(valid.size());
  if (scheme == Scheme::kKept) {
    for (std::size_t k = 0; k < valid.size(); ++k) {
      validCode[k] = static_cast<int>(column.values[valid[k]].number);
    }
  } else if (scheme == Scheme::kRanked) {
    for (std::size_t k = 0; k < valid.size(); ++k) validCode[k] = static_cast<int>(k) + 1;
  } else {
    validCode = BandOf(column, valid, rules.bands);
  }
  const int top = validCode.back();
  if (static_cast<std::size_t>(top) + specials > static_cast<std::size_t>(kLargestCode)) {
    result.outcome = Outcome::kSkipped;
    result.reason = Number(top) + " codes and " + Number(static_cast<std::int64_t>(specials)) +
                    " special codes do not fit below " + Number(kLargestCode + 1);
    return result;
  }

  result.outcome = Outcome::kImported;
  result.topCode = top;
  for (std::size_t k = 0; k < valid.size(); ++k) result.codeOf[valid[k]] = validCode[k];
  if (scheme == Scheme::kBanded) {
    // One codebook entry per band, naming the range of values it holds.
    std::size_t k = 0;
    while (k < valid.size()) {
      std::size_t end = k;
      CodeEntry entry;
      entry.code = validCode[k];
      while (end < valid.size() && validCode[end] == entry.code) {
        entry.cases += column.values[valid[end]].count;
        ++end;
      }
      const Value& low = column.values[valid[k]];
      const Value& high = column.values[valid[end - 1]];
      entry.value = end - k == 1 ? ValueText(low) : ValueText(low) + ".." + ValueText(high);
      if (end - k == 1) entry.label = low.label;
      result.codes.push_back(std::move(entry));
      k = end;
    }
  } else {
    for (std::size_t k = 0; k < valid.size(); ++k) {
      const Value& value = column.values[valid[k]];
      result.codes.push_back({validCode[k], CodeKind::kValid, ValueText(value), value.label,
                              value.count});
    }
  }
  for (std::size_t k = 0; k < special.size(); ++k) {
    const Value& value = column.values[special[k]];
    if (rules.missing == MissingRule::kSpecial) {
      int code = top + 1 + static_cast<int>(k);
      result.codeOf[special[k]] = code;
      result.codes.push_back(
          {code, CodeKind::kSpecial, ValueText(value), value.label, value.count});
    } else {
      result.codes.push_back({-1, CodeKind::kDropped, ValueText(value), value.label, value.count});
    }
  }

  const int largest = top + static_cast<int>(specials);
  result.width = Digits(largest);
  if (specials > 0) {
    result.specialCode = top + 1;
  } else {
    // The first all-nines number above the top code: conventional, and
    // above every code that occurs.
    int nines = 9;
    while (nines <= top) nines = nines * 10 + 9;
    result.specialCode = nines;
  }
  result.constant = valid.size() == 1;
  switch (scheme) {
    case Scheme::kKept:
      result.reason = "codes kept";
      break;
    case Scheme::kRanked:
      result.reason = std::string(column.textual ? "strings" : "values") + " coded 1.." +
                      Number(top) + (column.textual ? " in byte order" : " in ascending order");
      break;
    case Scheme::kBanded:
      result.reason = Number(distinct) + " values cut into " + Number(top) + " quantile bands";
      break;
  }
  if (result.constant) result.reason += "; constant";
  return result;
}

}  // namespace survey_import
