/*
 * Measures C text within a bound before copying it, and steps field widths up by file version.
 */
#include "import/readstat_text.h"

#include <cstring>

namespace survey_import {

std::string ReadStatText(const char* text, std::size_t bound) {
  if (text == nullptr) return {};
  return std::string(text, strnlen(text, bound));
}

std::size_t StataLabelNameWidth(long version) {
  // Limits are exclusive: 109 gives 9, 110 gives 33, 118 gives 129.
  if (version < 110) return 9;
  if (version < 118) return 33;
  return 129;
}

}  // namespace survey_import
