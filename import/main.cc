/*
 * Turns the command line into an exit code: parses it, returns early when no import is to be run,
 * and otherwise runs the import with its messages on std::cerr.
 */
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "import/importer.h"
#include "import/options.h"
#include "text/error_stream.h"
#include "text/platform.h"
#include "text/program_body.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  survey_import::CommandLine command = survey_import::ParseCommandLine(args);
  if (std::optional<int> code =
          text::AnswerOutsideRun(text::RealPlatform(), survey_import::Texts(), command.action,
                                 command.problem, survey_import::UsageText)) {
    return *code;
  }
  text::Platform& platform = text::RealPlatform();
  // Every message clears the progress line first.
  text::ErrorStreamRedirect errors(std::cerr, &platform);
  // `errors` must still be alive here, so that the redirect covers the whole import.
  return survey_import::RunImport(command.options, std::cerr, platform);
}
