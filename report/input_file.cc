/*
 * Reads a file through the platform and turns a failed read into a ReportError with a readable
 * reason, so callers get either the bytes or an exception.
 */
#include "report/input_file.h"

#include <cerrno>
#include <cstring>

#include "report/report_error.h"

namespace report {

std::string ReadInputFile(const std::string& path, text::Platform& platform) {
  std::string bytes;
  text::IoStatus status = platform.ReadWholeFile(path, &bytes);
  if (!status.ok) {
    // The two common mistakes get plain wording; other error numbers use the system's text.
    std::string reason = status.error == ENOENT   ? "no such file"
                         : status.error == EISDIR ? "is a directory, not a file"
                                                  : std::strerror(status.error);
    throw ReportError(path, 0, "cannot be read: " + reason);
  }
  return bytes;
}

}  // namespace report
