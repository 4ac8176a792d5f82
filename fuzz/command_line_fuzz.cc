// The merovant command line on arbitrary words (the input split at NUL
// bytes). Whatever the words, parsing ends in a run, help, version or a
// usage error with a message naming an argument; an answer taken for a run
// is its question's word or a line the question accepts as typed, never a
// blank one; the later of two values of one option is the one kept; and a
// leading --help always wins.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "workbench/command_line.h"
#include "workbench/questions.h"

namespace {

using fuzz_support::Fail;

std::vector<std::string> Words(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (size == 0) words.clear();
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = Words(data, size);
  workbench::CommandLine line = workbench::ParseCommandLine(words);
  switch (line.action) {
    case workbench::CommandAction::kUsageError:
      if (line.problem.empty()) Fail("usage error without a message");
      break;
    case workbench::CommandAction::kRun:
      for (std::size_t q = 0; q < workbench::kQuestionCount; ++q) {
        const auto& given = line.options.given[q];
        if (!given) continue;
        const workbench::Question& question =
            workbench::QuestionFor(static_cast<workbench::QuestionId>(q));
        bool word = question.word != nullptr && *given == question.word;
        if (!word && (given->find_first_not_of(' ') == std::string::npos ||
                      !workbench::AcceptsAnswer(question, *given))) {
          Fail("a run takes an answer its question refuses", *given);
        }
        // The value kept is the one of the option's last appearance.
        std::string last;
        for (std::size_t k = 0; k < words.size(); ++k) {
          if (words[k] == question.option && k + 1 < words.size()) {
            last = words[++k];
          } else if (words[k].rfind(std::string(question.option) + "=", 0) == 0) {
            last = words[k].substr(std::string(question.option).size() + 1);
          } else if (words[k] == "--jobs-report" || words[k] == "--progress" ||
                     words[k] == "--no-progress") {
            // the options of a run that take no value
          } else if (words[k].find('=') == std::string::npos) {
            ++k;  // every other word of a run is a valued option or its value
          }
        }
        if (last != *given) Fail("the kept value is not the last one given", *given);
      }
      break;
    case workbench::CommandAction::kHelp:
    case workbench::CommandAction::kVersion:
      break;
  }
  std::vector<std::string> with_help = words;
  with_help.insert(with_help.begin(), "--help");
  if (workbench::ParseCommandLine(with_help).action != workbench::CommandAction::kHelp) {
    Fail("a leading --help did not win");
  }
  return 0;
}
