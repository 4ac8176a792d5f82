/*
 * Turns the distinct values of a survey column into whole-number codes, with the codebook entries,
 * field width, reason and warnings that go with them. MapCodes drives it: refusals that need no
 * values come first, then the values with cases are sorted into valid and missing, a scheme is
 * chosen (keep, rank, band or listed order) and the codes are given. Entries and layout are built
 * only once the codes are known to fit. The steps pass values as indexes into column.values, and
 * code lists run parallel to the sorted valid indexes, so neither may be reordered alone.
 */
#include "import/code_mapping.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace survey_import {

namespace {

// Codes and special codes together must stay within three digits; Digits relies on this, as it
// answers 3 for anything from 100 up.
constexpr int kLargestCode = 999;

std::string Number(std::int64_t n) { return std::to_string(n); }

int Digits(int code) { return code < 10 ? 1 : code < 100 ? 2 : 3; }

// A number can serve as its own code when it is whole and within 0..999: 7.0 passes, 7.5, -1 and
// 1000 do not. NaN fails the comparisons and so is refused too.
bool IsKeepable(const Value& value) {
  return value.kind == ValueKind::kNumber && value.number >= 0.0 &&
         value.number <= static_cast<double>(kLargestCode) &&
         std::floor(value.number) == value.number;
}

// How a text sorts: texts that are numbers first, by value, then the
// others by bytes.
struct TextKey {
  bool isNumber = false;
  double number = 0.0;
};

// Parses a text once, so that the sort does not parse it again at each comparison. Values of other
// kinds keep the default key, which ValueLess does not look at.
TextKey KeyOf(const Value& value) {
  TextKey key;
  if (value.kind == ValueKind::kText) key.isNumber = ParseNumber(value.text, &key.number);
  return key;
}

// Numbers by value, strings as above, tagged values by tag; the kinds in
// that order (a column mixes only user-missing numbers or strings with
// tagged values).
bool ValueLess(const Value& a, const TextKey& keyA, const Value& b, const TextKey& keyB) {
  if (a.kind != b.kind) return a.kind < b.kind;
  switch (a.kind) {
    case ValueKind::kNumber:
      return a.number < b.number;
    case ValueKind::kText:
      // Texts "10", "2" and "abc" sort as 2, 10, abc. Equal numbers written differently, such as
      // "01" and "1", fall through to the byte comparison, so distinct texts still get a definite
      // order and stable codes.
      if (keyA.isNumber != keyB.isNumber) return keyA.isNumber;
      if (keyA.isNumber && keyA.number != keyB.number) return keyA.number < keyB.number;
      return a.text < b.text;
    case ValueKind::kTagged:
      // Compared as unsigned bytes, so the order does not depend on whether the platform's char is
      // signed.
      return static_cast<unsigned char>(a.tag) < static_cast<unsigned char>(b.tag);
  }
  return false;
}

enum class Scheme { kKept, kRanked, kBanded, kOrdered };

// The values with cases, split into categories and missing values, each
// part in code order.
struct SortedValues {
  // Indexes into column.values, not codes; values without cases are in neither list.
  std::vector<std::uint32_t> valid;
  std::vector<std::uint32_t> special;
  std::int64_t casesWithValue = 0;
  std::size_t textsAmongNumbers = 0;  // texts that are no number, in a text column of numbers
  std::string firstOddText;
};

SortedValues SortValues(const Column& column) {
  SortedValues sorted;
  // Indexed like column.values, so the comparison can look keys up by the same index it sorts.
  std::vector<TextKey> keys(column.values.size());
  std::size_t numberTexts = 0, otherTexts = 0;
  for (std::uint32_t k = 0; k < column.values.size(); ++k) {
    const Value& value = column.values[k];
    // A value that is declared but has no cases gets no code and no codebook entry; its place in
    // codeOf stays -1.
    if (value.count == 0) continue;
    keys[k] = KeyOf(value);
    (value.userMissing ? sorted.special : sorted.valid).push_back(k);
    // User-missing values count here as well, so what MapCodes subtracts from the case count
    // leaves just the cases with no value at all.
    sorted.casesWithValue += value.count;
    if (value.kind == ValueKind::kText && !value.userMissing) {
      ++(keys[k].isNumber ? numberTexts : otherTexts);
    }
  }
  auto less = [&column, &keys](std::uint32_t a, std::uint32_t b) {
    return ValueLess(column.values[a], keys[a], column.values[b], keys[b]);
  };
  std::sort(sorted.valid.begin(), sorted.valid.end(), less);
  std::sort(sorted.special.begin(), sorted.special.end(), less);
  // Only a mixture is worth reporting: a column of pure numbers or pure words leaves
  // textsAmongNumbers at 0. As numbers sort first, the first non-number found is the lowest of the
  // others in byte order.
  if (numberTexts > 0 && otherTexts > 0) {
    sorted.textsAmongNumbers = otherTexts;
    for (std::uint32_t k : sorted.valid) {
      if (!keys[k].isNumber) {
        sorted.firstOddText = column.values[k].text;
        break;
      }
    }
  }
  return sorted;
}

// Why a column gets no codes before its values are looked at, if it does.
std::optional<VariableCodes> OutcomeWithoutValues(const Column& column, const MappingRules& rules) {
  VariableCodes result;
  if (!column.selected) {
    result.outcome = Outcome::kNotSelected;
    result.reason = "not selected";
  } else if (column.weight) {
    result.outcome = Outcome::kWeight;
    result.reason = "weight variable, not imported: merovant counts cases unweighted";
  } else if (column.tooManyValues) {
    // The outcome keeps its default here and in the next branch; only the reason is filled in. The
    // bands hint is left out for text, which ChooseScheme does not band.
    result.reason = "too many distinct values, more than " + Number(rules.maxCategories);
    if (!column.textual && rules.bands == 0) result.reason += " (--bands K cuts it into K bands)";
  } else if (column.time.kind != TimeKind::kNone && rules.bands == 0) {
    result.reason = std::string(column.time.kind == TimeKind::kTime ? "times" : "dates") +
                    " (" + column.time.format + ") are not categories; --bands cuts them";
  } else {
    // No refusal: the caller goes on to the values. Dates and times get this far only when bands
    // are asked for.
    return std::nullopt;
  }
  return result;
}

// The options that would have imported a column with too many values.
std::string WiderCodingHint(const Column& column, int distinct, const MappingRules& rules) {
  std::vector<std::string> ways;
  // Ranking needs one code per value plus at least one above them for the special code, so 998
  // values can still fit (998 + 1 = 999) but 999 cannot.
  if (distinct < kLargestCode) ways.push_back("--max-categories " + Number(distinct) + " keeps it");
  if (!column.textual && rules.bands == 0) ways.push_back("--bands K cuts it into K bands");
  if (ways.empty()) return "";
  return ways.size() == 1 ? " (" + ways[0] + ")" : " (" + ways[0] + ", or " + ways[1] + ")";
}

struct SchemeChoice {
  Scheme scheme = Scheme::kRanked;
  std::string skipReason;  // not empty: the column is skipped
};

// The order of the tests matters: times are banded however few they are, and a text order is
// applied before the category limit, which therefore does not hold for it. Needs at least one
// valid value, because the room check reads the last one; MapCodes returns earlier when there is
// none.
SchemeChoice ChooseScheme(const Column& column, const SortedValues& sorted,
                          std::size_t specials, const MappingRules& rules) {
  SchemeChoice choice;
  // Capped before the cast so that a huge count cannot overflow int.
  const int distinct = static_cast<int>(std::min<std::size_t>(sorted.valid.size(), 1u << 30));
  if (column.time.kind != TimeKind::kNone) {
    choice.scheme = Scheme::kBanded;
  } else if (column.textual && rules.order != nullptr) {
    choice.scheme = Scheme::kOrdered;
  } else if (distinct > rules.maxCategories) {
    if (rules.bands == 0 || column.textual) {
      choice.skipReason = Number(distinct) + " distinct values, more than " +
                          Number(rules.maxCategories);
      if (column.textual && rules.bands > 0) choice.skipReason += " (text is not cut into bands)";
      choice.skipReason += WiderCodingHint(column, distinct, rules);
      return choice;
    }
    choice.scheme = Scheme::kBanded;
  } else if (!column.textual &&
             std::all_of(sorted.valid.begin(), sorted.valid.end(),
                         [&column](std::uint32_t k) { return IsKeepable(column.values[k]); })) {
    choice.scheme = Scheme::kKept;
  }
  // Kept codes need room above them: for the special codes, or for the one
  // further special code the list names when there are none.
  if (choice.scheme == Scheme::kKept &&
      static_cast<std::size_t>(column.values[sorted.valid.back()].number) +
              std::max<std::size_t>(specials, 1) >
          static_cast<std::size_t>(kLargestCode)) {
    // The last valid value is the largest, hence the top code. With 998 on top and two special
    // codes, 998 + 2 passes 999, so the values are ranked instead and the top becomes their
    // number.
    choice.scheme = Scheme::kRanked;
  }
  return choice;
}

// Quantile bands over the cases: a value goes to the band in which the
// middle of its run of cases falls, so ties never split and bands stay in
// value order. Empty bands are closed up, giving codes 1..bands used.
std::vector<int> BandOf(const Column& column, const std::vector<std::uint32_t>& sorted, int bands) {
  std::int64_t total = 0;
  for (std::uint32_t index : sorted) total += column.values[index].count;
  std::vector<int> band(sorted.size(), 1);
  // Also keeps the division below from dividing by zero.
  if (total == 0) return band;  // values without cases: nothing to cut
  std::int64_t before = 0;
  int last = 0, code = 0;
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    std::int64_t count = column.values[sorted[k]].count;
    // Twice the middle of the run over twice the total, to stay in whole numbers. Counts 5, 1, 1,
    // 1, 2 in 4 bands give raw 1, 2, 2, 3, 3; raw band 0 is empty, so the codes close up to 1, 2,
    // 2, 3, 3.
    std::int64_t raw = (static_cast<std::int64_t>(bands) * (2 * before + count)) / (2 * total);
    int b = static_cast<int>(std::min<std::int64_t>(raw, bands - 1)) + 1;
    // b is at least 1 for one or more bands, so it differs from the initial 0 and the first value
    // opens code 1.
    if (b != last) {
      ++code;
      last = b;
    }
    band[k] = code;
    before += count;
  }
  return band;
}

