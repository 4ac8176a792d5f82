/*
 * Reads the command line of the stability program into StabilityOptions and holds its usage and
 * help texts. Rules ties each option to a handler that writes straight into the options object.
 * ParseStabilityCommand hands these rules to the shared reader, gathers the bare words as
 * operands, and then checks what no single option can: the number of operands and the options that
 * a mode requires. A handler here returns an empty string when it has stored its value and a
 * message when it refuses it.
 */
#include "stability/stability_options.h"

#include <string_view>

#include "text/command_words.h"
#include "workbench/draws.h"

namespace stability {

// These words are accepted after --kind and also written to the study's manifest, so changing one
// would make plans already written unreadable.
const char* KindWord(ReplicateKind kind) {
  switch (kind) {
    case ReplicateKind::kResample:
      return "resample";
    case ReplicateKind::kOrder:
      return "order";
    case ReplicateKind::kBoth:
      return "both";
  }
  return "resample";
}

std::optional<ReplicateKind> KindFromWord(const std::string& word) {
  // Matching through KindWord keeps one spelling for both directions. The match is exact, so
  // "Both" or an empty word gives nullopt.
  for (ReplicateKind kind : {ReplicateKind::kResample, ReplicateKind::kOrder, ReplicateKind::kBoth}) {
    if (word == KindWord(kind)) return kind;
  }
  return std::nullopt;
}

namespace {

// Takes any text, even an empty one; ParseStabilityCommand later refuses empty values of the
// required options. The target is written when the handler is called, so it must still exist then.
text::OptionRule TextOption(const char* name, std::string* target) {
  return {name, true, [target](const std::string& value) {
            *target = value;
            return std::string();
          }};
}

// When CountValue refuses the word, *target keeps its old value and the message names the option,
// its limit and the word.
text::OptionRule CountOption(const char* name, int most, int* target) {
  return {name, true, [name, most, target](const std::string& value) {
            std::optional<int> count = text::CountValue(value, most);
            if (!count) {
              return std::string(name) + " takes a whole number from 1 to " +
                     std::to_string(most) + ", not '" + value + "'";
            }
            *target = *count;
            return std::string();
          }};
}

// The false marks an option without a value, so the handler ignores its argument. --plan and
// --collect share one target: the one handled last decides, and with neither the mode keeps its
// default.
text::OptionRule ModeOption(const char* name, StudyMode mode, StudyMode* target) {
  return {name, false, [mode, target](const std::string&) {
            *target = mode;
            return std::string();
          }};
}

// The handlers keep pointers and references into o, so the rules may be used only while o is
// alive.
std::vector<text::OptionRule> Rules(StabilityOptions& o) {
  std::vector<text::OptionRule> rules = {
      ModeOption("--plan", StudyMode::kPlan, &o.mode),
      ModeOption("--collect", StudyMode::kCollect, &o.mode),
      CountOption("--replicates", kMaxReplicates, &o.replicates),
      CountOption("--jobs", kMaxJobs, &o.jobs),
      {"--seed", true,
       [&o](const std::string& value) {
         std::optional<std::uint64_t> seed = workbench::SeedValue(value);
         if (!seed) {
           return "--seed takes a whole number from 0 to 18446744073709551615, not '" + value +
                  "'";
         }
         o.seed = *seed;
         // Both returns must have the same type for the lambda's return type to be deduced, so
         // success is std::string() and not an empty literal.
         return std::string();
       }},
      {"--kind", true,
       [&o](const std::string& value) {
         std::optional<ReplicateKind> kind = KindFromWord(value);
         if (!kind) return "--kind takes resample, order or both, not '" + value + "'";
         o.kind = *kind;
         return std::string();
       }},
      TextOption("--list", &o.list),
      TextOption("--variables", &o.variables),
      TextOption("--sample-size", &o.sampleSize),
      TextOption("--first", &o.first),
      TextOption("--codebook", &o.codebookPath),
      TextOption("--merovant", &o.merovantPath),
  };
  for (text::OptionRule& rule : text::ProgressOptions(&o.progress)) rules.push_back(rule);
  return rules;
}

}  // namespace

StabilityCommand ParseStabilityCommand(const std::vector<std::string>& args) {
  StabilityCommand command;
  StabilityOptions& options = command.options;
  std::vector<std::string> operands;
  command.Take(text::ReadOptions(args, Rules(options), [&operands](const std::string& word) {
    operands.push_back(word);
    return std::string();
  }));
  // Anything but a run goes back before the operand checks, so a call for help is not refused for
  // lacking DATA_DIR.
  if (command.action != text::CommandAction::kRun) return command;
  // Collecting takes its replicates, seed and kind from the study's manifest, so it returns before
  // the checks below and needs neither --replicates nor the answers.
  if (options.mode == StudyMode::kCollect) {
    if (operands.size() != 1) return command.Refuse("--collect takes one operand, OUTDIR");
    options.outDir = operands[0];
    return command;
  }
  if (operands.size() != 2) return command.Refuse("expected two operands, DATA_DIR and OUTDIR");
  options.dataDir = operands[0];
  options.outDir = operands[1];
  // The option's range starts at 1, so 0 can stand for a count that was not given.
  if (options.replicates == 0) return command.Refuse("--replicates B is needed");
  // std::pair{...} decays each literal to const char*, which gives the three entries one type that
  // the braced list can hold. An option given with an empty value is refused like one left out.
  // --first is not checked, since the help gives it a default of 1.
  for (const auto& [option, value] : {std::pair{"--list", &options.list},
                                      std::pair{"--variables", &options.variables},
                                      std::pair{"--sample-size", &options.sampleSize}}) {
    if (value->empty()) {
      return command.Refuse(std::string(option) +
                            " is needed: every run answers the questions from the options");
    }
  }
  return command;
}

namespace {

// Serves both as the usage text in StabilityTexts and as the opening of the full help, so the two
// cannot drift apart.
constexpr const char kSynopsis[] =
    "Usage: merovant-stability DATA_DIR OUTDIR --replicates B --list FILE\n"
    "                          --variables M|all --sample-size N|auto [--first K]\n"
    "                          [--seed S] [--kind resample|order|both] [--jobs N]\n"
    "                          [--codebook FILE] [--merovant PATH]\n"
    "                          [--progress|--no-progress]\n"
    "       merovant-stability --plan DATA_DIR OUTDIR --replicates B ... (as above)\n"
    "       merovant-stability --collect OUTDIR [--codebook FILE] [--jobs N]\n"
    "       merovant-stability --help | --version\n";

}  // namespace

text::ProgramTexts StabilityTexts() { return {"merovant-stability", kSynopsis, "more"}; }

// The limits, defaults and kinds are plain text here, not built from the constants, so a change to
// kMaxReplicates, to the words of KindWord or to a default must be repeated by hand.
std::string StabilityHelp() {
  return std::string(kSynopsis) +
         "\n"
         "How stable is a retained pair? Runs merovant on the survey in DATA_DIR once as\n"
         "it is (the base run, OUTDIR/base) and B times more (OUTDIR/replicates/0001 to\n"
         "B), each replicate with its cases drawn again with replacement, with its pairs\n"
         "in a drawn order, or both; then writes OUTDIR/stability.csv, one row per pair\n"
         "retained in the base run or in a replicate.\n"
         "\n"
         "  --replicates B  the number of replicates, 1 to 9999\n"
         "  --seed S        the study's seed (default 1): the same seed gives the same\n"
         "                  replicates, whatever --jobs or machine runs them\n"
         "  --kind K        resample (default): cases drawn with replacement;\n"
         "                  order: the pairs in a drawn order of the variables;\n"
         "                  both: each replicate does both\n"
         "  --jobs N        replicates run at once, and results files read at once\n"
         "                  by --collect (default: one per processor); each merovant\n"
         "                  run uses one thread\n"
         "  --list FILE, --variables M|all, --sample-size N|auto, --first K\n"
         "                  the four answers, given to every run (--first default 1)\n"
         "  --codebook FILE the CODEBOOK.csv of merovant-import: stability.csv then\n"
         "                  gives the original names and labels\n"
         "  --merovant PATH the merovant to run (default: the one beside this program)\n"
         "  --progress      a line on standard error of the runs done and the time\n"
         "                  left (default: on a terminal); --no-progress: none\n"
         "  --plan          write the runs instead of running them: OUTDIR/commands.txt,\n"
         "                  one shell command per line (the base run first), for\n"
         "                  parallel < OUTDIR/commands.txt, and OUTDIR/stability.sbatch,\n"
         "                  a Slurm job array of the same lines (sbatch it from any\n"
         "                  directory); then collect\n"
         "  --collect       read the finished runs under OUTDIR and write stability.csv;\n"
         "                  a replicate that is missing or did not complete is named\n"
         "                  on standard error and left out\n"
         "\n"
         "The columns of stability.csv and how to read them are explained in the\n"
         "guide, guide.md (\"Reading stability\").\n"
         "\n"
         "Exit codes: 0 done (replicates may have been left out: see standard error),\n"
         "1 the base run or every replicate failed, or a file could not be written,\n"
         "2 bad usage.\n";
}

}  // namespace stability
