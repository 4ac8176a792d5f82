#include <iostream>
#include <string>
#include <vector>

#include "report/options.h"
#include "report/report_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  report::CommandLine command = report::ParseCommandLine(args);
  switch (command.action) {
    case report::CommandAction::kHelp:
      std::cout << report::UsageText();
      return 0;
    case report::CommandAction::kVersion:
      std::cout << "merovant-report " << MEROVANT_VERSION << "\n";
      return 0;
    case report::CommandAction::kUsageError:
      std::cerr << "merovant-report: " << command.error << "\n\n" << report::UsageText();
      return 2;
    case report::CommandAction::kRun:
      break;
  }
  return report::RunReport(command.options, std::cerr);
}