// --order: the listed texts take codes 1..n by position, texts not listed
// follow in their usual order.
struct OrderedCodes {
  std::vector<int> codes;
  std::vector<std::string> unlisted;
};

// With the order low, mid, high, the sorted texts high, low, zzz get 3, 1, 4. Codes are thus not
// ascending along the list, and a listed text without cases leaves its number unused. For a text
// listed twice the first position counts.
OrderedCodes OrderedCodesOf(const Column& column, const std::vector<std::uint32_t>& sorted,
                            const TextOrder& order) {
  OrderedCodes result;
  int next = static_cast<int>(order.texts.size());
  for (std::uint32_t k : sorted) {
    const std::string& text = column.values[k].text;
    auto at = std::find(order.texts.begin(), order.texts.end(), text);
    if (at != order.texts.end()) {
      result.codes.push_back(static_cast<int>(at - order.texts.begin()) + 1);
    } else {
      result.codes.push_back(++next);
      result.unlisted.push_back(text);
    }
  }
  return result;
}

// Relies on equal codes lying next to each other, as BandOf leaves them; a code that came back
// later would give a second entry.
std::vector<CodeEntry> BandEntries(const Column& column, const std::vector<std::uint32_t>& valid,
                                   const std::vector<int>& validCode) {
  // One entry per band, naming the range of values it holds.
  std::vector<CodeEntry> entries;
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
    entry.value = end - k == 1 ? ValueText(low, column.time)
                               : ValueText(low, column.time) + ".." + ValueText(high, column.time);
    // A label describes one value, so a band that spans several gets none.
    if (end - k == 1) entry.label = low.label;
    entries.push_back(std::move(entry));
    k = end;
  }
  return entries;
}

