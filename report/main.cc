/*
 * Parses the arguments after the program name and hands the result to text::EnterProgram, with a
 * callback that runs the report and sends its messages to std::cerr.
 */
#include <iostream>
#include <string>
#include <vector>

#include "report/options.h"
#include "report/report_run.h"
#include "text/command_entry.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return text::EnterProgram("merovant-report", report::ParseCommandLine(args),
                            report::UsageText(), [](const report::ReportOptions& options) {
                              return report::RunReport(options, std::cerr);
                            });
}
