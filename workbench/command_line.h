// The merovant command line: --data-dir DIR, --out-dir DIR, the answers to
// the four questions (--list, --variables, --sample-size, --first), the
// results file (--results FILE), the threads (--jobs N, --jobs-report),
// --help, --version.
#ifndef WORKBENCH_COMMAND_LINE_H_
#define WORKBENCH_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "text/option_reader.h"
#include "workbench/run_driver.h"

namespace workbench {

using text::CommandAction;
using CommandLine = text::ParsedCommand<RunOptions>;

// Arguments are read left to right; the first decisive one wins, and a
// repeated option takes the later value. An answer option's value is
// checked as it is read.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The program's name, synopsis and what its help shows.
text::ProgramTexts Texts();

// The synopsis, for a usage error.
std::string UsageLines();
// The synopsis, the four questions with the options that answer them and
// the other options; the prompts come as UTF-8 when `utf8`, else in code
// page 437.
std::string HelpText(bool utf8);

}  // namespace workbench

#endif  // WORKBENCH_COMMAND_LINE_H_
