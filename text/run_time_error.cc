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
  throw RunTimeFailure{number, std::move(where)};
}

std::string ErrorReportText(int number, const ErrorLocation& where) {
  const char* meaning = Meaning(number);
  std::string line;
  if (meaning == nullptr) {
    line = "Unprintable error";
    meaning = "unknown error";
  } else {
    line = "Error ";
    line.push_back(static_cast<char>('0' + number / 10 % 10));
    line.push_back(static_cast<char>('0' + number % 10));
    line += " occurred";
  }
  if (where.action != FileAction::kNone) {
    line += " while ";
    line += ActionWord(where.action);
    line += ' ';
    line += where.name;
    line += " (";
    line += where.host_path;
    line += ')';
  }
  line += ": ";
  line += meaning;
  if (!where.detail.empty()) {
    line += " (";
    line += where.detail;
    line += ')';
  }
  return line;
}

int WriteErrorNumber(int errno_value) {
  return (errno_value == ENOSPC || errno_value == EDQUOT) ? kErrDiskFull : kErrDeviceIo;
}

int OpenErrorNumber(int errno_value) {
  return errno_value == ENOENT ? kErrFileNotFound : kErrPathFileAccess;
}

}  // namespace text
