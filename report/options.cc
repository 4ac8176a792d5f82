#include "report/options.h"

#include <cstddef>
#include <string_view>

namespace report {

namespace {

CommandLine UsageError(std::string error) {
  CommandLine command;
  command.action = CommandAction::kUsageError;
  command.error = std::move(error);
  return command;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine command;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = arg;
    std::string value;
    bool hasValue = false;
    if (std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
      hasValue = true;
    }
    if (name == "--help" || name == "--version" || name == "--excel") {
      if (hasValue) return UsageError(std::string(name) + " takes no value");
      if (name == "--help") {
        command.action = CommandAction::kHelp;
        return command;
      }
      if (name == "--version") {
        command.action = CommandAction::kVersion;
        return command;
      }
      command.options.excel = true;
      continue;
    }
    if (name != "--codebook" && name != "--labels" && name != "--data") {
      return UsageError("unknown option " + std::string(name));
    }
    if (!hasValue) {
      if (k + 1 >= args.size()) return UsageError(std::string(name) + " needs a file");
      value = args[++k];
    }
    if (value.empty()) return UsageError(std::string(name) + " needs a file");
    (name == "--codebook" ? command.options.codebookPath
     : name == "--labels" ? command.options.labelsPath
                          : command.options.dataPath) = value;
  }
  if (!command.options.dataPath.empty() && command.options.codebookPath.empty()) {
    return UsageError("--data needs --codebook, the codebook of that file's import");
  }
  if (operands.size() != 2) {
    return UsageError(operands.size() < 2 ? "needs RESULTS and OUTDIR"
                                          : "too many arguments: " + operands[2]);
  }
  command.options.resultsPath = operands[0];
  command.options.outDir = operands[1];
  return command;
}

std::string UsageText() {
  return "Usage: merovant-report RESULTS OUTDIR [--codebook CODEBOOK.csv [--data ORIGINAL]]\n"
         "                       [--labels LABELS.TXT] [--excel]\n"
         "\n"
         "Reads the results file of a merovant run (merovant --results RESULTS) and writes\n"
         "into OUTDIR, a new or empty directory, all files or none:\n"
         "  pairs.csv    every pair examined: passes, decision, reason, coefficients\n"
         "  scales.csv   per retained pair and variable, each code on its three scales\n"
         "  recode.sps   the scales as SPSS syntax (runs in PSPP)\n"
         "  recode.R     the scales as base R code (plain codes or data read by haven)\n"
         "  recode.do    the scales as Stata syntax\n"
         "  report.html  the run on one page, with pictures (opens offline)\n"
         "\n"
         "  --codebook CODEBOOK.csv  the codebook of merovant-import: tables show the\n"
         "                           original names, values and labels, and the syntax\n"
         "                           works on the original data file\n"
         "  --data ORIGINAL          also write scaled.sav, scaled.dta or scaled.csv: the\n"
         "                           original file (.sav, .zsav, .dta, .sas7bdat, .csv)\n"
         "                           with the scales of every retained pair added\n"
         "  --labels LABELS.TXT      variable labels from a label text (V NAME LABEL)\n"
         "  --excel                  tables for spreadsheets in comma-decimal locales\n"
         "                           (byte order mark, ';' between fields, decimal comma)\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 done, 1 bad input or a write failure (nothing written), 2 bad usage.\n";
}

}  // namespace report
