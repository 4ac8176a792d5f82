/*
 * Turns the arguments into one action: help, version and usage errors end here with their own exit
 * status, while a run hands its options to RunMerovant, whose result becomes the exit status.
 */
#include <string>
#include <vector>

#include "text/platform.h"
#include "text/program_body.h"
#include "workbench/command_line.h"
#include "workbench/run_driver.h"

int main(int argc, char** argv) {
  // Skips argv[0], the program name.
  std::vector<std::string> args(argv + 1, argv + argc);
  workbench::CommandLine command = workbench::ParseCommandLine(args);
  text::Platform& platform = text::RealPlatform();
  switch (command.action) {
    case workbench::CommandAction::kHelp:
      return text::ShowText(platform, "merovant", workbench::HelpText(platform.ConsoleIsUtf8()),
                            0);
    case workbench::CommandAction::kVersion:
      return text::ShowText(platform, "merovant", std::string("merovant ") + MEROVANT_VERSION + "\n", 0);
    case workbench::CommandAction::kUsageError:
      platform.ErrorWrite("merovant: " + command.problem + "\n" + workbench::UsageLines() +
                          "Try 'merovant --help' for the questions and options.\n");
      // The same status that Dialogue uses for a word the data cannot answer.
      return 2;
    case workbench::CommandAction::kRun:
      break;
  }
  return workbench::RunMerovant(platform, command.options);
}
