// A command line read word by word: options written "--name",
// "--name=value" or "--name value", and the operands between them.
#ifndef TEXT_COMMAND_WORDS_H_
#define TEXT_COMMAND_WORDS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct CommandWord {
  bool isOption = false;             // the word begins with "--"
  std::string name;                  // an option up to its first '=', or the operand as written
  std::optional<std::string> value;  // an option's text after its first '='

  // Whether this is the option `flag` written without a value.
  bool Is(std::string_view flag) const { return isOption && !value && name == flag; }
};

class CommandWords {
 public:
  // With `dashesEndOptions`, a word "--" is dropped and every later word is
  // an operand, so that file names beginning with "--" can be given.
  CommandWords(std::vector<std::string> args, bool dashesEndOptions);

  // The next word; none when the line is used up.
  std::optional<CommandWord> Next();

  // The value of `option`: its text after '=', else the next word, taken
  // even when it begins with "--"; none when the line ends before it.
  std::optional<std::string> ValueOf(const CommandWord& option);

 private:
  std::vector<std::string> args_;
  std::size_t next_ = 0;
  bool dashesEndOptions_;
  bool optionsEnded_ = false;
};

}  // namespace text

#endif  // TEXT_COMMAND_WORDS_H_
