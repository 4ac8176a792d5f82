/*
 * Turns the arguments into one of four actions: help and version go through ShowText, a usage
 * error writes the usage text to the error output and exits with 2, and a run returns whatever
 * RunLabelConverter returns.
 */
#include <string>
#include <vector>

#include "labels/command_line.h"
#include "labels/label_converter.h"
#include "text/platform.h"
#include "text/program_body.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  text::Platform& platform = text::RealPlatform();
  switch (labels::ParseCommandLine(args)) {
    case labels::CommandAction::kHelp:
      return text::ShowText(platform, "quillon", labels::UsageText(), 0);
    case labels::CommandAction::kVersion:
      return text::ShowText(platform, "quillon", std::string("quillon ") + MEROVANT_VERSION + "\n", 0);
    case labels::CommandAction::kUsageError:
      platform.ErrorWrite(labels::UsageText());
      return 2;
    case labels::CommandAction::kRun:
      break;
  }
  return labels::RunLabelConverter(platform);
}
