// Reading an input file, whole or piece by piece, through the platform seam
// so that tests can make a read fail.
#ifndef REPORT_INPUT_FILE_H_
#define REPORT_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/platform.h"

namespace report {

// The bytes of the file at `path`; throws ReportError naming it when it is
// missing, a directory, a device or unreadable (a pipe is read no further
// than text::kMaxWholeRead).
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

// The lines of an input, one at a time.
class InputLines {
 public:
  virtual ~InputLines() = default;
  // The next line without its "\n"; false at the end of the input. A last
  // line without "\n" comes with `*cut` set. Throws ReportError for a read
  // that fails or a line longer than the bound.
  virtual bool Next(std::string* line, bool* cut) = 0;
  // The share of the input taken so far, 0 to 1; negative where its length
  // is not known (a pipe).
  virtual double Fraction() const = 0;
};

// The lines of a text in memory.
class TextLines : public InputLines {
 public:
  explicit TextLines(std::string_view text) : text_(text), size_(text.size()) {}
  bool Next(std::string* line, bool* cut) override;
  double Fraction() const override {
    return size_ == 0 ? 1.0
                      : static_cast<double>(size_ - text_.size()) / static_cast<double>(size_);
  }

 private:
  std::string_view text_;
  std::size_t size_;
};

// The lines of a file, read in chunks. A line longer than `longest` bytes
// is refused with `tooLong` (what the file then is not), so that a file
// without end (a device, a pipe) is read no further than that.
class FileLines : public InputLines {
 public:
  FileLines(const std::string& path, text::Platform& platform, std::size_t longest,
            std::string tooLong);
  bool Next(std::string* line, bool* cut) override;
  double Fraction() const override;

 private:
  bool Fill();

  OpenedInputFile file_;
  std::string path_;
  std::size_t longest_;
  std::string tooLong_;
  std::string buffer_;
  std::size_t at_ = 0;  // the next unread byte of buffer_
  bool ended_ = false;
  std::int64_t line_ = 0;
  std::int64_t filled_ = 0;  // bytes read from the file
};

}  // namespace report

#endif  // REPORT_INPUT_FILE_H_
