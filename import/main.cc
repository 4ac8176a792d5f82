#include <iostream>
#include <string>
#include <vector>

#include "import/importer.h"
#include "import/options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  survey_import::CommandLine command = survey_import::ParseCommandLine(args);
  switch (command.action) {
    case survey_import::CommandAction::kHelp:
      std::cout << survey_import::UsageText();
      return 0;
    case survey_import::CommandAction::kVersion:
      std::cout << "merovant-import " << MEROVANT_VERSION << "\n";
      return 0;
    case survey_import::CommandAction::kUsageError:
      std::cerr << "merovant-import: " << command.error << "\n\n" << survey_import::UsageText();
      return 2;
    case survey_import::CommandAction::kRun:
      break;
  }
  return survey_import::RunImport(command.options, std::cerr);
}
