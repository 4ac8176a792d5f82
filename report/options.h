// The merovant-report command line.
#ifndef REPORT_OPTIONS_H_
#define REPORT_OPTIONS_H_

#include <string>
#include <vector>

#include "text/option_reader.h"
#include "text/progress.h"

namespace report {

struct ReportOptions {
  std::string resultsPath;
  std::string outDir;
  std::string codebookPath;  // empty: no codebook
  std::string labelsPath;    // empty: no label text
  std::string stabilityPath;  // stability.csv of merovant-stability; empty: none
  // The original survey file: scaled.<ext> is written from it (needs the
  // codebook of its import). Empty: none.
  std::string dataPath;
  // Tables for spreadsheets in comma-decimal locales: a byte order mark,
  // ";" between fields and "," in decimal numbers.
  bool excel = false;
  // --progress, --no-progress: the line saying how far the report is.
  text::ProgressChoice progress = text::ProgressChoice::kAuto;
};

using text::CommandAction;
using CommandLine = text::ParsedCommand<ReportOptions>;

// Options may stand before, between or after the two operands; "--" ends
// the options; "--opt VALUE" and "--opt=VALUE" are the same. --help and
// --version act when they are read.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The program's name, synopsis and what its help shows.
text::ProgramTexts Texts();
// The --help text.
std::string UsageText();

}  // namespace report

#endif  // REPORT_OPTIONS_H_
