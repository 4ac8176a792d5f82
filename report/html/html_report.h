// report.html: the whole run on one self-contained page (no network, no
// outside files) with inline SVG pictures. Readable with scripts off and
// printable on A4; a small inline script only adds sorting and the hover
// texts of a large pair map.
#ifndef REPORT_HTML_REPORT_H_
#define REPORT_HTML_REPORT_H_

#include <functional>
#include <string>
#include <string_view>

#include "report/options.h"
#include "report/output_stage.h"
#include "report/results/results_model.h"

namespace report {

inline constexpr const char* kHtmlReportName = "report.html";

// The generated syntax of one retained pair, shown in its section.
using PairSyntax = std::function<std::string(const ReportModel&, const PairRecord&)>;
struct SyntaxSources {
  PairSyntax spss;
  PairSyntax r;
  PairSyntax stata;
};

// `data_file`: the original survey file, which names the page; empty: the
// data directory and the variable list do.
std::string HtmlReport(const ReportModel& model, const SyntaxSources& syntax,
                       std::string_view data_file = {});

// The output writer: report.html into the stage.
void WriteHtmlReport(const ReportModel& model, const ReportOptions& options, OutputStage& out);

}  // namespace report

#endif  // REPORT_HTML_REPORT_H_
