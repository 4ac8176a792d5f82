/*
 * Turns the arguments after the program name into a reading of the command line, returns early
 * when that reading already settles the exit code, and otherwise runs the converter on the same
 * platform.
 */
#include <optional>
#include <string>
#include <vector>

#include "labels/command_line.h"
#include "labels/label_converter.h"
#include "text/platform.h"
#include "text/program_body.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  text::Platform& platform = text::RealPlatform();
  text::OptionReading command = labels::ParseCommandLine(args);
  if (std::optional<int> code = text::AnswerOutsideRun(platform, labels::Texts(), command.action,
                                                       command.problem, labels::UsageText)) {
    return *code;
  }
  return labels::RunLabelConverter(platform);
}
