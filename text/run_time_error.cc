/*
 * Raises run-time errors by number and words their reports. RunTimeError throws the number with
 * its location, and ErrorReportText joins a head, an optional location and the meaning into one
 * line without a newline. The errno functions choose among the numbers that Meaning knows, so the
 * errors they pick have a proper wording.
 */
#include "text/run_time_error.h"

#include <cerrno>

namespace text {

namespace {

const char* Meaning(int number) {
  switch (number) {
    case kErrIllegalFunctionCall: return "illegal function call";
    case kErrOverflow: return "overflow";
    case kErrFileNotFound: return "file not found";
    case kErrDeviceIo: return "device I/O error";
    case kErrDiskFull: return "disk full";
    case kErrInputPastEnd: return "input past end of file";
    case kErrBadRecordNumber: return "bad record number";
    case kErrPathFileAccess: return "path/file access error";
    // Null makes ErrorReportText use its "Unprintable error" form, so a new number needs a case
    // here.
    default: return nullptr;
  }
}

const char* ActionWord(FileAction action) {
  switch (action) {
    case FileAction::kOpening: return "opening";
    case FileAction::kReading: return "reading";
    case FileAction::kWriting: return "writing";
    case FileAction::kDeleting: return "deleting";
    case FileAction::kNone: break;
  }
  return "";
}

}  // namespace

void RunTimeError(int number, ErrorLocation where) {
  // Never returns; the location is moved into the thrown object.
  throw RunTimeFailure{number, std::move(where)};
}

std::string ErrorReportText(int number, const ErrorLocation& where) {
  const char* meaning = Meaning(number);
  // Always two digits, with a leading zero: 5 gives "05" and 53 gives "53".
  char digits[3] = {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10),
                    '\0'};
  std::string head;
  if (meaning == nullptr) {
    head.assign("Unprintable error");
    meaning = "unknown error";
  } else {
    head.assign("Error ").append(digits).append(" occurred");
  }
  std::string location;
  if (where.action != FileAction::kNone) {
    location.append(" while ").append(ActionWord(where.action)).append(" ");
    location.append(where.name).append(" (").append(where.host_path).append(")");
  }
  std::string tail(": ");
  tail.append(meaning);
  if (!where.detail.empty()) tail.append(" (").append(where.detail).append(")");
  return head.append(location).append(tail);
}

int WriteErrorNumber(int errno_value) {
  // A used-up quota counts as a full disk.
  return (errno_value == ENOSPC || errno_value == EDQUOT) ? kErrDiskFull : kErrDeviceIo;
}

int OpenErrorNumber(int errno_value) {
  // Only a missing name is "not found"; a refusal such as EACCES becomes an access error.
  return errno_value == ENOENT ? kErrFileNotFound : kErrPathFileAccess;
}

std::string ReadErrorDetail(int errno_value) {
  if (errno_value == ENODEV) return "a device, not a file";
  if (errno_value == EFBIG) return "more bytes than a file read whole may hold";
  return "";
}

}  // namespace text
