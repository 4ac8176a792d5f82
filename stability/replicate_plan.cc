/*
 * Turns the options of a study into a list of runs, each with a directory, seeds and a shell line,
 * and renders that list as a command file and a Slurm script. PlanStudy makes the paths absolute,
 * lets StudyRuns lay out directories and seeds, then fills in each command. StudyRuns needs only
 * StudyFacts and the output directory, so the same layout can be rebuilt from a manifest read by
 * ParseManifest. Position in the list matters: index 0 is the base run and index r is replicate r.
 */
#include "stability/replicate_plan.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "workbench/draws.h"

namespace stability {

namespace {

constexpr const char* kManifestFormat = "merovant-stability-plan";
constexpr int kManifestVersion = 1;

std::string ReplicateName(int replicate) {
  std::string digits = std::to_string(replicate);
  // Pads to four digits, 7 to 0007 and 120 to 0120, so that names up to 9999 sort in numeric
  // order; a longer number is kept whole.
  return std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

// A drive name (d:, e:) is merovant's own, relative to its directories.
bool IsDriveName(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         (path[0] == 'd' || path[0] == 'D' || path[0] == 'e' || path[0] == 'E');
}

std::string Join(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string RunCommand(const PlannedRun& run, const StabilityOptions& options,
                       const std::string& dataDir, const std::string& list,
                       const std::string& merovant) {
  // A run starts from an empty directory: merovant adds to a summary file
  // it finds, so a run repeated in place would count its pairs twice.
  const std::string dir = ShellWord(run.dir);
  // The && chain stops at the first failing step, so merovant does not start in the wrong
  // directory. The redirections apply after cd and so leave their files in the run's own
  // directory. exec replaces the shell, so the exit code or signal seen by the waiting process is
  // merovant's own. Because of the cd, relative paths from the user's directory would no longer
  // resolve here.
  std::string line = "rm -rf " + dir + " && mkdir -p " + dir + " && cd " + dir + " && exec " +
                     ShellWord(merovant) + " --data-dir " + ShellWord(dataDir) +
                     " --out-dir . --list " + ShellWord(list) + " --variables " +
                     ShellWord(options.variables) + " --sample-size " +
                     ShellWord(options.sampleSize) + " --first " + ShellWord(options.first) +
                     " --results " + kRunResultsName + " --jobs 1";
  // A seed option appears only when the run has that seed, so the base run gets neither.
  if (run.seeds.resample) line += " --resample " + std::to_string(*run.seeds.resample);
  if (run.seeds.permuteOrder) {
    line += " --permute-order " + std::to_string(*run.seeds.permuteOrder);
  }
  // No answer and no key comes from standard input: the pair loop would
  // take piped bytes for a key.
  return line + " < /dev/null > console.txt 2> " + kRunErrorsName;
}

}  // namespace

ReplicateSeeds SeedsOf(std::uint64_t studySeed, ReplicateKind kind, int replicate) {
  std::uint64_t state = studySeed;
  std::uint64_t forCases = 0, forOrder = 0;
  // Walks the generator from the start each time: replicate 2 passes over outputs 1 and 2 and
  // keeps 3 and 4. Both are drawn whatever the kind, so another kind does not shift the seeds, and
  // more replicates leave the earlier ones unchanged.
  for (int r = 1; r <= replicate; ++r) {
    forCases = workbench::SplitMix64(state);
    forOrder = workbench::SplitMix64(state);
  }
  ReplicateSeeds seeds;
  if (kind != ReplicateKind::kOrder) seeds.resample = forCases;
  if (kind != ReplicateKind::kResample) seeds.permuteOrder = forOrder;
  return seeds;
}

std::string AbsolutePath(const std::string& path, const std::string& cwd) {
  if (path.empty() || path[0] == '/') return path;
  // Leading ./ parts are dropped: under /home/u, ./study gives /home/u/study, and . or ./ gives
  // /home/u itself. Parts such as .. are kept as written.
  std::string rest = path;
  while (rest.rfind("./", 0) == 0) rest.erase(0, 2);
  if (rest.empty() || rest == ".") return cwd;
  return Join(cwd, rest);
}

std::string ShellWord(const std::string& word) {
  // An empty word must be quoted too, or it would vanish from the command line and shift the
  // arguments after it.
  bool plain = !word.empty();
  for (char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '.' || c == '/' || c == ':' || c == '=' || c == '+' ||
                      c == '-' || c == ',';
    if (!safe) plain = false;
  }
  if (plain) return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
  // escaped quote and opens them again.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

StudyFacts FactsOf(const StabilityOptions& options, const std::string& cwd) {
  StudyFacts facts;
  facts.replicates = options.replicates;
  facts.seed = options.seed;
  facts.kind = options.kind;
  if (!options.codebookPath.empty()) facts.codebookPath = AbsolutePath(options.codebookPath, cwd);
  return facts;
}

std::vector<PlannedRun> StudyRuns(const StudyFacts& facts, const std::string& outDir) {
  std::vector<PlannedRun> runs;
  runs.push_back({"base", Join(outDir, "base"), {}, ""});
  for (int r = 1; r <= facts.replicates; ++r) {
    const std::string name = ReplicateName(r);
    runs.push_back({name, Join(Join(outDir, "replicates"), name),
                    SeedsOf(facts.seed, facts.kind, r), ""});
  }
  return runs;
}

std::vector<PlannedRun> PlanStudy(const StabilityOptions& options, const std::string& cwd,
                                  const std::string& merovant) {
  const std::string outDir = AbsolutePath(options.outDir, cwd);
  const std::string dataDir = AbsolutePath(options.dataDir, cwd);
  // A drive name must pass through untouched: prefixing the working directory would turn
  // d:VARS.TXT into an ordinary file path.
  const std::string list = IsDriveName(options.list) ? options.list : AbsolutePath(options.list, cwd);
  std::vector<PlannedRun> runs = StudyRuns(FactsOf(options, cwd), outDir);
  for (PlannedRun& run : runs) run.command = RunCommand(run, options, dataDir, list, merovant);
  return runs;
}

std::string ManifestText(const StudyFacts& facts) {
  nlohmann::ordered_json j;
  j["format"] = kManifestFormat;
  j["version"] = kManifestVersion;
  j["replicates"] = facts.replicates;
  // Kept as text because readers that hold JSON numbers as doubles would round seeds above 2^53.
  j["seed"] = std::to_string(facts.seed);
  j["kind"] = KindWord(facts.kind);
  j["codebook"] = facts.codebookPath;
  return j.dump(2) + "\n";
}

StudyFacts ParseManifest(const std::string& bytes, const std::string& path) {
  auto fail = [&](const std::string& why) { return std::runtime_error(path + ": " + why); };
  // With exceptions off, malformed input gives a discarded value. The is_object test refuses it
  // before value() is called, which would throw on anything but an object.
  nlohmann::json j = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object() || j.value("format", nlohmann::json()) != kManifestFormat) {
    throw fail("not the plan of a stability study");
  }
  if (j.value("version", nlohmann::json()) != kManifestVersion) {
    throw fail("a plan of another version");
  }
  StudyFacts facts;
  // j is not const, so a missing key yields null here and fails the type test; the keys below work
  // the same way.
  const nlohmann::json& replicates = j["replicates"];
  if (!replicates.is_number_integer() || replicates.get<std::int64_t>() < 1 ||
      replicates.get<std::int64_t>() > kMaxReplicates) {
    throw fail("\"replicates\" is not a number of replicates");
  }
  facts.replicates = replicates.get<int>();
  const nlohmann::json& seed = j["seed"];
  std::optional<std::uint64_t> seedValue =
      seed.is_string() ? workbench::SeedValue(seed.get<std::string>()) : std::nullopt;
  if (!seedValue) throw fail("\"seed\" is not a seed");
  facts.seed = *seedValue;
  const nlohmann::json& kind = j["kind"];
  std::optional<ReplicateKind> kindValue =
      kind.is_string() ? KindFromWord(kind.get<std::string>()) : std::nullopt;
  if (!kindValue) throw fail("\"kind\" is not resample, order or both");
  facts.kind = *kindValue;
  const nlohmann::json& codebook = j["codebook"];
  if (!codebook.is_string()) throw fail("\"codebook\" is not a text");
  facts.codebookPath = codebook.get<std::string>();
  return facts;
}

std::string CommandsText(const std::vector<PlannedRun>& runs) {
  std::string text;
  for (const PlannedRun& run : runs) text += run.command + "\n";
  return text;
}

std::string SbatchText(const std::vector<PlannedRun>& runs, const std::string& outDir,
                       int jobs) {
  const std::string commands = ShellWord(Join(outDir, kCommandsName));
  // The array ends at size() - 1, so runs must not be empty. Three replicates give 0-3, and jobs =
  // 2 adds %2, Slurm's limit on tasks running at once. sed counts lines from 1, hence the + 1 on
  // the task id.
  std::string text =
      "#!/bin/sh\n"
      "#SBATCH --job-name=merovant-stability\n"
      "#SBATCH --array=0-" + std::to_string(runs.size() - 1) +
      (jobs > 0 ? "%" + std::to_string(jobs) : std::string()) + "\n"
      "#SBATCH --ntasks=1\n"
      "#SBATCH --cpus-per-task=1\n"
      "#SBATCH --output=/dev/null\n"
      "# One task per line of commands.txt: task 0 is the base run, task r\n"
      "# replicate r. Then: merovant-stability --collect " + ShellWord(outDir) + "\n"
      "line=$(sed -n \"$((SLURM_ARRAY_TASK_ID + 1))p\" " + commands + ")\n"
      "[ -n \"$line\" ] || { echo \"no line $((SLURM_ARRAY_TASK_ID + 1)) in " + commands +
      "\" >&2; exit 1; }\n"
      "exec sh -c \"$line\"\n";
  return text;
}

}  // namespace stability
