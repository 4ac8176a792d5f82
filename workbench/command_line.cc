#include "workbench/command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "text/command_words.h"
#include "text/text_writer.h"

#include "workbench/questions.h"

namespace workbench {

namespace {

// Where the value of a valued option goes; null for an unknown option.
std::string* ValueTarget(RunOptions& options, std::string_view name, const Question** question) {
  *question = nullptr;
  if (name == "--data-dir") return &options.dataDir;
  if (name == "--out-dir") return &options.outDir;
  if (name == "--results") return &options.resultsPath;
  for (std::size_t q = 0; q < kQuestionCount; ++q) {
    const Question& candidate = QuestionFor(static_cast<QuestionId>(q));
    if (name == candidate.option) {
      *question = &candidate;
      options.given[q].emplace();
      return &*options.given[q];
    }
  }
  return nullptr;
}

// --jobs: a whole number of threads, 1 to kMaxJobs.
std::optional<int> JobsValue(const std::string& text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxJobs) return std::nullopt;
  return value;
}

CommandLine UsageError(std::string problem) {
  CommandLine result;
  result.action = CommandAction::kUsageError;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  result.options.jobs = 0;  // every processor the run may use, unless given
  text::CommandWords words(args, /*dashesEndOptions=*/false);
  while (std::optional<text::CommandWord> word = words.Next()) {
    if (word->Is("--help")) {
      result.action = CommandAction::kHelp;
      return result;
    }
    if (word->Is("--version")) {
      result.action = CommandAction::kVersion;
      return result;
    }
    if (word->Is("--jobs-report")) {
      result.options.jobsReport = true;
      continue;
    }
    if (word->Is("--progress") || word->Is("--no-progress")) {
      result.options.progress =
          word->Is("--progress") ? text::ProgressChoice::kOn : text::ProgressChoice::kOff;
      continue;
    }
    const std::string& name = word->name;
    if (word->isOption && name == "--jobs") {
      std::optional<std::string> value = words.ValueOf(*word);
      if (!value) return UsageError("--jobs needs a value");
      std::optional<int> jobs = JobsValue(*value);
      if (!jobs) {
        return UsageError("--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs) +
                          ", not '" + *value + "'");
      }
      result.options.jobs = *jobs;
      continue;
    }
    const Question* question = nullptr;
    std::string* target =
        word->isOption ? ValueTarget(result.options, name, &question) : nullptr;
    if (target == nullptr) {
      if (name.rfind("-", 0) == 0 && name.size() > 1) return UsageError("unknown option " + name);
      return UsageError("unexpected argument '" + name + "'");
    }
    std::optional<std::string> value = words.ValueOf(*word);
    if (!value) return UsageError(name + " needs a value");
    *target = *value;
    if (question != nullptr) {
      std::string problem = GivenAnswerProblem(*question, *target);
      if (!problem.empty()) return UsageError(problem);
    }
  }
  return result;
}

std::string UsageLines() {
  return "Usage: merovant [--data-dir DIR] [--out-dir DIR] [--list FILE] [--variables M|all]\n"
         "                [--sample-size N|auto] [--first K] [--results FILE]\n"
         "                [--jobs N] [--jobs-report] [--progress|--no-progress]\n"
         "       merovant --help | --version\n";
}

std::string HelpText(bool utf8) {
  constexpr std::size_t kHelpColumn = 27;
  std::string text = UsageLines() +
      "\n"
      "Scales every pair of variables of a variable list into three-step scales.\n"
      "The run asks four questions on standard input. An option answers its\n"
      "question beforehand: the question and the answer are shown as for a\n"
      "piped answer, and only the questions no option answers are asked.\n"
      "\n";
  for (std::size_t q = 0; q < kQuestionCount; ++q) {
    const Question& question = QuestionFor(static_cast<QuestionId>(q));
    std::string prompt = utf8 ? text::Cp437ToUtf8(question.prompt) : question.prompt;
    text += "  " + std::to_string(q + 1) + ". " + prompt + "\n";
    std::string option = std::string("     ") + question.option + " " + question.metavar;
    option.resize(std::max(option.size() + 1, kHelpColumn), ' ');
    std::string help = question.help;
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      help.insert(at + 1, std::string(kHelpColumn, ' '));
    }
    text += option + help + "\n";
  }
  text +=
      "\n"
      "  --data-dir DIR  directory that names beginning with d: refer to (default .)\n"
      "  --out-dir DIR   directory that names beginning with e: refer to (default .)\n"
      "  --results FILE  also write a JSON Lines record of the run to FILE, pair by\n"
      "                  pair (only an earlier results file is replaced); its\n"
      "                  fields are described in results-format.md\n"
      "  --jobs N        threads for the pairs (default: every processor the run\n"
      "                  may use); every output is the same for any N, and 1\n"
      "                  does the pairs one after the other on one thread\n"
      "  --jobs-report   say on standard error, at the end of the pairs, how many\n"
      "                  pairs other threads ran ahead and how many were run again\n"
      "  --progress      a line on standard error saying how far the pairs are, and\n"
      "                  about how long they still take: plain lines when standard\n"
      "                  error is not a terminal (by default the line is shown\n"
      "                  only when standard error is a terminal and standard\n"
      "                  output is not)\n"
      "  --no-progress   no such line\n"
      "\n"
      "The whole run in one line, on the example survey (examples/survey in the\n"
      "source tree, share/merovant/survey under the installation prefix):\n"
      "  merovant --data-dir examples/survey --out-dir results --list d:VARS.TXT \\\n"
      "           --variables 10 --sample-size 600 --first 1\n"
      "\n"
      "The method and every output file are explained in the guide, guide.md, and\n"
      "the results file in results-format.md: both are in share/doc/merovant/\n"
      "under the installation prefix (docs/guide.md and docs/results-format.md in\n"
      "the source tree), for instance ~/.local/share/doc/merovant/guide.md.\n";
  return text;
}

}  // namespace workbench
