/*
 * Scans a field to decide on quoting, then appends it plain or quoted.
 */
#include "text/csv_field.h"

namespace text {

void AppendCsvField(std::string_view field, char separator, std::string* out) {
  // front() and back() need a character; an empty field is written unquoted.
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
    if (c == '"') *out += '"';
    *out += c;
  }
  *out += '"';
}

}  // namespace text
