/*
 * Collects a column's distinct values, then labels, converts and prints them. A cell is an index
 * into the column's values, so code that merges values must renumber the cells with them.
 * ColumnBuilder fills a column first; the conversions run afterwards on the distinct values rather
 * than on the cases, and leave the column untouched when a value does not fit. Dates and times
 * stay plain numbers beside a TimeScale, which ValueText needs to write them as calendar text.
 */
#include "import/dataset.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

namespace survey_import {

// The one place where a value gains a case, which keeps count equal to the number of cells
// pointing at it; `index` must already exist in values.
void ColumnBuilder::Add(std::uint32_t index) {
  ++column_->values[index].count;
  column_->cells.push_back(index);
}

// To be asked just before a new distinct value is added, not for a known one: with a limit of 3, a
// column holding 3 values still takes repeats, and the fourth distinct value gives it up. The
// lookup maps are emptied with the values, since their indexes would point at nothing.
bool ColumnBuilder::Room() {
  if (column_->tooManyValues) return false;
  if (column_->values.size() < valueLimit_) return true;
  column_->tooManyValues = true;
  column_->values = {};
  column_->cells = {};
  numbers_ = {};
  texts_ = {};
  tags_.clear();
  return false;
}

void ColumnBuilder::AddNumber(double number, bool userMissing) {
  if (column_->tooManyValues) return;
  // NaN stands for no answer, so it gets no entry among the values.
  if (std::isnan(number)) {
    AddMissing();
    return;
  }
  if (number == 0.0) number = 0.0;  // -0 and 0 are one value
  auto found = numbers_.find(std::bit_cast<std::uint64_t>(number));
  // Room must not be asked for a known number, which at the limit would give up the column for a
  // mere repeat.
  if (found == numbers_.end() && !Room()) return;
  // The next free index is the place push_back fills below, so map and values stay in step.
  auto [it, inserted] = numbers_.try_emplace(std::bit_cast<std::uint64_t>(number),
                                             static_cast<std::uint32_t>(column_->values.size()));
  if (inserted) {
    Value value;
    value.kind = ValueKind::kNumber;
    value.number = number;
    // Taken from the number's first case; the flag passed with later cases is not looked at.
    value.userMissing = userMissing;
    column_->values.push_back(std::move(value));
  }
  Add(it->second);
}

void ColumnBuilder::AddText(std::string_view text, bool userMissing) {
  if (column_->tooManyValues) return;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // With the trailing blanks gone, only an empty text gets in here. Leading blanks are kept, so "
  // a" and "a" are two values.
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    AddMissing();
    return;
  }
  // The transparent hash lets a string_view be looked up directly; a std::string is built just for
  // a new value.
  auto it = texts_.find(text);
  if (it == texts_.end()) {
    if (!Room()) return;
    auto index = static_cast<std::uint32_t>(column_->values.size());
    it = texts_.emplace(std::string(text), index).first;
    Value value;
    value.kind = ValueKind::kText;
    value.text = std::string(text);
    value.userMissing = userMissing;
    column_->values.push_back(std::move(value));
  }
  Add(it->second);
}

void ColumnBuilder::AddTagged(char tag) {
  if (column_->tooManyValues) return;
  // Tags share the limit with numbers and texts, because Room counts the column's values of any
  // kind.
  if (tags_.find(tag) == tags_.end() && !Room()) return;
  auto [it, inserted] = tags_.try_emplace(tag, static_cast<std::uint32_t>(column_->values.size()));
  if (inserted) {
    Value value;
    value.kind = ValueKind::kTagged;
    value.tag = tag;
    value.userMissing = true;
    column_->values.push_back(std::move(value));
  }
  Add(it->second);
}

// Lengthens but never shortens: 3 cells padded to 5 cases gain two without a value.
void ColumnBuilder::PadTo(std::int64_t caseCount) {
  if (column_->tooManyValues) return;
  if (static_cast<std::int64_t>(column_->cells.size()) < caseCount) {
    column_->cells.resize(static_cast<std::size_t>(caseCount), kNoValue);
  }
}

