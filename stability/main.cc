/*
 * Turns the command line into one of three actions: write the plan, collect finished runs, or run
 * the whole study. When AnswerOutsideRun gives a code, that code becomes the exit code before any
 * study work starts. The working directory is passed on so that relative paths can be made
 * absolute.
 */
#include <unistd.h>

#include <climits>
#include <optional>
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
  // readlink writes no terminating zero, so the string is built from the returned length; argv0
  // serves when the link cannot be read.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string(argv0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  stability::StabilityCommand command = stability::ParseStabilityCommand(args);
  text::Platform& platform = text::RealPlatform();
  if (std::optional<int> code =
          text::AnswerOutsideRun(platform, stability::StabilityTexts(), command.action,
                                 command.problem, stability::StabilityHelp)) {
    return *code;
  }
  const std::string cwd = WorkingDirectory();
  switch (command.options.mode) {
    case stability::StudyMode::kPlan:
      return stability::PlanOnly(platform, command.options, cwd, SelfPath(argv[0]));
    // Collecting reads finished runs and starts none, so it gets no program path.
    case stability::StudyMode::kCollect:
      return stability::CollectOnly(platform, command.options, cwd);
    case stability::StudyMode::kRun:
      break;
  }
  return stability::RunStudy(platform, command.options, cwd, SelfPath(argv[0]));
}
