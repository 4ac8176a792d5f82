#include "workbench/command_line.h"

namespace workbench {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "--help") {
      result.action = CommandAction::kHelp;
      return result;
    }
    if (arg == "--version") {
      result.action = CommandAction::kVersion;
      return result;
    }
    bool matched = false;
    for (const char* option : {"--data-dir", "--out-dir"}) {
      std::string name = option;
      std::string* target =
          name == "--data-dir" ? &result.options.dataDir : &result.options.outDir;
      if (arg == name) {
        // The next word is the directory even when it begins with "--".
        if (k + 1 >= args.size()) {
          result.action = CommandAction::kUsageError;
          return result;
        }
        *target = args[++k];
        matched = true;
      } else if (arg.rfind(name + "=", 0) == 0) {
        *target = arg.substr(name.size() + 1);
        matched = true;
      }
      if (matched) break;
    }
    if (!matched) {
      result.action = CommandAction::kUsageError;
      return result;
    }
  }
  return result;
}

std::string UsageText() {
  return "Usage: merovant [--data-dir DIR] [--out-dir DIR]\n"
         "       merovant --help | --version\n"
         "\n"
         "Scales every pair of variables of a variable list into three-step scales.\n"
         "The answers are asked on standard input.\n"
         "  --data-dir DIR  directory that names beginning with d: refer to (default .)\n"
         "  --out-dir DIR   directory that names beginning with e: refer to (default .)\n";
}

}  // namespace workbench
