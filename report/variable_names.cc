/*
 * Looks up a run variable's original name and its label by reading the model alone.
 */
#include "report/variable_names.h"

namespace report {

std::string OriginalName(const ReportModel& model, const std::string& name) {
  if (model.codebook) {
    if (const CodebookVariable* variable = model.codebook->Find(name)) {
      // An empty original name counts as none, and the run name is used.
      if (!variable->originalName.empty()) return variable->originalName;
    }
  }
  return name;
}

std::string VariableLabel(const ReportModel& model, const std::string& name) {
  if (model.codebook) {
    // An entry in the codebook settles the label even when that is empty.
    if (const CodebookVariable* variable = model.codebook->Find(name)) return variable->label;
  }
  if (model.labels) {
    auto it = model.labels->byName.find(name);
    if (it != model.labels->byName.end()) return it->second;
  }
  for (const VariableRecord& variable : model.results.run.variables) {
    if (variable.name == name) return variable.remark;
  }
  return std::string();
}

}  // namespace report
