/*
 * Turns the run's console and file table into output writers, looked up afresh on each call.
 */
#include "workbench/run_state.h"

#include "text/console.h"
#include "text/file_table.h"
#include "workbench/file_numbers.h"

namespace workbench {

text::TextWriter& ConsoleOut(RunState& run) { return run.console->writer(); }

// `files` must be set before this.
text::TextWriter& ListingOut(RunState& run) { return run.files->Writer(kListingFile); }

text::TextWriter& SummaryOut(RunState& run) { return run.files->Writer(kSummaryFile); }

}  // namespace workbench
