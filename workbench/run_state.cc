#include "workbench/run_state.h"

#include <cmath>
#include <limits>

#include "text/console.h"
#include "text/file_table.h"
#include "workbench/file_numbers.h"

namespace workbench {

text::TextWriter& ConsoleOut(RunState& run) { return run.console->writer(); }

text::TextWriter& ListingOut(RunState& run) { return run.files->Writer(kListingFile); }

text::TextWriter& SummaryOut(RunState& run) { return run.files->Writer(kSummaryFile); }

std::int32_t RoundToInt(float value) {
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  float r = std::nearbyint(value);
  if (!(r > -2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  if (r >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace workbench
