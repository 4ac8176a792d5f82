#include "report/options.h"

#include <optional>

#include "text/command_words.h"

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
  text::CommandWords words(args, /*dashesEndOptions=*/true);
  while (std::optional<text::CommandWord> word = words.Next()) {
    if (!word->isOption) {
      operands.push_back(word->name);
      continue;
    }
    const std::string& name = word->name;
    bool hasValue = word->value.has_value();
    if (name == "--progress" || name == "--no-progress") {
      if (hasValue) return UsageError(std::string(name) + " takes no value");
      command.options.progress =
          name == "--progress" ? text::ProgressChoice::kOn : text::ProgressChoice::kOff;
      continue;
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
    std::optional<std::string> given = words.ValueOf(*word);
    if (!given || given->empty()) return UsageError(name + " needs a file");
    const std::string& value = *given;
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
         "                       [--labels LABELS.TXT] [--excel] [--progress|--no-progress]\n"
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
         "  --data ORIGINAL          also write scaled.sav, .dta, .csv or .tsv: the\n"
         "                           original file (.sav, .zsav, .dta, .sas7bdat, .csv, .tsv)\n"
         "                           with the scales of every retained pair added\n"
         "  --labels LABELS.TXT      variable labels from a label text (V NAME LABEL)\n"
         "  --excel                  tables for spreadsheets in comma-decimal locales\n"
         "                           (byte order mark, ';' between fields, decimal comma)\n"
         "  --progress               say how far the report is on standard error even\n"
         "                           when it is not a terminal (plain lines); on a\n"
         "                           terminal the line is shown by default\n"
         "  --no-progress            never\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 done, 1 bad input or a write failure (nothing written), 2 bad usage.\n";
}

}  // namespace report
