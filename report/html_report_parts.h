// The pieces report.html is made of, shared by the page and its sections.
#ifndef REPORT_HTML_REPORT_PARTS_H_
#define REPORT_HTML_REPORT_PARTS_H_

#include <string>
#include <vector>

#include "report/html_report.h"
#include "report/markup.h"
#include "report/palette.h"
#include "report/results_model.h"
#include "report/variable_names.h"

namespace report {

PairStage StageOf(const PairRecord& pair);
// "stopped in pass 3: the chi-square sum is below ...": no names, so that
// many pairs share it.
std::string DecisionSummary(const PairRecord& pair);
std::string PairAnchor(const PairRecord& pair);  // "pair-3-12"
std::string PairTitle(const PairRecord& pair);   // "B × A (2-1.LST)"
// The same of a pair kept as its outcome only.
PairStage StageOf(const PairOutcome& pair);
std::string DecisionSummary(const Results& results, const PairOutcome& pair);
std::string PairAnchor(const PairOutcome& pair);
std::string PairTitle(const Results& results, const PairOutcome& pair);

// "3", or "3 = stimme zu" when the codebook has a value label.
std::string CodeWithLabel(const ReportModel& model, const std::string& name, int code);

// Retained pairs in the order of the sorted result lines; pairs whose line
// is missing (a run without its end) follow in the order examined.
std::vector<const PairRecord*> RetainedInResultOrder(const Results& results);

// Reals of the run for people: "12.75" (two decimals, exact rounding).
std::string RealText(float value);

void WritePairSection(const ReportModel& model, const PairRecord& pair, const SyntaxSources& syntax,
                      Markup* markup);
void WriteGlossary(Markup* markup);

}  // namespace report

#endif  // REPORT_HTML_REPORT_PARTS_H_
