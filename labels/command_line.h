// The quillon command line: nothing, --help or --version.
#ifndef LABELS_COMMAND_LINE_H_
#define LABELS_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace labels {

enum class CommandAction { kRun, kHelp, kVersion, kUsageError };

// Arguments are read left to right and the first decisive one wins; since
// the program takes no options of its own, every argument is decisive.
CommandAction ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace labels

#endif  // LABELS_COMMAND_LINE_H_