struct FieldLayout {
  int width = 1;
  int specialCode = 9;
};

// The field holds every code; the list's special code is the code above
// the top for special codes, otherwise the first all-nines number above the
// top code that fits the field, widened by a digit where the top code is
// all nines itself.
FieldLayout LayoutFor(int top, std::size_t specials) {
  // Top 9 with two special codes gives codes 10 and 11, width 2 and special code 10. Without
  // special codes, top 5 gives width 1 and 9, while top 9 gives width 2 and 99. MapCodes has
  // already refused a top of 999, which would need a fourth digit.
  FieldLayout layout;
  layout.width = Digits(top + static_cast<int>(specials));
  if (specials > 0) {
    layout.specialCode = top + 1;
    return layout;
  }
  int nines = 9;
  for (int k = 1; k < layout.width; ++k) nines = nines * 10 + 9;
  if (nines <= top) {
    ++layout.width;
    nines = nines * 10 + 9;
  }
  layout.specialCode = nines;
  return layout;
}

std::string SchemeReason(const Column& column, Scheme scheme, int distinct, int top,
                         const SortedValues& sorted) {
  switch (scheme) {
    case Scheme::kKept:
      return "codes kept";
    case Scheme::kRanked:
      if (!column.textual) return "values coded 1.." + Number(top) + " in ascending order";
      return "strings coded 1.." + Number(top) +
             (sorted.textsAmongNumbers > 0 ? ", numbers first in numeric order, then the others"
                                             " in byte order"
                                           : " in byte order");
    case Scheme::kBanded:
      // The band count is the top code, so it tells the bands used, which may be fewer than those
      // asked for.
      return Number(distinct) + (column.time.kind != TimeKind::kNone ? " dates" : " values") +
             " cut into " + Number(top) + " quantile bands";
    case Scheme::kOrdered:
      return "strings coded in the order given";
  }
  return {};
}

