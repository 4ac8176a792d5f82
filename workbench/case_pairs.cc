#include "workbench/case_pairs.h"

#include <string>

#include "text/console.h"
#include "text/number_text.h"
#include "text/platform.h"
#include "workbench/rounding.h"

namespace workbench {

void WarnNegativeCode(RunState& run, int index, std::int32_t code, std::int64_t caseNumber) {
  if (!run.cases.TakeNegativeWarning(index)) return;
  const std::string& name = run.variables[static_cast<std::size_t>(index)].name;
  std::string message = "merovant: variable " + name + ": negative code" +
                        text::NumberText(code) + " in case" +
                        text::NumberText(static_cast<std::int32_t>(caseNumber)) +
                        " left out\n";
  run.console->platform().ErrorWrite(message);
}

CasePair OpenCasePair(RunState& run, int referenceIndex, int scaledIndex) {
  std::int32_t maxLines = RoundToInt(run.sampleSize);
  const auto& variables = run.variables;
  CasePair pair;
  pair.reference = &run.cases.Column(*run.files, variables[static_cast<std::size_t>(referenceIndex)],
                                     referenceIndex, maxLines);
  pair.scaled = &run.cases.Column(*run.files, variables[static_cast<std::size_t>(scaledIndex)],
                                  scaledIndex, maxLines);
  return pair;
}

}  // namespace workbench
