/*
 * Parses the arguments, answers what needs no run, and otherwise passes the options to RunReport,
 * whose result becomes the exit status.
 */
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "report/options.h"
#include "report/report_run.h"
#include "text/error_stream.h"
#include "text/platform.h"
#include "text/program_body.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  report::CommandLine command = report::ParseCommandLine(args);
  // A value here, even 0, ends the program; only an empty optional goes on to the run.
  if (std::optional<int> code =
          text::AnswerOutsideRun(text::RealPlatform(), report::Texts(), command.action,
                                 command.problem, report::UsageText)) {
    return *code;
  }
  text::Platform& platform = text::RealPlatform();
  // Every message, the scaled copy's notes included, clears the progress
  // line first.
  text::ErrorStreamRedirect errors(std::cerr, &platform);
  return report::RunReport(command.options, std::cerr, platform);
}