// The code of each valid value, in sorted order; warnings for the ones
// --order does not list.
std::vector<int> ValidCodes(const Column& column, const std::vector<std::uint32_t>& valid,
                            Scheme scheme, const MappingRules& rules,
                            std::vector<std::string>* warnings) {
  std::vector<int> codes(valid.size());
  switch (scheme) {
    case Scheme::kKept:
      for (std::size_t k = 0; k < valid.size(); ++k) {
        // The cast is exact, since this scheme is chosen only when IsKeepable holds for all valid
        // values.
        codes[k] = static_cast<int>(column.values[valid[k]].number);
      }
      break;
    case Scheme::kRanked:
      for (std::size_t k = 0; k < valid.size(); ++k) codes[k] = static_cast<int>(k) + 1;
      break;
    case Scheme::kBanded:
      // BandOf needs at least one band: with 0 its cap would fall below the first band and give
      // code 0.
      codes = BandOf(column, valid, std::max(rules.bands, 1));
      break;
    case Scheme::kOrdered: {
      // The pointer is set here, because ChooseScheme picks this scheme only when an order was
      // given.
      OrderedCodes ordered = OrderedCodesOf(column, valid, *rules.order);
      codes = std::move(ordered.codes);
      if (!ordered.unlisted.empty()) {
        warnings->push_back(Number(static_cast<std::int64_t>(ordered.unlisted.size())) +
                            " texts not in --order (such as '" + ordered.unlisted[0] +
                            "') are coded after the listed ones");
      }
      break;
    }
  }
  return codes;
}

// The codebook entries: valid codes ascending (one per band where banded),
// then the missing values, as special codes or dropped; fills `codeOf`.
std::vector<CodeEntry> CodeEntries(const Column& column, const SortedValues& sorted,
                                   const std::vector<int>& validCode, Scheme scheme, int top,
                                   MissingRule missing, std::vector<int>* codeOf) {
  const std::vector<std::uint32_t>& valid = sorted.valid;
  // Expects codeOf to be as long as column.values and filled with -1, which is what dropped
  // missing values keep.
  for (std::size_t k = 0; k < valid.size(); ++k) (*codeOf)[valid[k]] = validCode[k];
  std::vector<CodeEntry> entries;
  if (scheme == Scheme::kBanded) {
    entries = BandEntries(column, valid, validCode);
  } else {
    for (std::size_t k = 0; k < valid.size(); ++k) {
      const Value& value = column.values[valid[k]];
      entries.push_back({validCode[k], CodeKind::kValid, ValueText(value, column.time),
                         value.label, value.count});
    }
    // Needed for a given text order, whose codes do not follow the sorted values; kept and ranked
    // codes are ascending already.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CodeEntry& a, const CodeEntry& b) { return a.code < b.code; });
  }
  for (std::size_t k = 0; k < sorted.special.size(); ++k) {
    const Value& value = column.values[sorted.special[k]];
    if (missing == MissingRule::kSpecial) {
      // Special codes follow the top code without gaps, in sorted order, so the first is the one
      // LayoutFor names.
      int code = top + 1 + static_cast<int>(k);
      (*codeOf)[sorted.special[k]] = code;
      entries.push_back(
          {code, CodeKind::kSpecial, ValueText(value, column.time), value.label, value.count});
    } else {
      entries.push_back(
          {-1, CodeKind::kDropped, ValueText(value, column.time), value.label, value.count});
    }
  }
  return entries;
}

}  // namespace

