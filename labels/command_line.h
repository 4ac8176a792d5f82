// The quillon command line: nothing, --help or --version.
#ifndef LABELS_COMMAND_LINE_H_
#define LABELS_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "text/option_reader.h"

namespace labels {

using text::CommandAction;

// Arguments are read left to right and the first decisive one wins; since
// the program takes no options of its own, every other argument is a usage
// error.
text::OptionReading ParseCommandLine(const std::vector<std::string>& args);

// The program's name, synopsis and what its help shows.
text::ProgramTexts Texts();

// The --help text.
std::string UsageText();

}  // namespace labels

#endif  // LABELS_COMMAND_LINE_H_
