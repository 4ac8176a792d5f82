/*
 * Reads input files through the platform it is handed, whole or in pieces from a file kept open,
 * and turns each failed status into a ReportError with the path.
 */
#include "report/input_file.h"

#include <cerrno>
#include <cstring>

#include "report/report_error.h"

namespace report {

namespace {

// Two common errors get plain words; the rest take the system's text.
[[noreturn]] void FailReading(const std::string& path, int error) {
  std::string reason = error == ENOENT   ? "no such file"
                       : error == EISDIR ? "is a directory, not a file"
                                         : std::strerror(error);
  throw ReportError(path, 0, "cannot be read: " + reason);
}

}  // namespace

std::string ReadInputFile(const std::string& path, text::Platform& platform) {
  std::string bytes;
  text::IoStatus status = platform.ReadWholeFile(path, &bytes);
  if (!status.ok) FailReading(path, status.error);
  return bytes;
}

OpenedInputFile::OpenedInputFile(const std::string& path, text::Platform& platform)
    : path_(path), platform_(platform) {
  // A throw here leaves the object unconstructed, so its destructor never runs and Close is not
  // called.
  text::IoStatus opened = platform_.OpenForReading(path, &file_);
  if (!opened.ok) FailReading(path, opened.error);
}

std::string OpenedInputFile::ReadNext(std::size_t max_bytes) {
  std::string bytes;
  text::IoStatus read = platform_.ReadNext(file_.fd, max_bytes, &bytes);
  if (!read.ok) FailRead(read.error);
  return bytes;
}

// Public so that callers reading through platform() and file() can report failures alike.
void OpenedInputFile::FailRead(int error) const { FailReading(path_, error); }

}  // namespace report
