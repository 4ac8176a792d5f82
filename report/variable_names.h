// Names and labels of the run's variables as the user's data knows them:
// from the codebook when there is one, else from a label text, else the
// run's own names and remarks.
#ifndef REPORT_VARIABLE_NAMES_H_
#define REPORT_VARIABLE_NAMES_H_

#include <string>

#include "report/results/results_model.h"

namespace report {

// The variable's name in the original file (codebook), or its run name.
std::string OriginalName(const ReportModel& model, const std::string& name);

// Its variable label: codebook, then label text, then the list's remark.
std::string VariableLabel(const ReportModel& model, const std::string& name);

}  // namespace report

#endif  // REPORT_VARIABLE_NAMES_H_
