/*
 * Judges the command line by its first argument alone: no arguments run the program, exactly
 * --help or --version select those actions, and anything else, an empty string or -h included, is
 * a usage error.
 */
#include "labels/command_line.h"

namespace labels {

CommandAction ParseCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return CommandAction::kRun;
  const std::string& first = args.front();
  if (first == "--help") return CommandAction::kHelp;
  if (first == "--version") return CommandAction::kVersion;
  return CommandAction::kUsageError;
}

std::string UsageText() {
  return "Usage: quillon\n"
         "       quillon --help | --version\n"
         "\n"
         "Turns a text list of variable labels into a file of 116-byte label records,\n"
         "or prints such a file as a listing. The answers are asked on standard input;\n"
         "file names are used as typed.\n";
}

}  // namespace labels
