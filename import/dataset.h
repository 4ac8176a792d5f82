// A survey as read from an input file, whatever its format: one column per
// input variable, each holding its distinct values once and, per case, the
// index of the case's value. Surveys are wide and long but have few distinct
// values per variable, so this keeps 100 variables of 100,000 cases in a few
// tens of megabytes.
#ifndef IMPORT_DATASET_H_
#define IMPORT_DATASET_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace survey_import {

enum class ValueKind : std::uint8_t {
  kNumber,  // a numeric value (user missing or not)
  kText,    // a string value (user missing or not)
  kTagged,  // a tagged missing value: Stata .a-.z, SAS .A-.Z and ._
};

struct Value {
  ValueKind kind = ValueKind::kNumber;
  double number = 0.0;
  std::string text;
  char tag = 0;
  // SPSS user-defined missing values and every tagged value: they become
  // special codes rather than categories.
  bool userMissing = false;
  std::int64_t count = 0;  // cases holding this value
  std::string label;       // the value label, if the input has one
};

// The cell of a case without a value (system missing, an empty string).
inline constexpr std::uint32_t kNoValue = UINT32_MAX;

// Dates and times are kept as numbers of a unit since an epoch; the
// codebook writes them back as dates.
enum class TimeKind : std::uint8_t { kNone, kDate, kDateTime, kTime };

struct TimeScale {
  TimeKind kind = TimeKind::kNone;
  double secondsPerUnit = 86400.0;  // 86400 for days, 1 for seconds, 0.001 for milliseconds
  std::int64_t epochDay = 0;        // the epoch, in days since 1970-01-01
  std::string format;               // the input's display format, for messages
};

// A value label of the input whose value no case holds.
struct UnusedLabel {
  std::string value;  // as the codebook shows values
  std::string label;
};

struct Column {
  std::string name;   // as in the input
  std::string label;  // the variable label, possibly empty
  bool textual = false;
  bool weight = false;  // the survey's weight variable: never a category
  TimeScale time;
  // Set by ColumnBuilder when more distinct values came than any import
  // could code; values and cells are then given up.
  bool tooManyValues = false;
  std::vector<UnusedLabel> unusedLabels;
  // False for variables left out by --select/--exclude: they are not read,
  // but the codebook still lists them.
  bool selected = true;
  std::vector<Value> values;
  std::vector<std::uint32_t> cells;  // one per case: an index into values, or kNoValue
};

struct Dataset {
  std::vector<Column> columns;
  std::int64_t caseCount = 0;
};

// Collects the values of one column while a file is read, giving each
// distinct value one entry.
class ColumnBuilder {
 public:
  // Past `valueLimit` distinct values the column is given up (marked
  // tooManyValues): unique identifiers then cost neither time nor memory.
  explicit ColumnBuilder(Column* column, std::size_t valueLimit = SIZE_MAX)
      : column_(column), valueLimit_(valueLimit) {}

  void AddMissing() { column_->cells.push_back(kNoValue); }
  void AddNumber(double number, bool userMissing);
  // Trailing blanks are padding (SPSS strings are fixed width); a value of
  // blanks only has no value.
  void AddText(std::string_view text, bool userMissing);
  void AddTagged(char tag);

  // Fills the cells up to `caseCount`, with no value, for a format that
  // skips cells.
  void PadTo(std::int64_t caseCount);

 private:
  void Add(std::uint32_t index);
  // False once the column is given up.
  bool Room();

  Column* column_;
  std::size_t valueLimit_;
  std::unordered_map<std::uint64_t, std::uint32_t> numbers_;  // keyed by bit pattern
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> texts_;
  std::map<char, std::uint32_t> tags_;
};

// Value labels of one label set, keyed as the input keys them.
struct ValueLabels {
  std::map<double, std::string> numbers;
  std::map<std::string, std::string> texts;
  std::map<char, std::string> tags;
};

// Gives each value of `column` its label from `labels`, where there is one;
// labels of values no case holds go to unusedLabels.
void AttachValueLabels(const ValueLabels& labels, Column* column);

// How a CSV column writes its numbers: with a decimal point, with a
// decimal comma, or either where the file is separated by semicolons.
enum class DecimalMark { kPoint, kComma, kPointOrComma };

// A CSV column whose every value is a number becomes a numeric column; its
// equal numbers ("1", "1.0", "01") merge into one value; texts declared
// missing stay texts among them. Other columns stay textual.
void ConvertNumericText(Column* column, DecimalMark mark = DecimalMark::kPoint);

// A CSV column whose every value is an ISO date (2024-03-01) becomes a
// date column of day numbers.
void ConvertIsoDates(Column* column);

// Whether `value` is the one written as `text` (numbers compared as
// numbers, tagged values as ".a").
bool IsDeclaredValue(const Value& value, const std::string& text);

// Marks as missing the values written as one of `texts` (IsDeclaredValue).
void DeclareMissing(const std::vector<std::string>& texts, Column* column);

// The whole text of a decimal number in C locale form, or false.
bool ParseNumber(std::string_view text, double* number);

// The same with a decimal comma ("1,5"; no point allowed).
bool ParseCommaNumber(std::string_view text, double* number);

// A value as the codebook shows it: numbers in plain decimal form ("3",
// "2.5", "200000"), dates and times as ISO texts, strings as they are,
// tagged values as ".a".
std::string ValueText(const Value& value, const TimeScale& time = {});

}  // namespace survey_import

#endif  // IMPORT_DATASET_H_
