/*
 * Runs a program's body and turns the way it ends into an exit code. RunProgramBody keeps the
 * body, the closing of files and the last console flush in one try block, and its handlers sort
 * what was thrown. The abnormal ways out share LeaveQuietly, which takes the terminal out of key
 * mode before any report is written. ShowText and AnswerOutsideRun serve command lines that start
 * no run, so they need only a Platform.
 */
#include "text/program_body.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "text/console.h"
#include "text/file_table.h"
#include "text/platform.h"
#include "text/run_time_error.h"

namespace text {

namespace {

void LeaveQuietly(Console& console, FileTable& files,
                  const std::function<void()>& on_abnormal_end) {
  console.platform().LeaveKeyMode();
  files.FlushAllQuietly();
  // Calling an empty std::function would throw, and the default argument is an empty one.
  if (on_abnormal_end) on_abnormal_end();
}

int ReportFailure(Console& console, const RunTimeFailure& failure) {
  console.WriteErrorReport(ErrorReportText(failure.number, failure.where));
  return kExitError;
}

}  // namespace

int RunProgramBody(Console& console, FileTable& files, const std::function<void()>& body,
                   const std::function<void()>& on_abnormal_end) {
  int early_exit = 0;
  try {
    body();
    // These steps stay inside the try, so a RunTimeFailure thrown while closing or flushing is
    // reported instead of ending in exit 0.
    console.platform().LeaveKeyMode();
    files.CloseAll();
    console.Flush();
    return 0;
  } catch (const RunTimeFailure& failure) {
    LeaveQuietly(console, files, on_abnormal_end);
    return ReportFailure(console, failure);
  } catch (const ProgramEnd& end) {
    // Only the code is kept here; the cleanup waits until after the handlers, because a throw
    // inside one handler is not caught by its siblings.
    early_exit = end.exit_code;
  } catch (const std::bad_alloc&) {
    // This must stand before std::exception, its base class, which would otherwise catch it.
    LeaveQuietly(console, files, on_abnormal_end);
    console.platform().ErrorWrite("out of memory\n");
    return kExitError;
  } catch (const std::exception& e) {
    // A fault of the program itself: still leave the files and the terminal
    // in order rather than abort with the terminal raw.
    LeaveQuietly(console, files, on_abnormal_end);
    console.platform().ErrorWrite(std::string("internal error: ") + e.what() + "\n");
    return kExitError;
  }
  LeaveQuietly(console, files, on_abnormal_end);
  try {
    // A console that fails here replaces the early end's code with kExitError.
    console.Flush();
  } catch (const RunTimeFailure& failure) {
    return ReportFailure(console, failure);
  }
  return early_exit;
}

int ShowText(Platform& platform, std::string_view program, std::string_view text, int exit_code) {
  IoStatus s = platform.ConsoleWrite(text);
  if (s.ok) return exit_code;
  platform.ErrorWrite(std::string(program) + ": cannot write to standard output: " +
                      std::strerror(s.error) + "\n");
  return kExitError;
}

std::optional<int> AnswerOutsideRun(Platform& platform, const ProgramTexts& texts,
                                    CommandAction action, std::string_view problem,
                                    const std::function<std::string()>& help) {
  switch (action) {
    case CommandAction::kHelp:
      return ShowText(platform, texts.program, help(), 0);
    case CommandAction::kVersion:
      return ShowText(platform, texts.program,
                      std::string(texts.program) + " " + MEROVANT_VERSION + "\n", 0);
    case CommandAction::kUsageError:
      platform.ErrorWrite(UsageErrorText(texts, problem));
      return kExitUsage;
    case CommandAction::kRun:
      break;
  }
  return std::nullopt;
}

}  // namespace text
