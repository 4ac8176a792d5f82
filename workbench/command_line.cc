/*
 * Turns the program's arguments into RunOptions and builds its usage and help texts.
 * ParseCommandLine hands text::ReadOptions a table of rules; a rule stores its value straight into
 * the options and returns an empty string, or a message saying what is wrong with the value. The
 * options that answer questions are not spelled out in the rules: Rules and HelpText both loop
 * over the question table, so the two agree on names. The synopsis and the help for the remaining
 * options are fixed text, which has to be kept in step with Rules by hand.
 */
#include "workbench/command_line.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "text/text_writer.h"

#include "workbench/draws.h"
#include "workbench/questions.h"

namespace workbench {

namespace {


// --resample, --permute-order: a seed, 0 to 2^64 - 1.
std::function<std::string(const std::string&)> SeedRule(const char* name,
                                                         std::optional<std::uint64_t>* target) {
  // The closure keeps both pointers, not copies, so `name` should be a string literal and `target`
  // must outlive the rule.
  return [name, target](const std::string& value) {
    *target = SeedValue(value);
    // Asks whether a seed was read, not whether it is nonzero: 0 is a valid seed.
    // 18446744073709551616, one above the largest, leaves the target empty and yields the message.
    if (*target) return std::string();
    return std::string(name) + " takes a seed, a whole number from 0 to 18446744073709551615, not '" +
           value + "'";
  };
}

// The rules hold pointers and references into `options`, so they must not be used after it is gone
// or has moved.
std::vector<text::OptionRule> Rules(RunOptions& options) {
  auto path = [](std::string* target) {
    // `target` is captured by value because the parameter ends when `path` returns, long before
    // the rule is called.
    return [target](const std::string& value) {
      *target = value;
      return std::string();
    };
  };
  std::vector<text::OptionRule> rules = {
      {"--data-dir", true, path(&options.dataDir)},
      {"--out-dir", true, path(&options.outDir)},
      {"--results", true, path(&options.resultsPath)},
      {"--jobs", true,
       [&options](const std::string& value) {
         // A count of 0 is refused here, which keeps 0 free to mean that no --jobs was given.
         std::optional<int> jobs = text::CountValue(value, kMaxJobs);
         if (!jobs) {
           return "--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '" +
                  value + "'";
         }
         options.jobs = *jobs;
         return std::string();
       }},
      {"--jobs-report", false,
       [&options](const std::string&) {
         options.jobsReport = true;
         return std::string();
       }},
      {"--resample", true, SeedRule("--resample", &options.resampleSeed), "a seed"},
      {"--permute-order", true, SeedRule("--permute-order", &options.permuteOrderSeed), "a seed"},
  };
  // These rules write the choice into options.progress, so --progress and --no-progress share one
  // field and the later one wins.
  for (text::OptionRule& rule : text::ProgressOptions(&options.progress)) rules.push_back(rule);
  for (std::size_t q = 0; q < kQuestionCount; ++q) {
    // The position q is both the QuestionId and the index into options.given, so the ids must run
    // from 0 to kQuestionCount - 1 without gaps.
    const Question& question = QuestionFor(static_cast<QuestionId>(q));
    // Checked as it is read, so that a later --help does not hide it.
    rules.push_back({question.option, true, [&options, &question, q](const std::string& value) {
                       // Stored exactly as typed, blanks included, because the run shows it like a
                       // piped answer. A repeated option overwrites the same slot, and `q` is
                       // captured by value since the loop goes on changing it.
                       options.given[q] = value;
                       return GivenAnswerProblem(question, value);
                     }});
  }
  return rules;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  // Has to come before the options are read, or it would wipe out the number --jobs stored.
  result.options.jobs = 0;  // every processor the run may use, unless given
  // The rules write into result.options while ReadOptions runs, and they are gone by the end of
  // this statement, so returning `result` leaves no reference behind.
  result.Take(text::ReadOptions(args, Rules(result.options)));
  return result;
}

text::ProgramTexts Texts() {
  return {"merovant", UsageLines(), "the questions and options"};
}

// Also opens HelpText. A new option needs a place here as well as in Rules and in the help text
// below.
std::string UsageLines() {
  return "Usage: merovant [--data-dir DIR] [--out-dir DIR] [--list FILE] [--variables M|all]\n"
         "                [--sample-size N|auto] [--first K] [--results FILE]\n"
         "                [--jobs N] [--jobs-report] [--resample SEED]\n"
         "                [--permute-order SEED] [--progress|--no-progress]\n"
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
    // Prompts are stored in code page 437 and converted on request; the question's help text goes
    // in unchanged either way.
    std::string prompt = utf8 ? text::Cp437ToUtf8(question.prompt) : question.prompt;
    text += "  " + std::to_string(q + 1) + ". " + prompt + "\n";
    std::string option = std::string("     ") + question.option + " " + question.metavar;
    // Pads to the help column but leaves at least one blank: 16 characters grow to 27, while 30
    // grow to 31 and push the help text right.
    option.resize(std::max(option.size() + 1, kHelpColumn), ' ');
    std::string help = question.help;
    // Indents the continuation lines of a help text to the same column. The search resumes just
    // after the newline found, so each newline is handled once.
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
      "  --resample SEED N cases drawn with replacement from the first N lines of\n"
      "                  the case files (one draw for all variables), from a\n"
      "                  generator seeded by SEED (0 to 18446744073709551615);\n"
      "                  the same seed draws the same cases\n"
      "  --permute-order SEED\n"
      "                  the pairs taken with the variables in an order drawn\n"
      "                  from SEED; each pair keeps its numbers and roles\n"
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
