/*
 * Turns the arguments into a command, returns at once with the exit code when the command is
 * answered without a run, and otherwise passes the parsed options to the run and returns its
 * result.
 */
#include <string>
#include <vector>

#include "text/platform.h"
#include "text/program_body.h"
#include "workbench/command_line.h"
#include "workbench/run_driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  workbench::CommandLine command = workbench::ParseCommandLine(args);
  text::Platform& platform = text::RealPlatform();
  if (std::optional<int> code =
          text::AnswerOutsideRun(platform, workbench::Texts(), command.action, command.problem,
                                 [&platform] { return workbench::HelpText(platform.ConsoleIsUtf8()); })) {
    return *code;
  }
  return workbench::RunMerovant(platform, command.options);
}
