/*
 * Keeps the outputs in one ordered table, each name paired with the function that writes it.
 */
#include "report/output_writers.h"

#include "report/html/html_report.h"
#include "report/tables/scales_table.h"
#include "report/syntax/syntax_files.h"

namespace report {

const std::vector<OutputWriter>& OutputWriters() {
  // Built on the first call; the reference stays valid afterwards.
  static const std::vector<OutputWriter> writers = {
      {"scales.csv", WriteScalesTable},
      {"recode.sps", WriteSpssSyntax},  {"recode.R", WriteRSyntax},
      {"recode.do", WriteStataSyntax},  {"report.html", WriteHtmlReport},
  };
  return writers;
}

}  // namespace report
