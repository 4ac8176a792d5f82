// Reading an input file, whole or piece by piece, through the platform seam
// so that tests can make a read fail.
#ifndef REPORT_INPUT_FILE_H_
#define REPORT_INPUT_FILE_H_

#include <string>

#include "text/platform.h"

namespace report {

// The bytes of the file at `path`; throws ReportError naming it when it is
// missing, a directory or unreadable.
std::string ReadInputFile(const std::string& path, text::Platform& platform = text::RealPlatform());

// A file opened for reading for as long as this lives; every failure throws
// ReportError naming it.
class OpenedInputFile {
 public:
  OpenedInputFile(const std::string& path, text::Platform& platform);
  ~OpenedInputFile() { (void)platform_.Close(file_.fd); }
  OpenedInputFile(const OpenedInputFile&) = delete;
  OpenedInputFile& operator=(const OpenedInputFile&) = delete;

  // The next bytes, at most `max_bytes`; none at the end.
  std::string ReadNext(std::size_t max_bytes);
  // Throws the ReportError of a read that failed with `error`.
  [[noreturn]] void FailRead(int error) const;

  text::Platform& platform() const { return platform_; }
  const text::InputFile& file() const { return file_; }

 private:
  std::string path_;
  text::Platform& platform_;
  text::InputFile file_;
};

}  // namespace report

#endif  // REPORT_INPUT_FILE_H_
