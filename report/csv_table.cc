/*
 * Builds CSV text in memory, quoting a field only where its content calls for it, and turns
 * numbers into text whatever the locale.
 */
#include "report/csv_table.h"

#include <charconv>

namespace report {

void AppendCsvField(std::string_view field, char separator, std::string* out) {
  bool quote = !field.empty() && (field.front() == ' ' || field.back() == ' ');
  for (char c : field) {
    if (c == separator || c == '"' || c == '\r' || c == '\n') quote = true;
  }
  if (!quote) {
    out->append(field);
    return;
  }
  *out += '"';
  for (char c : field) {
    // A quote inside the field is doubled, so 5" becomes "5""".
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

void CsvTable::Row(const std::vector<std::string>& fields) {
  // Decimal writes 2.5 as 2,5 in spreadsheet mode; with the semicolon as separator that comma
  // needs no quotes.
  const char separator = spreadsheet_ ? ';' : ',';
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) text_ += separator;
    AppendCsvField(fields[k], separator, &text_);
  }
  text_ += "\r\n";
}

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
  // The longest value, the smallest int64, takes 20 characters.
  char buffer[24];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ptr);
}

}  // namespace report
