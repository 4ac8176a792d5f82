/*
 * Carries out a study in its three modes: plan and run it, only write the plan, or only collect
 * finished runs. WritePlan checks the inputs and writes the manifest, the command list and the
 * batch script; RunStudy then executes the commands and passes the same runs to Collect.
 * CollectOnly instead rebuilds the runs from the manifest, so the directory must hold one from an
 * earlier plan. Collect reads the results, names what it leaves out and writes the table. Each
 * mode returns 0 on success and 1 after a message on stderr.
 */
#include "stability/study.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "report/results/codebook.h"
#include "report/results/results_reader.h"
#include "stability/replicate_plan.h"
#include "stability/replicate_runner.h"
#include "stability/stability_table.h"
#include "stability/study_collect.h"
#include "text/platform.h"
#include "text/progress.h"

namespace stability {

namespace {

constexpr const char* kProgram = "merovant-stability: ";

void Say(text::Platform& platform, const std::string& message) {
  platform.ErrorWrite(kProgram + message + "\n");
}

// The whole file in place of any earlier one, or nothing: written beside
// it and renamed. The reason it failed, or none.
std::optional<std::string> WriteWhole(text::Platform& platform, const std::string& path,
                                      const std::string& bytes) {
  text::Replacement replacement;
  text::IoStatus s = platform.OpenReplacement(path, &replacement);
  if (!s.ok) return "cannot write " + path + ": " + std::strerror(s.error);
  s = platform.WriteAll(replacement.fd, bytes);
  // Closed even after a failed write, so the descriptor is not leaked. A failed close counts as a
  // failure too, since some write errors surface only then, but it does not replace an earlier
  // one.
  text::IoStatus closed = platform.Close(replacement.fd);
  if (s.ok && !closed.ok) s = closed;
  // The rename comes last, so the target gets its new content only once all bytes are written. An
  // empty temp_path means there is nothing to rename.
  if (s.ok && !replacement.temp_path.empty()) s = platform.Rename(replacement.temp_path, path);
  if (!s.ok) {
    // A failed attempt leaves no temporary file behind.
    if (!replacement.temp_path.empty()) platform.Remove(replacement.temp_path);
    return "cannot write " + path + ": " + std::strerror(s.error);
  }
  return std::nullopt;
}

// A directory that already ends in a slash, such as the root, gets no second one.
std::string Join(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The merovant to run: as given, else the one in this program's directory.
std::string MerovantPath(const StabilityOptions& options, const std::string& cwd,
                         const std::string& selfPath) {
  if (!options.merovantPath.empty()) return AbsolutePath(options.merovantPath, cwd);
  const std::string self = AbsolutePath(selfPath, cwd);
  const std::size_t slash = self.rfind('/');
  // For /opt/bin/merovant-stability this gives /opt/bin/merovant.
  return (slash == std::string::npos ? cwd : self.substr(0, slash)) + "/merovant";
}

// Writes the plan's three files into OUTDIR; the runs, or none after a
// message.
std::optional<std::vector<PlannedRun>> WritePlan(text::Platform& platform,
                                                 const StabilityOptions& options,
                                                 const std::string& cwd,
                                                 const std::string& selfPath) {
  const std::string merovant = MerovantPath(options, cwd, selfPath);
  // Checked before anything is written, so a wrong path leaves no output directory behind. A
  // directory of that name would pass the first test alone.
  if (!platform.Exists(merovant) || platform.IsDirectory(merovant)) {
    Say(platform, "no merovant program at " + merovant + " (give its path with --merovant)");
    return std::nullopt;
  }
  if (!platform.IsDirectory(AbsolutePath(options.dataDir, cwd))) {
    Say(platform, "the data directory " + options.dataDir + " is not a directory");
    return std::nullopt;
  }
  const std::string outDir = AbsolutePath(options.outDir, cwd);
  std::error_code error;
  // The error code form reports a failure without throwing. A directory that already exists is no
  // error, so a study can be planned again in the same place.
  std::filesystem::create_directories(outDir, error);
  if (error || !platform.IsDirectory(outDir)) {
    Say(platform, "cannot make the directory " + outDir +
                      (error ? ": " + error.message() : std::string()));
    return std::nullopt;
  }
  std::vector<PlannedRun> runs = PlanStudy(options, cwd, merovant);
  // Each file is replaced whole, but the three are not one unit: if a later one fails, the earlier
  // ones stay written.
  for (const auto& [name, bytes] :
       {std::pair{kManifestName, ManifestText(FactsOf(options, cwd))},
        std::pair{kCommandsName, CommandsText(runs)},
        std::pair{kSbatchName, SbatchText(runs, outDir, options.jobs)}}) {
    if (std::optional<std::string> why = WriteWhole(platform, Join(outDir, name), bytes)) {
      Say(platform, *why);
      return std::nullopt;
    }
  }
  return runs;
}

// jobs is the number of threads that read results files. The first element of runs must be the
// base run.
int Collect(text::Platform& platform, const std::vector<PlannedRun>& runs,
            const std::string& outDir, const std::string& codebookPath, int jobs) {
  std::optional<report::Codebook> codebook;
  // Read before the results, so that a bad codebook ends the work before the long part begins.
  if (!codebookPath.empty()) {
    try {
      codebook = report::ReadCodebook(codebookPath, platform);
    } catch (const std::exception& failure) {
      Say(platform, failure.what());
      return 1;
    }
  }
  CollectedStudy study = CollectStudy(runs, [&platform](const std::string& path,
                                                       const report::ResultsHandlers& handlers) {
    // A fresh list for each call, as several threads may be reading at once; the notes are dropped
    // afterwards.
    std::vector<std::string> notes;
    return report::ReadResults(path, &notes, handlers, platform);
  }, jobs);
  // Where a run's own messages are, when it left any.
  auto messages = [&platform](const PlannedRun& run) {
    const std::string errors = Join(run.dir, kRunErrorsName);
    std::string bytes;
    // One byte from the end is enough to tell whether the file holds anything. A file that is
    // missing or empty adds nothing to the message.
    if (!platform.ReadTail(errors, 1, &bytes).ok || bytes.empty()) return std::string();
    return " (its messages: " + errors + ")";
  };
  // Without the base run there is nothing to compare the replicates with, so no table is written.
  if (study.baseProblem) {
    Say(platform, "the base run (" + runs[0].dir + ") cannot be used: " + *study.baseProblem +
                      messages(runs[0]));
    return 1;
  }
  for (const LeftOut& out : study.leftOut) {
    Say(platform, "replicate " + out.run->name + ": " + out.why + messages(*out.run) + "; left out");
  }
  // The base run is among the runs but is not a replicate.
  const int planned = static_cast<int>(runs.size()) - 1;
  // A table with no replicates would have only empty shares, so this is a failure; some replicates
  // missing is not.
  if (study.tally.replicates() == 0) {
    Say(platform, "none of the " + std::to_string(planned) + " replicates can be used");
    return 1;
  }
  const std::string table = Join(outDir, kTableName);
  if (std::optional<std::string> why =
          WriteWhole(platform, table, StabilityCsv(study.tally, codebook ? &*codebook : nullptr))) {
    Say(platform, *why);
    return 1;
  }
  std::string counted = std::to_string(study.tally.replicates()) + " of " +
                        std::to_string(planned) + " replicates";
  Say(platform, "wrote " + table + " from the base run and " + counted +
                    (study.leftOut.empty() ? "" : " (the others left out, named above)"));
  return 0;
}

}  // namespace

// Plans, runs and collects in one go. The commands' own success is not judged here: Collect
// decides from each results file whether a run counts.
int RunStudy(text::Platform& platform, const StabilityOptions& options, const std::string& cwd,
             const std::string& selfPath) {
  std::optional<std::vector<PlannedRun>> runs = WritePlan(platform, options, cwd, selfPath);
  if (!runs) return 1;
  std::vector<std::string> lines;
  for (const PlannedRun& run : *runs) lines.push_back(run.command);
  // The same number serves twice, for the commands run at once and for the threads that read their
  // results.
  const int jobs = options.jobs > 0 ? options.jobs : platform.AvailableProcessors();
  {
    // The block ends the progress line before Collect writes its messages to the same stream.
    text::ProgressLine progress(&platform,
                                text::ChooseProgressMode(platform, options.progress, true),
                                kProgram);
    const auto total = static_cast<std::int64_t>(lines.size());
    RunLines(lines, jobs, [&progress, total](int ended, int) {
      // Each end at once on a terminal, since the next may be minutes away;
      // as lines when due.
      progress.Elapsed();
      progress.ShowStep(progress.DoneText(ended, total, "runs"));
    });
    progress.Finish(text::ShareText(total, total, "runs"));
  }
  // The codebook path comes from the facts, as it does when collecting later from the manifest.
  const StudyFacts facts = FactsOf(options, cwd);
  return Collect(platform, *runs, AbsolutePath(options.outDir, cwd), facts.codebookPath, jobs);
}

int PlanOnly(text::Platform& platform, const StabilityOptions& options, const std::string& cwd,
             const std::string& selfPath) {
  std::optional<std::vector<PlannedRun>> runs = WritePlan(platform, options, cwd, selfPath);
  if (!runs) return 1;
  const std::string outDir = AbsolutePath(options.outDir, cwd);
  // The number of runs includes the base run, so 200 replicates are reported as 201.
  Say(platform, "wrote " + std::to_string(runs->size()) + " runs to " + Join(outDir, kCommandsName) +
                    " and " + Join(outDir, kSbatchName) + "; run them (parallel < " +
                    Join(outDir, kCommandsName) + ", or sbatch " + Join(outDir, kSbatchName) +
                    "), then merovant-stability --collect " + outDir);
  return 0;
}

// Takes seeds and replicates from the manifest, not from the command line, so the runs expected
// are those that were planned.
int CollectOnly(text::Platform& platform, const StabilityOptions& options,
                const std::string& cwd) {
  const std::string outDir = AbsolutePath(options.outDir, cwd);
  const std::string manifestPath = Join(outDir, kManifestName);
  std::string bytes;
  text::IoStatus s = platform.ReadWholeFile(manifestPath, &bytes);
  if (!s.ok) {
    Say(platform, "cannot read " + manifestPath + ": " + std::strerror(s.error) +
                      " (is " + outDir + " a study's directory?)");
    return 1;
  }
  StudyFacts facts;
  try {
    facts = ParseManifest(bytes, manifestPath);
  } catch (const std::exception& failure) {
    Say(platform, failure.what());
    return 1;
  }
  // A codebook on the command line wins over the planned one, so labels can be changed without
  // running anything again.
  const std::string codebook =
      options.codebookPath.empty() ? facts.codebookPath : AbsolutePath(options.codebookPath, cwd);
  const int jobs = options.jobs > 0 ? options.jobs : platform.AvailableProcessors();
  // The run directories are derived from the outDir given now.
  return Collect(platform, StudyRuns(facts, outDir), outDir, codebook, jobs);
}

}  // namespace stability
