#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "stability/stability_options.h"
#include "stability/study.h"
#include "text/platform.h"
#include "text/program_body.h"

namespace {

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
}

// This program's own file, for the merovant installed beside it.
std::string SelfPath(const char* argv0) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string(argv0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  stability::StabilityCommand command = stability::ParseStabilityCommand(args);
  text::Platform& platform = text::RealPlatform();
  const std::string cwd = WorkingDirectory();
  switch (command.action) {
    case stability::StabilityAction::kHelp:
      return text::ShowText(platform, "merovant-stability", stability::StabilityHelp(), 0);
    case stability::StabilityAction::kVersion:
      return text::ShowText(platform, "merovant-stability",
                            std::string("merovant-stability ") + MEROVANT_VERSION + "\n", 0);
    case stability::StabilityAction::kUsageError:
      platform.ErrorWrite("merovant-stability: " + command.problem + "\n" +
                          stability::StabilityUsage() +
                          "Try 'merovant-stability --help' for more.\n");
      return 2;
    case stability::StabilityAction::kPlan:
      return stability::PlanOnly(platform, command.options, cwd, SelfPath(argv[0]));
    case stability::StabilityAction::kCollect:
      return stability::CollectOnly(platform, command.options, cwd);
    case stability::StabilityAction::kRun:
      break;
  }
  return stability::RunStudy(platform, command.options, cwd, SelfPath(argv[0]));
}
