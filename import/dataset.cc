#include "import/dataset.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>

namespace survey_import {

void ColumnBuilder::Add(std::uint32_t index) {
  ++column_->values[index].count;
  column_->cells.push_back(index);
}

void ColumnBuilder::AddNumber(double number, bool userMissing) {
  if (std::isnan(number)) {
    AddMissing();
    return;
  }
  if (number == 0.0) number = 0.0;  // -0 and 0 are one value
  auto [it, inserted] = numbers_.try_emplace(std::bit_cast<std::uint64_t>(number),
                                             static_cast<std::uint32_t>(column_->values.size()));
  if (inserted) {
    Value value;
    value.kind = ValueKind::kNumber;
    value.number = number;
    value.userMissing = userMissing;
    column_->values.push_back(std::move(value));
  }
  Add(it->second);
}

void ColumnBuilder::AddText(std::string_view text, bool userMissing) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    AddMissing();
    return;
  }
  auto it = texts_.find(text);
  if (it == texts_.end()) {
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

void ColumnBuilder::PadTo(std::int64_t caseCount) {
  if (static_cast<std::int64_t>(column_->cells.size()) < caseCount) {
    column_->cells.resize(static_cast<std::size_t>(caseCount), kNoValue);
  }
}

void AttachValueLabels(const ValueLabels& labels, Column* column) {
  for (Value& value : column->values) {
    switch (value.kind) {
      case ValueKind::kNumber: {
        auto it = labels.numbers.find(value.number);
        if (it != labels.numbers.end()) value.label = it->second;
        break;
      }
      case ValueKind::kText: {
        auto it = labels.texts.find(value.text);
        if (it != labels.texts.end()) value.label = it->second;
        break;
      }
      case ValueKind::kTagged: {
        auto it = labels.tags.find(value.tag);
        if (it != labels.tags.end()) value.label = it->second;
        break;
      }
    }
  }
}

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
  if (begin == end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.' ||
                        (*begin == '-' && begin + 1 < end))) {
    return false;
  }
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return false;
  *number = value;
  return true;
}

namespace {

bool IsMissingToken(const std::string& text) { return text == "NA" || text == "."; }

}  // namespace

void ConvertNumericText(Column* column) {
  if (!column->textual) return;
  std::vector<double> numbers(column->values.size(), 0.0);
  std::vector<bool> missing(column->values.size(), false);
  for (std::size_t k = 0; k < column->values.size(); ++k) {
    const Value& value = column->values[k];
    if (IsMissingToken(value.text)) {
      missing[k] = true;
    } else if (!ParseNumber(value.text, &numbers[k])) {
      return;
    }
  }
  // Each distinct text maps to one number, so the cells are renumbered
  // through a table rather than looked up again.
  std::vector<Value> merged;
  std::unordered_map<std::uint64_t, std::uint32_t> index;
  std::vector<std::uint32_t> remap(column->values.size(), kNoValue);
  for (std::size_t k = 0; k < column->values.size(); ++k) {
    if (missing[k]) continue;
    double number = numbers[k] == 0.0 ? 0.0 : numbers[k];
    auto [it, inserted] = index.try_emplace(std::bit_cast<std::uint64_t>(number),
                                            static_cast<std::uint32_t>(merged.size()));
    if (inserted) {
      Value value;
      value.kind = ValueKind::kNumber;
      value.number = number;
      merged.push_back(std::move(value));
    }
    merged[it->second].count += column->values[k].count;
    remap[k] = it->second;
  }
  for (std::uint32_t& cell : column->cells) {
    if (cell != kNoValue) cell = remap[cell];
  }
  column->values = std::move(merged);
  column->textual = false;
}

}  // namespace survey_import
