/*
 * Runs one sort or copy command line inside the program, reading and writing through the shared
 * file table. RunCommandLine trims the line, takes the command word off its front and hands the
 * remainder to that command's parser; work on files starts once the whole line has parsed. Both
 * commands read their input to its end before they open the output, and both write under the same
 * file number, which each closes when done. A line that does not parse ends in one error that
 * quotes it in full.
 */
#include "workbench/command_interpreter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "text/file_table.h"
#include "text/platform.h"
#include "text/run_time_error.h"
#include "text/text_file.h"
#include "text/text_ops.h"

namespace workbench {

namespace {

// The interpreter writes under a number of its own, so it never disturbs a
// file a stage may still hold open.
constexpr int kCommandOutputFile = text::kMaxFileNumber;

// Since this does not return, a caller can use the parsed values right after its check without an
// else branch.
[[noreturn]] void UnknownCommand(std::string_view commandLine) {
  text::RunTimeError(text::kErrIllegalFunctionCall,
                     {text::FileAction::kNone, "", "",
                      "unknown command: " + std::string(commandLine)});
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Command words are case-insensitive, as the command interpreter reads them.
bool TakeWord(std::string_view* line, std::string_view word) {
  // Works on a copy, so a failed match leaves the caller's line whole and RunCommandLine can try
  // the next word on it.
  std::string_view s = *line;
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // The line's side alone is lowered, so `word` must be passed in lower case.
    if (text::AsciiLower(s[i]) != word[i]) return false;
  }
  s.remove_prefix(word.size());
  // The word must end here: "sorted" is not "sort".
  if (!s.empty() && !IsBlank(s.front()) && s.front() != '/' && s.front() != '<') return false;
  *line = s;
  return true;
}

struct SortCommand {
  bool descending = false;
  std::size_t column = 1;  // key starts here, counted from 1
  std::string input;
  std::string output;
};

// Reads switches up to the '<', then the two names. "/r/+45<a>b" gives descending, column 45,
// input "a" and output "b". On false, `command` may be partly filled and must not be used.
bool ParseSort(std::string_view rest, SortCommand* command) {
  rest = Trim(rest);
  while (!rest.empty() && rest.front() == '/') {
    rest.remove_prefix(1);
    if (!rest.empty() && text::AsciiLower(rest.front()) == 'r') {
      command->descending = true;
      rest.remove_prefix(1);
    } else if (!rest.empty() && rest.front() == '+') {
      rest.remove_prefix(1);
      std::size_t digits = 0;
      std::size_t column = 0;
      while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        column = column * 10 + static_cast<std::size_t>(rest[digits] - '0');
        // Tested after each digit, so a long run of digits is refused before the number can
        // overflow; 1000000 still passes and 1000001 does not.
        if (column > 1000000) return false;
        ++digits;
      }
      // Refuses "/+" without digits and "/+0": KeyOf subtracts 1 from the column, which must
      // therefore be at least 1.
      if (digits == 0 || column == 0) return false;
      command->column = column;
      rest.remove_prefix(digits);
    } else {
      return false;
    }
    rest = Trim(rest);
  }
  if (rest.empty() || rest.front() != '<') return false;
  rest.remove_prefix(1);
  // Splits at the first '>'; a second one stays in the output name and is refused by the check
  // below.
  std::size_t arrow = rest.find('>');
  if (arrow == std::string_view::npos) return false;
  command->input = std::string(Trim(rest.substr(0, arrow)));
  command->output = std::string(Trim(rest.substr(arrow + 1)));
  return !command->input.empty() && !command->output.empty() &&
         command->output.find_first_of("<> \t") == std::string::npos &&
         command->input.find_first_of("<> \t") == std::string::npos;
}

// The key of a line: its text from the key column on; a line that ends
// before that column has the empty key.
std::string_view KeyOf(const std::string& line, std::size_t column) {
  // With column 45, a line of 44 characters has the empty key and one of 45 has a key of one
  // character. The test also keeps substr within the line.
  if (line.size() < column) return {};
  return std::string_view(line).substr(column - 1);
}

// Byte-wise on unsigned bytes; a proper prefix is the smaller key.
bool KeyLess(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  // The empty key from KeyOf has a null data pointer, which memcmp must not be given even for a
  // length of 0.
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0;
  // ".50" and ".5000" agree over three bytes, so the lengths 3 and 5 decide and ".50" is the
  // smaller.
  return a.size() < b.size();
}

void RunSort(text::FileTable& files, const SortCommand& command) {
  text::InputTextFile in = files.ReadInputFile(command.input);
  std::vector<std::string> lines;
  while (!in.AtEnd()) lines.push_back(in.ReadLine());

  const std::size_t column = command.column;
  // Stable, so lines with equal keys keep their input order either way.
  if (command.descending) {
    // Descending swaps the arguments instead of negating the result: a negated KeyLess would be
    // true for equal keys, which breaks the strict ordering stable_sort requires.
    std::stable_sort(lines.begin(), lines.end(), [column](const std::string& a, const std::string& b) {
      return KeyLess(KeyOf(b, column), KeyOf(a, column));
    });
  } else {
    std::stable_sort(lines.begin(), lines.end(), [column](const std::string& a, const std::string& b) {
      return KeyLess(KeyOf(a, column), KeyOf(b, column));
    });
  }

  files.OpenReplacing(kCommandOutputFile, command.output);
  text::TextWriter& out = files.Writer(kCommandOutputFile);
  for (const std::string& line : lines) {
    out.WriteItem(line);
    out.EndLine();
  }
  files.CloseFile(kCommandOutputFile);
}

// The whole file as stored: unlike a text read, a Ctrl-Z or a bare CR is
// copied like any other byte.
std::string ReadAllBytes(text::FileTable& files, const std::string& name) {
  text::Platform& platform = files.platform();
  std::string host = files.InputHostPath(name);
  if (platform.IsDirectory(host)) {
    text::RunTimeError(text::kErrPathFileAccess, {text::FileAction::kOpening, name, host, ""});
  }
  std::string bytes;
  text::IoStatus s = platform.ReadWholeFile(host, &bytes);
  if (!s.ok) {
    // A read that itself reports a directory gets the same error number as the check above.
    int number = s.error == EISDIR ? text::kErrPathFileAccess : text::OpenErrorNumber(s.error);
    text::RunTimeError(number, {text::FileAction::kOpening, name, host, text::ReadErrorDetail(s.error)});
  }
  return bytes;
}

void RunCopy(text::FileTable& files, const std::string& source, const std::string& target) {
  // Read in full before the target is opened, so a source that cannot be read ends the command
  // with the target untouched.
  std::string bytes = ReadAllBytes(files, source);
  files.OpenReplacing(kCommandOutputFile, target);
  files.Writer(kCommandOutputFile).WriteRaw(bytes, 0);
  files.CloseFile(kCommandOutputFile);
}

// Takes exactly two names separated by blanks or tabs. Quotes have no special meaning, so a name
// cannot contain a blank.
bool ParseCopy(std::string_view rest, std::string* source, std::string* target) {
  rest = Trim(rest);
  std::size_t gap = rest.find_first_of(" \t");
  if (gap == std::string_view::npos) return false;
  *source = std::string(rest.substr(0, gap));
  std::string_view second = Trim(rest.substr(gap));
  if (second.empty() || second.find_first_of(" \t") != std::string_view::npos) return false;
  *target = std::string(second);
  return true;
}

}  // namespace

void RunCommandLine(text::FileTable& files, std::string_view commandLine) {
  std::string_view line = Trim(commandLine);
  if (TakeWord(&line, "sort")) {
    SortCommand command;
    if (!ParseSort(line, &command)) UnknownCommand(commandLine);
    RunSort(files, command);
    return;
  }
  if (TakeWord(&line, "copy")) {
    std::string source, target;
    if (!ParseCopy(line, &source, &target)) UnknownCommand(commandLine);
    RunCopy(files, source, target);
    return;
  }
  UnknownCommand(commandLine);
}

}  // namespace workbench
