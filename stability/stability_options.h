// The merovant-stability command line.
#ifndef STABILITY_STABILITY_OPTIONS_H_
#define STABILITY_STABILITY_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/option_reader.h"
#include "text/progress.h"

namespace stability {

// What the replicates vary: the cases drawn (--resample), the order of the
// pairs (--permute-order), or both at once.
enum class ReplicateKind { kResample, kOrder, kBoth };

const char* KindWord(ReplicateKind kind);
std::optional<ReplicateKind> KindFromWord(const std::string& word);

// The most replicates one study takes.
inline constexpr int kMaxReplicates = 9999;
// The most replicates run at once.
inline constexpr int kMaxJobs = 1024;

// What the program does: run a study, only write its plan, or only
// collect its finished runs.
enum class StudyMode { kRun, kPlan, kCollect };

struct StabilityOptions {
  StudyMode mode = StudyMode::kRun;  // --plan, --collect
  std::string dataDir;  // first operand
  std::string outDir;   // second operand; the only operand of --collect
  int replicates = 0;   // --replicates B
  std::uint64_t seed = 1;
  ReplicateKind kind = ReplicateKind::kResample;
  int jobs = 0;  // 0: one per processor the program may use
  // The four answers, handed to every run as merovant's options.
  std::string list;
  std::string variables;
  std::string sampleSize;
  std::string first = "1";
  std::string codebookPath;  // empty: none
  std::string merovantPath;  // empty: the merovant beside this program
  // --progress, --no-progress: the line of runs done on stderr.
  text::ProgressChoice progress = text::ProgressChoice::kAuto;
};

using StabilityCommand = text::ParsedCommand<StabilityOptions>;

StabilityCommand ParseStabilityCommand(const std::vector<std::string>& args);

text::ProgramTexts StabilityTexts();
std::string StabilityHelp();

}  // namespace stability

#endif  // STABILITY_STABILITY_OPTIONS_H_
