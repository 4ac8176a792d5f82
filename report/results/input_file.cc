/*
 * Gets file bytes through the platform object and turns failed reads into ReportErrors that name
 * the path. A file is taken whole, in pieces, or line by line from a buffer that is refilled in
 * chunks. The line readers keep a position between calls, so lines come once and in order.
 */
#include "report/results/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "report/report_error.h"

namespace report {

namespace {

[[noreturn]] void FailReading(const std::string& path, int error) {
  std::string reason = error == ENOENT   ? "no such file"
                       : error == EISDIR ? "is a directory, not a file"
                       : error == ENODEV ? "it is a device, not a file"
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

// When opening fails the constructor throws, and the destructor then does not run, so no file is
// closed that was not opened.
OpenedInputFile::OpenedInputFile(const std::string& path, text::Platform& platform)
    : path_(path), platform_(platform) {
  text::IoStatus opened = platform_.OpenForReading(path, &file_);
  if (!opened.ok) FailReading(path, opened.error);
}

std::string OpenedInputFile::ReadNext(std::size_t max_bytes) {
  std::string bytes;
  text::IoStatus read = platform_.ReadNext(file_.fd, max_bytes, &bytes);
  if (!read.ok) FailRead(read.error);
  return bytes;
}

void OpenedInputFile::FailRead(int error) const { FailReading(path_, error); }

// "a\nb" gives "a" and then "b" with `*cut` set; "a\n" gives just "a", with no empty line after
// it. A "\r" stays in the line.
bool TextLines::Next(std::string* line, bool* cut) {
  if (text_.empty()) return false;
  const std::size_t stop = text_.find('\n');
  *cut = stop == std::string_view::npos;
  line->assign(text_.substr(0, stop));
  text_.remove_prefix(*cut ? text_.size() : stop + 1);
  return true;
}

FileLines::FileLines(const std::string& path, text::Platform& platform, std::size_t longest,
                     std::string tooLong)
    : file_(path, platform), path_(path), longest_(longest), tooLong_(std::move(tooLong)) {}

// Drops the bytes already taken before adding a chunk, so positions in buffer_ from before the
// call shift down by the old at_.
bool FileLines::Fill() {
  if (ended_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  const std::string chunk = file_.ReadNext(std::size_t{1} << 20);
  if (chunk.empty()) {
    ended_ = true;
    return false;
  }
  buffer_ += chunk;
  filled_ += static_cast<std::int64_t>(chunk.size());
  return true;
}

double FileLines::Fraction() const {
  const std::int64_t length = file_.file().length;
  if (length < 0) return -1.0;
  if (length == 0) return 1.0;
  // Buffered bytes not yet handed out do not count: 600 read with 200 unread of 1000 gives 0.4.
  const auto taken = filled_ - static_cast<std::int64_t>(buffer_.size() - at_);
  // A file that grows while it is read could pass its opening length, hence the cap at 1.
  return std::min(1.0, static_cast<double>(taken) / static_cast<double>(length));
}

bool FileLines::Next(std::string* line, bool* cut) {
  std::size_t searched = at_;
  for (;;) {
    const std::size_t stop = buffer_.find('\n', searched);
    if (stop != std::string::npos) {
      if (stop - at_ > longest_) throw ReportError(path_, line_ + 1, tooLong_);
      line->assign(buffer_, at_, stop - at_);
      at_ = stop + 1;
      *cut = false;
      ++line_;
      return true;
    }
    // Checked before reading on, so a line without end stops here instead of filling memory.
    if (buffer_.size() - at_ > longest_) throw ReportError(path_, line_ + 1, tooLong_);
    const std::size_t before = at_;
    // Bytes already searched are not searched again. With at_ 10 and 50 bytes buffered, the search
    // resumes at 40 once Fill has dropped the first 10.
    searched = buffer_.size();
    if (!Fill()) break;
    searched -= before;
  }
  if (at_ == buffer_.size()) return false;
  line->assign(buffer_, at_, std::string::npos);
  at_ = buffer_.size();
  *cut = true;
  ++line_;
  return true;
}

}  // namespace report
