// The runs of a stability study: the base run and B replicates, each a
// merovant run into a directory of its own, written as one shell command
// per run so that the same lines serve the direct run, GNU parallel and a
// Slurm job array.
#ifndef STABILITY_REPLICATE_PLAN_H_
#define STABILITY_REPLICATE_PLAN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stability/stability_options.h"

namespace stability {

// The file names a study leaves in its OUTDIR and in each run's directory.
inline constexpr const char* kManifestName = "stability-plan.json";
inline constexpr const char* kCommandsName = "commands.txt";
inline constexpr const char* kSbatchName = "stability.sbatch";
inline constexpr const char* kTableName = "stability.csv";
inline constexpr const char* kRunResultsName = "results.jsonl";
inline constexpr const char* kRunErrorsName = "errors.txt";  // the run's standard error

struct ReplicateSeeds {
  std::optional<std::uint64_t> resample;
  std::optional<std::uint64_t> permuteOrder;
};

// The seeds of replicate r (1..B): outputs 2r - 1 and 2r of splitmix64
// seeded with the study's seed, the first for the cases, the second for
// the order; a kind uses only its own.
ReplicateSeeds SeedsOf(std::uint64_t studySeed, ReplicateKind kind, int replicate);

struct PlannedRun {
  std::string name;  // "base", or the replicate's number "0001"
  std::string dir;   // where it writes, absolute
  ReplicateSeeds seeds;
  std::string command;  // one shell line
};

// What --collect needs to know of a study; written beside the runs.
struct StudyFacts {
  int replicates = 0;
  std::uint64_t seed = 1;
  ReplicateKind kind = ReplicateKind::kResample;
  std::string codebookPath;  // absolute, or empty
};

// The run directories and seeds of a study under `outDir` (commands left
// empty): the base run first.
std::vector<PlannedRun> StudyRuns(const StudyFacts& facts, const std::string& outDir);

// The same with their commands. Paths are made absolute against `cwd`, so
// that the lines run from any directory; `merovant` is the program's path.
std::vector<PlannedRun> PlanStudy(const StabilityOptions& options, const std::string& cwd,
                                  const std::string& merovant);

StudyFacts FactsOf(const StabilityOptions& options, const std::string& cwd);

// `path` made absolute against `cwd`.
std::string AbsolutePath(const std::string& path, const std::string& cwd);

// A word for a POSIX shell: as it is when it needs no quoting, else in
// single quotes.
std::string ShellWord(const std::string& word);

// stability-plan.json; ParseManifest throws std::runtime_error naming
// `path` for a file that is not one.
std::string ManifestText(const StudyFacts& facts);
StudyFacts ParseManifest(const std::string& bytes, const std::string& path);

// commands.txt: one line per run, the base run first.
std::string CommandsText(const std::vector<PlannedRun>& runs);
// stability.sbatch: a job array with one task per line of commands.txt
// (task 0 the base run), each running its line.
std::string SbatchText(const std::vector<PlannedRun>& runs, const std::string& outDir,
                       int jobs);

}  // namespace stability

#endif  // STABILITY_REPLICATE_PLAN_H_
