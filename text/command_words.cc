/*
 * Walks the arguments once with a single cursor that Next and ValueOf share. For an option that
 * takes a value, ValueOf must be called before the following Next, or the value is handed out as a
 * word of its own.
 */
#include "text/command_words.h"

#include <utility>

namespace text {

CommandWords::CommandWords(std::vector<std::string> args, bool dashesEndOptions)
    : args_(std::move(args)), dashesEndOptions_(dashesEndOptions) {}

std::optional<CommandWord> CommandWords::Next() {
  while (next_ < args_.size()) {
    const std::string& arg = args_[next_++];
    CommandWord word;
    if (optionsEnded_ || arg.compare(0, 2, "--") != 0) {
      word.name = arg;
      return word;
    }
    if (arg == "--" && dashesEndOptions_) {
      optionsEnded_ = true;
      continue;
    }
    word.isOption = true;
    std::size_t equals = arg.find('=');
    word.name = arg.substr(0, equals);
    // "--out=" gets a present but empty value, unlike "--out", which has none.
    if (equals != std::string::npos) word.value = arg.substr(equals + 1);
    return word;
  }
  return std::nullopt;
}

std::optional<std::string> CommandWords::ValueOf(const CommandWord& option) {
  if (option.value) return option.value;
  if (next_ >= args_.size()) return std::nullopt;
  return args_[next_++];
}

}  // namespace text
