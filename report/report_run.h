// One merovant-report run: read the inputs, check that they fit together,
// run every output writer into a staging directory, put it in place.
#ifndef REPORT_REPORT_RUN_H_
#define REPORT_REPORT_RUN_H_

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "report/options.h"
#include "report/output_writers.h"
#include "report/results/results_model.h"
#include "text/platform.h"
#include "text/progress.h"

namespace report {

// Reads the optional codebook and label text, then the results file
// record by record, checking that the codebook knows every variable of the
// run and every code its passes met, then the optional stability file;
// `pair` (if set) is given every pair record as it is read. With
// `progress`, how far the results file is read is shown on it. Throws
// ReportError.
ReportModel LoadModel(const ReportOptions& options, std::vector<std::string>* notes,
                      text::Platform& platform = text::RealPlatform(),
                      text::ProgressLine* progress = nullptr,
                      const std::function<void(const ReportModel&, const PairRecord&)>& pair = {});

// The file names of the report, pairs.csv first, then OutputWriters().
std::vector<std::string> ReportFileNames();

// Runs `writers` over `model` into `out`; with `progress`, each writer's
// file is named on it as it begins.
void WriteOutputs(const ReportModel& model, const ReportOptions& options,
                  const std::vector<OutputWriter>& writers, OutputStage& out,
                  text::ProgressLine* progress = nullptr);

// The exit code of a report written whole but for the scaled copy, which
// --data asked for in a format it cannot be written in.
inline constexpr int kExitWithoutScaledCopy = 3;

// The whole run, every file read and written through `platform`; messages
// go to `err`, the progress line (how far the results file is read, then
// which file is written) to the platform's stderr. Returns the exit code:
// 0, or 1 for bad input or a failed write (OUTDIR then stays as it was), or
// kExitWithoutScaledCopy.
int RunReport(const ReportOptions& options, std::ostream& err,
              text::Platform& platform = text::RealPlatform());

}  // namespace report

#endif  // REPORT_REPORT_RUN_H_
