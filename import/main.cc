/*
 * Parses the arguments after the program name and gives text::EnterProgram the result, the usage
 * text and a callback that runs the import with std::cerr; its return value is the exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "import/importer.h"
#include "import/options.h"
#include "text/command_entry.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return text::EnterProgram("merovant-import", survey_import::ParseCommandLine(args),
                            survey_import::UsageText(),
                            [](const survey_import::ImportOptions& options) {
                              return survey_import::RunImport(options, std::cerr);
                            });
}