std::size_t ValueLimit(int maxCategories, int bands, std::size_t declaredMissing) {
  // Quantiles can be cut from any number of distinct values, so banding sets no limit.
  if (bands > 0) return SIZE_MAX;
  // For 20 categories and 3 declared missing values the limit is 80 + 64 + 3 = 147. It lies well
  // above the category limit, so ChooseScheme can still name the exact count for a column
  // moderately over it.
  return 4 * static_cast<std::size_t>(maxCategories) + 64 + declaredMissing;
}

VariableCodes MapCodes(const Column& column, std::int64_t caseCount, const MappingRules& rules) {
  if (std::optional<VariableCodes> early = OutcomeWithoutValues(column, rules)) return *early;
  VariableCodes result;
  const SortedValues sorted = SortValues(column);
  // Set before the refusals below, so a column skipped for its values still reports its missing
  // cases.
  result.missingCases = caseCount - sorted.casesWithValue;
  if (sorted.valid.empty()) {
    result.reason = sorted.special.empty() ? "no values" : "only missing values";
    return result;
  }
  // Dropped missing values take no codes, so they count as none in the room check and the layout.
  const std::size_t specials = rules.missing == MissingRule::kSpecial ? sorted.special.size() : 0;
  const SchemeChoice choice = ChooseScheme(column, sorted, specials, rules);
  if (!choice.skipReason.empty()) {
    result.reason = choice.skipReason;
    return result;
  }
  const std::vector<int> validCode =
      ValidCodes(column, sorted.valid, choice.scheme, rules, &result.warnings);
  // Taken as the maximum rather than the last element, since a given text order may put the
  // highest code anywhere.
  const int top = *std::max_element(validCode.begin(), validCode.end());
  // The last limit for schemes ChooseScheme did not measure against 999, such as a long text order
  // or a high category limit: 998 ranked values with two special codes come to 1000 and are
  // refused.
  if (static_cast<std::size_t>(top) + std::max<std::size_t>(specials, 1) >
      static_cast<std::size_t>(kLargestCode)) {
    result.reason = Number(top) + " codes and " + Number(static_cast<std::int64_t>(specials)) +
                    " special codes do not fit below " + Number(kLargestCode + 1);
    return result;
  }

  result.outcome = Outcome::kImported;
  result.topCode = top;
  result.codeOf.assign(column.values.size(), -1);
  result.codes = CodeEntries(column, sorted, validCode, choice.scheme, top, rules.missing,
                             &result.codeOf);
  const FieldLayout layout = LayoutFor(top, specials);
  result.width = layout.width;
  result.specialCode = layout.specialCode;
  // Looks at distinct values, while fewCategories counts codebook entries: 50 values cut into two
  // bands are few categories but not constant.
  result.constant = sorted.valid.size() == 1;
  result.fewCategories =
      std::count_if(result.codes.begin(), result.codes.end(),
                    [](const CodeEntry& entry) { return entry.kind == CodeKind::kValid; }) < 3;
  const int distinct = static_cast<int>(std::min<std::size_t>(sorted.valid.size(), 1u << 30));
  result.reason = SchemeReason(column, choice.scheme, distinct, top, sorted);
  if (result.constant) result.reason += "; constant";
  // Only ranking places the texts after the numbers; a given order has its own warning from
  // ValidCodes.
  if (sorted.textsAmongNumbers > 0 && choice.scheme == Scheme::kRanked) {
    result.warnings.push_back("holds numbers and " +
                              Number(static_cast<std::int64_t>(sorted.textsAmongNumbers)) +
                              " other texts (such as '" + sorted.firstOddText +
                              "'): the texts are coded after the numbers");
  }
  return result;
}

}  // namespace survey_import
