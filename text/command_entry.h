// How merovant-import and merovant-report begin: --help and --version go to
// standard output, a bad command line to standard error with the usage
// (exit 2), and anything else is the run.
#ifndef TEXT_COMMAND_ENTRY_H_
#define TEXT_COMMAND_ENTRY_H_

#include <iostream>
#include <string>
#include <string_view>

namespace text {

// `command` is a program's parsed command line: its `action` an enum with
// kHelp, kVersion, kUsageError and kRun, its `error` the usage problem and
// its `options` what `run` takes; `run` returns the exit code.
template <typename CommandLine, typename Run>
int EnterProgram(std::string_view program, const CommandLine& command, const std::string& usage,
                 Run run) {
  using Action = decltype(command.action);
  switch (command.action) {
    case Action::kHelp:
      std::cout << usage;
      return 0;
    case Action::kVersion:
      std::cout << program << " " << MEROVANT_VERSION << "\n";
      return 0;
    case Action::kUsageError:
      std::cerr << program << ": " << command.error << "\n\n" << usage;
      return 2;
    case Action::kRun:
      break;
  }
  return run(command.options);
}

}  // namespace text

#endif  // TEXT_COMMAND_ENTRY_H_
