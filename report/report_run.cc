#include "report/report_run.h"

#include <exception>
#include <optional>
#include <string>

#include "report/codebook.h"
#include "report/output_stage.h"
#include "report/report_error.h"
#include "report/results_reader.h"
#include "report/scaled_data.h"

namespace report {

ReportModel LoadModel(const ReportOptions& options, std::vector<std::string>* notes,
                      text::Platform& platform) {
  ReportModel model;
  model.results = ReadResults(options.resultsPath, notes, platform);
  if (!model.results.run.variablesRead) {
    throw ReportError(options.resultsPath, 1,
                      "the run ended before its variable list was read; there is nothing to report");
  }
  if (!options.codebookPath.empty()) {
    model.codebook = ReadCodebook(options.codebookPath, platform);
    CheckCodebookFits(*model.codebook, model.results);
  }
  if (!options.labelsPath.empty()) model.labels = ReadLabelTexts(options.labelsPath, platform);
  return model;
}

void WriteOutputs(const ReportModel& model, const ReportOptions& options,
                  const std::vector<OutputWriter>& writers, OutputStage& out) {
  for (const OutputWriter& writer : writers) writer.write(model, options, out);
}

int RunReport(const ReportOptions& options, std::ostream& err, text::Platform& platform) {
  try {
    CheckOutputDir(options.outDir, platform);
    std::vector<std::string> notes;
    ReportModel model = LoadModel(options, &notes, platform);
    for (const std::string& note : notes) err << "merovant-report: note: " << note << "\n";
    const std::optional<std::string> skipped =
        options.dataPath.empty() ? std::nullopt : ScaledCopySkipped(options.dataPath);
    StagingDir stage(options.outDir, platform);
    WriteOutputs(model, options, OutputWriters(), stage);
    if (!skipped) WriteScaledData(model, options, stage, platform);
    stage.Commit();
    if (skipped) {
      err << "merovant-report: " << options.dataPath << ": no scaled copy written: " << *skipped
          << "; the other files are written\n";
      return kExitWithoutScaledCopy;
    }
    return 0;
  } catch (const ReportError& error) {
    err << "merovant-report: " << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    err << "merovant-report: out of memory; nothing was written\n";
    return 1;
  }
}

}  // namespace report