// Labels match numbers exactly and texts as stored, without trailing blanks. Unused labels are
// appended, so a second call for the same column would list them twice.
void AttachValueLabels(const ValueLabels& labels, Column* column) {
  std::set<double> usedNumbers;
  std::set<std::string> usedTexts;
  std::set<char> usedTags;
  for (Value& value : column->values) {
    switch (value.kind) {
      case ValueKind::kNumber: {
        auto it = labels.numbers.find(value.number);
        if (it != labels.numbers.end()) value.label = it->second;
        // A value that no case holds still gets its label, but the label is listed as unused as
        // well.
        if (value.count > 0) usedNumbers.insert(value.number);
        break;
      }
      case ValueKind::kText: {
        auto it = labels.texts.find(value.text);
        if (it != labels.texts.end()) value.label = it->second;
        if (value.count > 0) usedTexts.insert(value.text);
        break;
      }
      case ValueKind::kTagged: {
        auto it = labels.tags.find(value.tag);
        if (it != labels.tags.end()) value.label = it->second;
        if (value.count > 0) usedTags.insert(value.tag);
        break;
      }
    }
  }
  // A column given up or not read has no values to compare with.
  if (column->tooManyValues || !column->selected) return;
  for (const auto& [number, label] : labels.numbers) {
    if (usedNumbers.count(number) == 0) {
      Value value;
      value.number = number;
      // Written on the column's time scale, so column->time must be set before this function runs.
      column->unusedLabels.push_back({ValueText(value, column->time), label});
    }
  }
  for (const auto& [text, label] : labels.texts) {
    if (usedTexts.count(text) == 0) column->unusedLabels.push_back({text, label});
  }
  for (const auto& [tag, label] : labels.tags) {
    if (usedTags.count(tag) == 0) column->unusedLabels.push_back({std::string(".") + tag, label});
  }
}

// On failure `number` keeps its old value. Blanks and tabs around the number are allowed, anything
// else beside it is not: " 12 " gives 12, "12a" fails.
bool ParseNumber(std::string_view text, double* number) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  std::size_t last = text.find_last_not_of(" \t");
  text = text.substr(first, last - first + 1);
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes no sign of its own but '-', and reads "inf" and "nan",
  // which no survey code is.
  if (*begin == '+') ++begin;
  // Turns away a lone sign and words such as "inf" by their first character.
  if (begin == end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.' ||
                        (*begin == '-' && begin + 1 < end))) {
    return false;
  }
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  // "-inf" passes the first check by its sign and is stopped by isfinite; "1e400" is stopped by
  // the range error in ec.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return false;
  *number = value;
  return true;
}

bool ParseCommaNumber(std::string_view text, double* number) {
  // A point is refused outright, so "1.234,5" is no number here, and neither is "1,234,567" with
  // its two commas; "1,5" is read as 1.5.
  if (text.find('.') != std::string_view::npos) return false;
  std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return ParseNumber(text, number);
  if (text.find(',', comma + 1) != std::string_view::npos) return false;
  std::string pointed(text);
  pointed[comma] = '.';
  return ParseNumber(pointed, number);
}

