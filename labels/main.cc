#include <string>
#include <vector>

#include "labels/command_line.h"
#include "labels/label_converter.h"
#include "text/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  text::Platform& platform = text::RealPlatform();
  switch (labels::ParseCommandLine(args)) {
    case labels::CommandAction::kHelp:
      platform.ConsoleWrite(labels::UsageText());
      return 0;
    case labels::CommandAction::kVersion:
      platform.ConsoleWrite(std::string("quillon ") + MEROVANT_VERSION + "\n");
      return 0;
    case labels::CommandAction::kUsageError:
      platform.ErrorWrite(labels::UsageText());
      return 2;
    case labels::CommandAction::kRun:
      break;
  }
  return labels::RunLabelConverter(platform);
}
