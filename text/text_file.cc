#include "text/text_file.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/answers.h"

namespace text {

namespace {

constexpr char kCtrlZ = '\x1A';

bool IsLineEndChar(char c) { return c == '\r' || c == '\n'; }

// The first CR or LF from `p` on, or `end`. Eight bytes at a time: the
// lowest byte below 14 that a word holds is found by the borrow of a
// subtraction (bytes of 128 and above never count), and only such a byte
// can be a line end.
const char* FindLineEnd(const char* p, const char* const end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    const std::uint64_t below = (word - 14 * kOnes) & ~word & kHighs;
    if (below == 0) {
      p += 8;
      continue;
    }
    p += std::countr_zero(below) / 8;
    if (IsLineEndChar(*p)) return p;
    ++p;
  }
  while (p < end && !IsLineEndChar(*p)) ++p;
  return p;
}

// The position after the line end that starts at `p` (CR LF, a lone CR or a
// lone LF); `p` itself when none starts there.
std::size_t PastLineEnd(const std::string& data, std::size_t p) {
  if (p >= data.size()) return p;
  if (data[p] == '\r') return p + 1 < data.size() && data[p + 1] == '\n' ? p + 2 : p + 1;
  return data[p] == '\n' ? p + 1 : p;
}

}  // namespace

InputTextFile::InputTextFile(std::string bytes, std::string name, std::string host_path)
    : data_(std::move(bytes)), name_(std::move(name)), host_path_(std::move(host_path)) {
  // Everything from the first Ctrl-Z on is not data.
  std::size_t stop = data_.find(kCtrlZ);
  if (stop != std::string::npos) data_.resize(stop);
}

bool InputTextFile::AtEnd() const { return pos_ >= data_.size(); }

bool InputTextFile::OnlyBlanksLeft() const {
  for (std::size_t p = pos_; p < data_.size(); ++p) {
    char c = data_[p];
    if (c != ' ' && c != '\t' && !IsLineEndChar(c)) return false;
  }
  return true;
}

std::int64_t InputTextFile::LinesLeft() const {
  std::int64_t lines = 0;
  std::size_t p = pos_;
  while (p < data_.size()) {
    p = static_cast<std::size_t>(FindLineEnd(data_.data() + p, data_.data() + data_.size()) - data_.data());
    ++lines;
    p = PastLineEnd(data_, p);
  }
  return lines;
}

void InputTextFile::PastEnd() const {
  RunTimeError(kErrInputPastEnd, ErrorLocation{FileAction::kReading, name_, host_path_, ""});
}

bool InputTextFile::AtLineEnd() const { return pos_ < data_.size() && IsLineEndChar(data_[pos_]); }

void InputTextFile::ConsumeLineEnd() { pos_ = PastLineEnd(data_, pos_); }

std::string_view InputTextFile::ReadLineView() {
  if (AtEnd()) PastEnd();
  const std::size_t start = pos_;
  const char* p = FindLineEnd(data_.data() + start, data_.data() + data_.size());
  pos_ = static_cast<std::size_t>(p - data_.data());
  std::string_view line = std::string_view(data_).substr(start, pos_ - start);
  ConsumeLineEnd();
  return line;
}

void InputTextFile::SkipSeparatorAfterItem() {
  while (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
  if (pos_ < data_.size() && data_[pos_] == ',') {
    ++pos_;
  } else {
    ConsumeLineEnd();
  }
}

std::string InputTextFile::ReadTextItem() {
  if (AtEnd()) PastEnd();
  while (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
  std::string text;
  if (pos_ < data_.size() && data_[pos_] == '"') {
    ++pos_;
    std::size_t start = pos_;
    // A quote left open closes at the line end.
    while (pos_ < data_.size() && data_[pos_] != '"' && !IsLineEndChar(data_[pos_])) ++pos_;
    text = data_.substr(start, pos_ - start);
    if (pos_ < data_.size() && data_[pos_] == '"') {
      ++pos_;
      // Whatever stands between the closing quote and the separator is dropped.
      while (pos_ < data_.size() && data_[pos_] != ',' && !IsLineEndChar(data_[pos_])) ++pos_;
    }
  } else {
    std::size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != ',' && !IsLineEndChar(data_[pos_])) ++pos_;
    text = data_.substr(start, pos_ - start);
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  SkipSeparatorAfterItem();
  return text;
}

std::int32_t InputTextFile::ReadNumberItem() {
  if (AtEnd()) PastEnd();
  while (pos_ < data_.size() &&
         (data_[pos_] == ' ' || data_[pos_] == '\t' || IsLineEndChar(data_[pos_]))) {
    ++pos_;
  }
  // Only separators were left: the number itself would lie past the end.
  if (AtEnd()) PastEnd();
  std::size_t start = pos_;
  while (pos_ < data_.size() && data_[pos_] != ' ' && data_[pos_] != ',' &&
         !IsLineEndChar(data_[pos_])) {
    ++pos_;
  }
  std::int32_t value = 0;
  try {
    value = WholeNumberValue(std::string_view(data_).substr(start, pos_ - start));
  } catch (const RunTimeFailure& failure) {
    // Name the file in the report.
    RunTimeError(failure.number, ErrorLocation{FileAction::kReading, name_, host_path_, ""});
  }
  SkipSeparatorAfterItem();
  return value;
}

}  // namespace text