namespace {

bool ParseWithMark(std::string_view text, DecimalMark mark, double* number) {
  switch (mark) {
    case DecimalMark::kPoint:
      return ParseNumber(text, number);
    case DecimalMark::kComma:
      return ParseCommaNumber(text, number);
    case DecimalMark::kPointOrComma:
      // The point is tried first; "1,5" fails there and is read by the second call.
      return ParseNumber(text, number) || ParseCommaNumber(text, number);
  }
  return false;
}

// Gives `column` the values `numbers` (one per old value): equal numbers
// merge, and the cells are renumbered through a table rather than looked
// up again.
void ReplaceByNumbers(const std::vector<double>& numbers, Column* column) {
  // Built aside because the loop still reads the old values; cells are renumbered once the table
  // is complete. New number values carry no label, so labels have to be attached after this.
  std::vector<Value> merged;
  std::unordered_map<std::uint64_t, std::uint32_t> index;
  std::vector<std::uint32_t> remap(column->values.size(), kNoValue);
  for (std::size_t k = 0; k < column->values.size(); ++k) {
    // A text declared missing stays a text among the numbers.
    if (column->values[k].kind == ValueKind::kText && column->values[k].userMissing) {
      // Moved whole, with its count and flag; its slot in `numbers` is not read.
      remap[k] = static_cast<std::uint32_t>(merged.size());
      merged.push_back(std::move(column->values[k]));
      continue;
    }
    // The text "-0" parses to -0.0, whose bit pattern differs from that of 0.
    double number = numbers[k] == 0.0 ? 0.0 : numbers[k];
    auto [it, inserted] = index.try_emplace(std::bit_cast<std::uint64_t>(number),
                                            static_cast<std::uint32_t>(merged.size()));
    if (inserted) {
      Value value;
      value.kind = ValueKind::kNumber;
      value.number = number;
      merged.push_back(std::move(value));
    }
    // If 3 cases hold "1" and 2 hold "1.0", one value with a count of 5 remains.
    merged[it->second].count += column->values[k].count;
    merged[it->second].userMissing = merged[it->second].userMissing || column->values[k].userMissing;
    remap[k] = it->second;
  }
  for (std::uint32_t& cell : column->cells) {
    if (cell != kNoValue) cell = remap[cell];
  }
  column->values = std::move(merged);
  // A column no longer textual is passed over by both conversions, so neither runs on it again.
  column->textual = false;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day at its end; January and February
  // belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years too, so that yoe lies in 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: April is month 1 in this count, and (153 * 1 + 2) / 5 gives the 31 days of
  // March.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days. For 1970-01-01, era 4 and doe 135080 make 719468, so the
  // result is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same eras and years from March.
void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365: doe 135080 gives (135080 - 92 + 3) / 365 =
  // 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March, 0 to 11; 10 and 11 are January and February, which fall in the next
  // calendar year.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsoDate(std::string_view text, std::int64_t* day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int k = 0; k < 3; ++k) {
    std::string_view part = text.substr(starts[k], lengths[k]);
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), parts[k]);
    // Each part must be digits to its end, so "2024-1a-01" is refused.
    if (ec != std::errc() || ptr != part.data() + part.size()) return false;
  }
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return false;
  *day = DaysFromCivil(parts[0], static_cast<unsigned>(parts[1]), static_cast<unsigned>(parts[2]));
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  // A day past the end of its month comes back as another one: 2023-02-31 returns as 3 March, and
  // 3 is not 31. `day` is set even then and counts only when the result is true.
  CivilFromDays(*day, &y, &m, &d);
  return static_cast<int>(d) == parts[2];  // no 31 February
}

