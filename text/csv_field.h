// One CSV field as the programs write them (codebooks, result tables, the
// scaled copy of a CSV survey).
#pragma once

#include <string>
#include <string_view>

namespace text {

// `field` appended to `out` as a CSV field: quoted, with quotes doubled,
// where it holds `separator`, a quote, a line break or outer blanks.
void AppendCsvField(std::string_view field, char separator, std::string* out);

}  // namespace text
