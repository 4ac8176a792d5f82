#include "report/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "report/report_error.h"

namespace report {

namespace {

std::string Reason(int error) {
  return error == ENOENT ? "no such file" : error == EISDIR ? "is a directory, not a file"
                                                             : std::strerror(error);
}

}  // namespace

void CheckReadableFile(const std::string& path, bool pipeTaken) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    throw ReportError(path, 0, "cannot be read: " + Reason(errno));
  }
  if (S_ISDIR(status.st_mode)) throw ReportError(path, 0, "cannot be read: " + Reason(EISDIR));
  // A device such as /dev/zero never ends.
  if (!S_ISREG(status.st_mode) && !(pipeTaken && S_ISFIFO(status.st_mode))) {
    throw ReportError(path, 0, S_ISFIFO(status.st_mode)
                                   ? std::string("cannot be read: it is a pipe, not a file")
                                   : "cannot be read: it is a device or special file, not a file");
  }
}

std::string ReadInputFile(const std::string& path, text::Platform& platform) {
  CheckReadableFile(path, false);
  std::string bytes;
  text::IoStatus status = platform.ReadWholeFile(path, &bytes);
  if (!status.ok) throw ReportError(path, 0, "cannot be read: " + Reason(status.error));
  if (bytes.size() > kLargestWholeInput) {
    throw ReportError(path, 0, "is larger than " + std::to_string(kLargestWholeInput >> 20) +
                                   " MiB, far more than any file of its kind");
  }
  return bytes;
}

bool TextLines::Next(std::string* line, bool* cut) {
  if (text_.empty()) return false;
  const std::size_t stop = text_.find('\n');
  *cut = stop == std::string_view::npos;
  line->assign(text_.substr(0, stop));
  text_.remove_prefix(*cut ? text_.size() : stop + 1);
  return true;
}

FileLines::FileLines(const std::string& path, std::size_t longest, std::string tooLong)
    : path_(path), longest_(longest), tooLong_(std::move(tooLong)) {
  CheckReadableFile(path, true);
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) throw ReportError(path, 0, "cannot be read: " + Reason(errno));
}

FileLines::~FileLines() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileLines::Fill() {
  if (ended_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  const std::size_t had = buffer_.size();
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  buffer_.resize(had + kChunk);
  const std::size_t got = std::fread(buffer_.data() + had, 1, kChunk, file_);
  buffer_.resize(had + got);
  if (got == 0) {
    if (std::ferror(file_)) throw ReportError(path_, line_ + 1, "cannot be read: " + Reason(errno));
    ended_ = true;
    return false;
  }
  return true;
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
    if (buffer_.size() - at_ > longest_) throw ReportError(path_, line_ + 1, tooLong_);
    searched = buffer_.size();
    const std::size_t before = at_;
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
