// The files merovant-report writes. Each writer gets the whole model and
// the stage, and writes its file(s) through the stage only; a writer that
// throws ReportError ends the report with nothing written. A new output is
// one more entry in OutputWriters().
#ifndef REPORT_OUTPUT_WRITERS_H_
#define REPORT_OUTPUT_WRITERS_H_

#include <functional>
#include <string>
#include <vector>

#include "report/options.h"
#include "report/output_stage.h"
#include "report/results/results_model.h"

namespace report {

using WriteOutput =
    std::function<void(const ReportModel& model, const ReportOptions& options, OutputStage& out)>;

struct OutputWriter {
  std::string name;  // what it writes, for progress notes
  WriteOutput write;
};

// In the order they run, once the results file is read (pairs.csv is
// written while it is read).
const std::vector<OutputWriter>& OutputWriters();

}  // namespace report

#endif  // REPORT_OUTPUT_WRITERS_H_
