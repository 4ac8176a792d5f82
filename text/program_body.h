// How both programs end. The body of a run works on its console and files
// and leaves by returning, by an error report (RunTimeFailure) or by an early
// end (ProgramEnd); RunProgramBody turns each into the exit code, with the
// files flushed, the terminal given back and the report shown.
#ifndef TEXT_PROGRAM_BODY_H_
#define TEXT_PROGRAM_BODY_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/option_reader.h"

namespace text {

class Console;
class FileTable;
class Platform;

// Runs `body`. Every way out gives the terminal back (LeaveKeyMode). A
// normal return closes every file and shows the rest of the
// console output: exit 0. Any other way out first flushes the open files as
// far as they go, then calls `on_abnormal_end` (which must not throw), then
// shows the error report (exit 255) or ends with the early end's code. A
// console that cannot be written is an error like any file's; running out
// of memory or any other exception is reported on stderr (exit 255).
int RunProgramBody(Console& console, FileTable& files, const std::function<void()>& body,
                   const std::function<void()>& on_abnormal_end = {});

// Writes a text the program shows outside a run (--help, --version) and
// returns `exit_code`, or reports on stderr that stdout failed: exit 255.
int ShowText(Platform& platform, std::string_view program, std::string_view text, int exit_code);

// How a program answers a command line that is not a run: the help (made by
// `help` only then) or the version on standard output, exit 0; a usage
// error on standard error, exit 2. None for a run.
std::optional<int> AnswerOutsideRun(Platform& platform, const ProgramTexts& texts,
                                    CommandAction action, std::string_view problem,
                                    const std::function<std::string()>& help);

}  // namespace text

#endif  // TEXT_PROGRAM_BODY_H_
