#include "workbench/case_pairs.h"

#include <string>

#include "text/console.h"
#include "text/number_text.h"
#include "text/platform.h"
#include "workbench/pair_output.h"
#include "workbench/rounding.h"

namespace workbench {

bool NegativesSettled(const RunState& run, int index, const CaseColumn& column) {
  // A pair is run ahead only once both its variables are settled.
  return run.recorder != nullptr || run.cases.NegativesSettled(index, column);
}

void WarnNegativeCode(RunState& run, int index, std::int32_t code, std::int64_t caseNumber) {
  // Settled: in order the warning would not be given again.
  if (run.recorder != nullptr) return;
  if (!run.cases.TakeNegativeWarning(index)) return;
  const std::string& name = run.variables[static_cast<std::size_t>(index)].name;
  // The code is negative: its number text has no blank of its own.
  std::string message = "merovant: variable " + name + ": negative code " +
                        text::NumberText(code) + " in case" +
                        text::NumberText(static_cast<std::int32_t>(caseNumber)) +
                        " left out\n";
  run.console->platform().ErrorWrite(message);
}

CasePair OpenCasePair(RunState& run, int referenceIndex, int scaledIndex) {
  CasePair pair;
  if (run.recorder != nullptr) {
    pair.reference = &run.recorder->Column(referenceIndex);
    pair.scaled = &run.recorder->Column(scaledIndex);
    return pair;
  }
  std::int32_t maxLines = RoundToInt(run.sampleSize);
  const auto& variables = run.variables;
  // The reference file is opened first, so its error is the one raised if neither file can be
  // opened. The pointer stays good when the second call enlarges the store.
  pair.reference = &run.cases.Column(*run.files, variables[static_cast<std::size_t>(referenceIndex)],
                                     referenceIndex, maxLines);
  pair.scaled = &run.cases.Column(*run.files, variables[static_cast<std::size_t>(scaledIndex)],
                                  scaledIndex, maxLines);
  return pair;
}

}  // namespace workbench
