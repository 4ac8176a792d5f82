/*
 * Turns the argument list into a CommandLine and holds the help texts. Rules built here tell the
 * option reader which words take a value and where to store it; the reader hands the remaining
 * words back as operands. Checks that span several options come after the reading, since options
 * may stand in any order.
 */
#include "report/options.h"

namespace report {

namespace {

// The rule keeps both pointers, so the target must live as long as the rule, and the name must be
// a lasting string such as a literal.
text::OptionRule FileOption(const char* name, std::string* target) {
  text::OptionRule rule{name, true, [name, target](const std::string& value) {
                          // The returned text is the complaint and an empty one means accepted: an
                          // empty value for --labels gives "--labels needs a file" and leaves the
                          // target as it was.
                          if (value.empty()) return std::string(name) + " needs a file";
                          *target = value;
                          return std::string();
                        }};
  rule.needs = "a file";
  return rule;
}

// Used by both Texts() and UsageText(). A new option needs a place here, a rule in
// ParseCommandLine and a paragraph in UsageText().
const char kSynopsis[] =
    "Usage: merovant-report RESULTS OUTDIR [--codebook CODEBOOK.csv [--data ORIGINAL]]\n"
    "                       [--labels LABELS.TXT] [--stability stability.csv] [--excel]\n"
    "                       [--progress|--no-progress]\n";

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine command;
  // The rules below write through this reference straight into the command that is returned.
  ReportOptions& o = command.options;
  std::vector<std::string> operands;
  std::vector<text::OptionRule> rules = {
      FileOption("--codebook", &o.codebookPath),
      FileOption("--labels", &o.labelsPath),
      FileOption("--data", &o.dataPath),
      FileOption("--stability", &o.stabilityPath),
      {"--excel", false,
       [&o](const std::string&) {
         o.excel = true;
         return std::string();
       }},
  };
  for (text::OptionRule& rule : text::ProgressOptions(&o.progress)) rules.push_back(rule);
  // Operands are only collected here and never refused, so their number is judged once all are
  // known.
  command.Take(text::ReadOptions(args, rules, [&operands](const std::string& word) {
    operands.push_back(word);
    return std::string();
  }));
  // Any action but a run leaves before the checks below, so --help without operands is not told
  // that RESULTS is missing.
  if (command.action != CommandAction::kRun) return command;
  // Comes before the operand count, so a command with both mistakes hears of the codebook first.
  if (!o.dataPath.empty() && o.codebookPath.empty()) {
    return command.Refuse("--data needs --codebook, the codebook of that file's import");
  }
  if (operands.size() != 2) {
    // None or one operand gives the first message; with A B C the second names C, which exists
    // because the count is then at least three.
    return command.Refuse(operands.size() < 2 ? "needs RESULTS and OUTDIR"
                                              : "too many arguments: " + operands[2]);
  }
  o.resultsPath = operands[0];
  o.outDir = operands[1];
  return command;
}

text::ProgramTexts Texts() {
  return {"merovant-report", kSynopsis, "the options and the files it writes"};
}

std::string UsageText() {
  return std::string(kSynopsis) +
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
         "  --stability FILE         the stability.csv of merovant-stability over this\n"
         "                           run: report.html gets a Stability section\n"
         "  --excel                  tables for spreadsheets in comma-decimal locales\n"
         "                           (byte order mark, ';' between fields, decimal comma)\n"
         "  --progress               say how far the report is on standard error even\n"
         "                           when it is not a terminal (plain lines); on a\n"
         "                           terminal the line is shown by default\n"
         "  --no-progress            never\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 done, 1 bad input or a write failure (nothing written), 2 bad usage,\n"
         "3 done but for the scaled copy of a .por or .xpt file.\n";
}

}  // namespace report