// Needs n from 0 to 99; outside that range the characters are no digits.
std::string TwoDigits(std::int64_t n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

std::string PlainNumber(double number) {
  char buffer[400];
  // Fixed notation with no precision gives the shortest text that reads back as the same double,
  // without an exponent. The largest double has 309 digits, which the buffer holds.
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string("?");
}

std::string DateText(std::int64_t day) {
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(day, &y, &m, &d);
  // The sign is set apart so that the padding counts digits alone: year -5 becomes "-0005".
  std::string year = std::to_string(y < 0 ? -y : y);
  while (year.size() < 4) year.insert(0, "0");
  return (y < 0 ? "-" : "") + year + "-" + TwoDigits(m) + "-" + TwoDigits(d);
}

// Needs seconds of 0 or more, as a negative remainder would yield no digits; 3661 gives 01:01:01.
std::string ClockText(std::int64_t seconds) {
  return TwoDigits(seconds / 3600 % 24) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
         TwoDigits(seconds % 60);
}

// A date or time as ISO text; plain number text where it is no whole
// second or lies beyond any calendar.
std::string TimeText(double number, const TimeScale& time) {
  if (time.secondsPerUnit == 0.0) return PlainNumber(number);
  double seconds = number * time.secondsPerUnit;
  // Written with a negation so that NaN fails as well; the bound also keeps the cast below within
  // range. At 0.001 seconds per unit, 1500 is 1.5 seconds and stays "1500".
  if (!(std::fabs(seconds) < 1e15) || std::floor(seconds) != seconds) return PlainNumber(number);
  auto whole = static_cast<std::int64_t>(seconds);
  if (time.kind == TimeKind::kTime) {
    if (whole < 0 || whole >= 86400) return PlainNumber(number);
    return ClockText(whole);
  }
  // Rounds down, so one second before the epoch is day -1 with a rest of 86399, that is 23:59:59
  // of the day before.
  std::int64_t day = (whole >= 0 ? whole : whole - 86399) / 86400;
  std::int64_t rest = whole - day * 86400;
  day += time.epochDay;
  if (time.kind == TimeKind::kDate) return DateText(day);
  return DateText(day) + " " + ClockText(rest);
}

}  // namespace

std::string ValueText(const Value& value, const TimeScale& time) {
  switch (value.kind) {
    case ValueKind::kNumber:
      if (time.kind != TimeKind::kNone) return TimeText(value.number, time);
      return PlainNumber(value.number);
    case ValueKind::kText:
      return value.text;
    case ValueKind::kTagged:
      return std::string(".") + value.tag;
  }
  return {};
}

void ConvertNumericText(Column* column, DecimalMark mark) {
  // A column given up has no values left to judge.
  if (!column->textual || column->tooManyValues) return;
  std::vector<double> numbers(column->values.size(), 0.0);
  bool anyNumber = false;
  for (std::size_t k = 0; k < column->values.size(); ++k) {
    const Value& value = column->values[k];
    if (value.userMissing) continue;
    // One text that is no number ends the attempt; the results so far lie in `numbers`, so the
    // column is unchanged.
    if (!ParseWithMark(value.text, mark, &numbers[k])) return;
    anyNumber = true;
  }
  // Without this, a column that is empty or holds nothing but declared missing texts would turn
  // numeric.
  if (anyNumber) ReplaceByNumbers(numbers, column);
}

void ConvertIsoDates(Column* column) {
  if (!column->textual || column->tooManyValues || column->values.empty()) return;
  std::vector<double> days(column->values.size(), 0.0);
  for (std::size_t k = 0; k < column->values.size(); ++k) {
    std::int64_t day = 0;
    if (!IsoDate(column->values[k].text, &day)) return;
    days[k] = static_cast<double>(day);
  }
  ReplaceByNumbers(days, column);
  // Days since 1970-01-01 are what DaysFromCivil returns, so this scale lets ValueText write the
  // original date again.
  column->time.kind = TimeKind::kDate;
  column->time.secondsPerUnit = 86400.0;
  column->time.epochDay = 0;
  column->time.format = "ISO date";
}

bool IsDeclaredValue(const Value& value, const std::string& text) {
  double number = 0.0;
  // The text "99.0" matches the number 99, but not a text value "99", which is compared letter by
  // letter.
  return value.kind == ValueKind::kNumber ? ParseNumber(text, &number) && number == value.number
                                          : ValueText(value) == text;
}

// Sets the flag but never clears it, so values already marked missing stay so.
void DeclareMissing(const std::vector<std::string>& texts, Column* column) {
  for (Value& value : column->values) {
    for (const std::string& text : texts) {
      if (IsDeclaredValue(value, text)) value.userMissing = true;
    }
  }
}

}  // namespace survey_import
