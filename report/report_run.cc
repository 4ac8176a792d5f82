/*
 * Turns the input files named in the options into a finished output directory. RunReport opens a
 * staging directory, then LoadModel reads the inputs into one ReportModel while a callback streams
 * each pair record into pairs.csv. WriteOutputs runs the remaining writers over the whole model,
 * and Commit puts the staged files in place. A ReportError thrown on that path ends in RunReport's
 * handler as exit code 1.
 */
#include "report/report_run.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "report/results/codebook.h"
#include "report/output_stage.h"
#include "report/tables/pairs_table.h"
#include "report/report_error.h"
#include "report/results/results_reader.h"
#include "report/scaled/scaled_data.h"
#include "report/results/stability_file.h"

namespace report {

// The codebook and labels are read first because the handlers below check records against the
// codebook while the results file is still being read.
ReportModel LoadModel(const ReportOptions& options, std::vector<std::string>* notes,
                      text::Platform& platform, text::ProgressLine* progress,
                      const std::function<void(const ReportModel&, const PairRecord&)>& pair) {
  ReportModel model;
  if (!options.codebookPath.empty()) model.codebook = ReadCodebook(options.codebookPath, platform);
  if (!options.labelsPath.empty()) model.labels = ReadLabelTexts(options.labelsPath, platform);
  ResultsHandlers handlers;
  handlers.run = [&](const Results& results) {
    if (!results.run.variablesRead) {
      throw ReportError(options.resultsPath, 1,
                        "the run ended before its variable list was read; there is nothing to "
                        "report");
    }
    if (model.codebook) CheckCodebookFitsRun(*model.codebook, results);
    // The writers of a pair as it is read see the run.
    if (pair) model.results.run = results.run;
  };
  // The check runs before the pair is handed on, so a pair the codebook does not fit is not
  // written by the callback.
  handlers.pair = [&](const Results& results, const PairRecord& record) {
    if (model.codebook) CheckCodebookFitsPair(*model.codebook, results, record);
    if (pair) pair(model, record);
  };
  // This assignment replaces the run copied by the handler above; that copy serves only the pair
  // callback during reading.
  model.results = ReadResults(options.resultsPath, notes, handlers, platform, progress);
  if (!model.results.run.variablesRead) {
    throw ReportError(options.resultsPath, 1,
                      "the run ended before its variable list was read; there is nothing to report");
  }
  if (!options.stabilityPath.empty()) {
    model.stability = ReadStabilityFile(options.stabilityPath, platform);
    CheckStabilityFits(*model.stability, model.results);
  }
  return model;
}

std::vector<std::string> ReportFileNames() {
  std::vector<std::string> names = {"pairs.csv"};
  for (const OutputWriter& writer : OutputWriters()) names.push_back(writer.name);
  return names;
}

void WriteOutputs(const ReportModel& model, const ReportOptions& options,
                  const std::vector<OutputWriter>& writers, OutputStage& out,
                  text::ProgressLine* progress) {
  for (std::size_t k = 0; k < writers.size(); ++k) {
    // Counts from one: with four writers the first shows as 1 of 4 files (25%).
    if (progress != nullptr) {
      progress->ShowStep("writing " + writers[k].name + ", " +
                         text::ShareText(static_cast<std::int64_t>(k + 1),
                                         static_cast<std::int64_t>(writers.size()), "files"));
    }
    writers[k].write(model, options, out);
  }
}

int RunReport(const ReportOptions& options, std::ostream& err, text::Platform& platform) {
  // Only a report that takes a while shows it (the line's first showing
  // waits a quarter second).
  text::ProgressLine progress(
      &platform, text::ChooseProgressMode(platform, options.progress, true), "merovant-report: ");
  try {
    CheckOutputDir(options.outDir, platform);
    std::vector<std::string> notes;
    // Declared inside the try block, so a throw destroys the stage, and with it the uncommitted
    // files, before a handler prints its message.
    StagingDir stage(options.outDir, platform);
    // pairs.csv is written as the results file is read, the other files
    // once it has been read whole.
    std::unique_ptr<OutputStream> pairsFile = stage.OpenStream("pairs.csv");
    // Built at the first pair, because the table needs the run, which the model holds only once
    // its record has been read.
    std::optional<PairsTable> pairs;
    ReportModel model = LoadModel(options, &notes, platform, &progress,
                                  [&](const ReportModel& sofar, const PairRecord& pair) {
                                    if (!pairs) pairs.emplace(sofar, options.excel);
                                    pairs->Add(sofar, pair);
                                    pairsFile->Append(pairs->Take());
                                  });
    // A run without pairs still gets its table here, so pairs.csv is made from the model either
    // way.
    if (!pairs) pairs.emplace(model, options.excel);
    pairsFile->Append(pairs->Take());
    pairsFile->Close();
    progress.Clear();
    for (const std::string& note : notes) err << "merovant-report: note: " << note << "\n";
    // Decided before writing but reported only after Commit, when the other files are really in
    // place.
    const std::optional<std::string> skipped =
        options.dataPath.empty() ? std::nullopt : ScaledCopySkipped(options.dataPath);
    WriteOutputs(model, options, OutputWriters(), stage, &progress);
    // Without a data path nothing counts as skipped, so WriteScaledData is called then too; only
    // the progress step asks for the path.
    if (!skipped) {
      if (!options.dataPath.empty()) progress.ShowStep("writing the scaled copy of the data");
      WriteScaledData(model, options, stage, platform);
    }
    stage.Commit();
    progress.Finish("done, " + text::ElapsedText(progress.Elapsed()) + " elapsed");
    if (skipped) {
      err << "merovant-report: " << options.dataPath << ": no scaled copy written: " << *skipped
          << "; the other files are written\n";
      return kExitWithoutScaledCopy;
    }
    return 0;
  } catch (const ReportError& error) {
    progress.Clear();
    err << "merovant-report: " << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    progress.Clear();
    err << "merovant-report: out of memory; nothing was written\n";
    return 1;
  }
}

}  // namespace report
