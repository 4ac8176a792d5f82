// Reading the report's input files: whole (codebooks, label texts) or line
// by line (results files), through the platform seam where it can make a
// read fail. Only files that end are read: a regular file or a pipe, never
// a directory or a device, and never more than a bound.
#ifndef REPORT_INPUT_FILE_H_
#define REPORT_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "text/platform.h"

namespace report {

// The largest input read whole.
inline constexpr std::size_t kLargestWholeInput = std::size_t{1} << 30;

// Throws ReportError naming `path` when it is missing, a directory, a
// device or anything else but a regular file (or a pipe, where
// `pipeTaken`: a reader that bounds what it takes).
void CheckReadableFile(const std::string& path, bool pipeTaken);

// The bytes of the regular file at `path`; throws ReportError naming it
// when it is missing, not a regular file, unreadable or larger than
// kLargestWholeInput.
std::string ReadInputFile(const std::string& path, text::Platform& platform = text::RealPlatform());

// The lines of an input, one at a time.
class InputLines {
 public:
  virtual ~InputLines() = default;
  // The next line without its "\n"; false at the end of the input. A last
  // line without "\n" comes with `*cut` set. Throws ReportError for a read
  // that fails or a line longer than the bound.
  virtual bool Next(std::string* line, bool* cut) = 0;
};

// The lines of a text in memory.
class TextLines : public InputLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}
  bool Next(std::string* line, bool* cut) override;

 private:
  std::string_view text_;
};

// The lines of a file, read in chunks; a line longer than `longest` bytes
// is refused as `tooLong` (a message naming what the file is not).
class FileLines : public InputLines {
 public:
  // Throws ReportError as CheckReadableFile does (a pipe is taken), or
  // when it cannot be opened.
  FileLines(const std::string& path, std::size_t longest, std::string tooLong);
  ~FileLines() override;
  FileLines(const FileLines&) = delete;
  FileLines& operator=(const FileLines&) = delete;
  bool Next(std::string* line, bool* cut) override;

 private:
  bool Fill();

  std::string path_;
  std::size_t longest_;
  std::string tooLong_;
  std::FILE* file_ = nullptr;
  std::string buffer_;
  std::size_t at_ = 0;  // the next unread byte of buffer_
  bool ended_ = false;
  std::int64_t line_ = 0;
};

}  // namespace report

#endif  // REPORT_INPUT_FILE_H_
