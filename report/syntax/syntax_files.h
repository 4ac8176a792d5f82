// recode.sps (SPSS, run by PSPP as well), recode.R (base R) and recode.do
// (Stata): the scales of every retained pair as new variables.
#ifndef REPORT_SYNTAX_FILES_H_
#define REPORT_SYNTAX_FILES_H_

#include <map>
#include <string>

#include "report/options.h"
#include "report/output_stage.h"
#include "report/results/results_model.h"

namespace report {

// The label lengths each language keeps to (bytes; Stata's variable
// labels: characters), for the syntax and the data files alike.
inline constexpr std::size_t kSpssVariableLabelLimit = 255;
inline constexpr std::size_t kSpssValueLabelLimit = 120;
inline constexpr std::size_t kStataVariableLabelLimit = 80;

std::string SpssSyntaxText(const ReportModel& model);
std::string RSyntaxText(const ReportModel& model);
std::string StataSyntaxText(const ReportModel& model);

// The lines of each retained pair exactly as they stand in recode.sps and
// recode.R and recode.do, by the pair's number (1, 2, ... over the retained
// pairs).
std::map<int, std::string> SpssPairBlocks(const ReportModel& model);
std::map<int, std::string> RPairBlocks(const ReportModel& model);
std::map<int, std::string> StataPairBlocks(const ReportModel& model);

void WriteSpssSyntax(const ReportModel& model, const ReportOptions& options, OutputStage& out);
void WriteRSyntax(const ReportModel& model, const ReportOptions& options, OutputStage& out);
void WriteStataSyntax(const ReportModel& model, const ReportOptions& options, OutputStage& out);

}  // namespace report

#endif  // REPORT_SYNTAX_FILES_H_
