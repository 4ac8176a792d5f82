// The generated syntax of each retained pair for its section of the page:
// the lines of recode.sps and recode.R that belong to the pair, cut from
// the generated files at their "Pair N:" titles, so the page shows exactly
// what the files hold.
#ifndef REPORT_HTML_SYNTAX_H_
#define REPORT_HTML_SYNTAX_H_

#include "report/html/html_report.h"
#include "report/results/results_model.h"

namespace report {

SyntaxSources SyntaxOfTheFiles(const ReportModel& model);

}  // namespace report

#endif  // REPORT_HTML_SYNTAX_H_
