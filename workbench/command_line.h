// The merovant command line: --data-dir DIR, --out-dir DIR, --help,
// --version.
#ifndef WORKBENCH_COMMAND_LINE_H_
#define WORKBENCH_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "workbench/run_driver.h"

namespace workbench {

enum class CommandAction { kRun, kHelp, kVersion, kUsageError };

struct CommandLine {
  CommandAction action = CommandAction::kRun;
  RunOptions options;
};

// Arguments are read left to right; the first decisive one wins, and a
// repeated option takes the later value.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace workbench

#endif  // WORKBENCH_COMMAND_LINE_H_
