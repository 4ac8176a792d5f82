// The error report that ends a program when a file or text operation fails,
// and the exceptions that carry a program's end up to its main routine.
#ifndef TEXT_RUN_TIME_ERROR_H_
#define TEXT_RUN_TIME_ERROR_H_

#include <string>

namespace text {

enum class FileAction { kNone, kOpening, kReading, kWriting, kDeleting };

// Where an error happened: the file as the program named it and as the host
// sees it, plus an optional detail ("record 3, width").
struct ErrorLocation {
  FileAction action = FileAction::kNone;
  std::string name;
  std::string host_path;
  std::string detail;
};

// Thrown by RunTimeError; the program's main routine turns it into the
// report and exit code 255 after flushing its files.
struct RunTimeFailure {
  int number;
  ErrorLocation where;
};

// Thrown to end a program early without an error report (a key press in the
// pair loop: exit 0; end of input at a question: exit 255).
struct ProgramEnd {
  int exit_code;
};

inline constexpr int kErrIllegalFunctionCall = 5;
inline constexpr int kErrOverflow = 6;
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrDeviceIo = 57;
inline constexpr int kErrDiskFull = 61;
inline constexpr int kErrInputPastEnd = 62;
inline constexpr int kErrBadRecordNumber = 63;
inline constexpr int kErrPathFileAccess = 75;

inline constexpr int kExitError = 255;

[[noreturn]] void RunTimeError(int number, ErrorLocation where = {});

// "Error 53 occurred while opening d:KARTEAB (/data/KARTEAB): file not found"
// (no line ends). Unknown numbers give "Unprintable error".
std::string ErrorReportText(int number, const ErrorLocation& where);

// Error number for a failed write: 61 when the device is full, else 57.
int WriteErrorNumber(int errno_value);
// Error number for a failed open: 53 for a missing name, else 75.
int OpenErrorNumber(int errno_value);
// What the report adds to a failed read of a whole file, where the error
// number alone would not say: a device in a file's place, or a pipe that
// gives more than a file could hold. Empty otherwise.
std::string ReadErrorDetail(int errno_value);

}  // namespace text

#endif  // TEXT_RUN_TIME_ERROR_H_
