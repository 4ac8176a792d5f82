/*
 * Collects CSV rows in memory and turns numbers into text. One flag picks separator and decimal
 * mark together, so decimal commas never clash with the separator.
 */
#include "report/tables/csv_table.h"

#include <charconv>

#include "text/csv_field.h"

namespace report {

void CsvTable::Row(const std::vector<std::string>& fields) {
  const char separator = spreadsheet_ ? ';' : ',';
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) text_ += separator;
    text::AppendCsvField(fields[k], separator, &text_);
  }
  text_ += "\r\n";
}

// Row does not convert numbers itself, so callers pass them through here first.
std::string CsvTable::Decimal(std::string_view number) const {
  std::string text(number);
  if (spreadsheet_) {
    for (char& c : text) {
      if (c == '.') c = ',';
    }
  }
  return text;
}

std::string ShortestText(float value) {
  char buffer[32];
  // to_chars gives the shortest round-trip form and ignores the locale.
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ptr);
}

std::string IntegerText(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run out
  // of room.
  char buffer[24];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ptr);
}

}  // namespace report
