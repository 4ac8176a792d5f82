// A model of the text file rules, written apart from the program's reader,
// for the fuzz targets to compare against.
#ifndef FUZZ_TEXT_MODEL_H_
#define FUZZ_TEXT_MODEL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_model {

inline bool LineEnd(char c) { return c == '\r' || c == '\n'; }

// The lines of a file by the line rules (CR LF, CR or LF; Ctrl-Z ends the
// data), written as a plain split.
inline std::vector<std::string> SplitLines(std::string_view bytes) {
  std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
    }
  }
  if (!data.empty() && data.back() != '\r' && data.back() != '\n') lines.push_back(current);
  return lines;
}

class FileModel {
 public:
  explicit FileModel(std::string_view bytes) : data_(bytes.substr(0, bytes.find('\x1A'))) {}

  bool AtEnd() const { return pos_ >= data_.size(); }

  // Returns false (error 62) when no data is left.
  bool ReadLine(std::string* line) {
    if (AtEnd()) return false;
    std::size_t start = pos_;
    while (pos_ < data_.size() && !LineEnd(data_[pos_])) ++pos_;
    *line = std::string(data_.substr(start, pos_ - start));
    TakeLineEnd();
    return true;
  }

  bool ReadText(std::string* text) {
    if (AtEnd()) return false;
    while (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
    if (pos_ < data_.size() && data_[pos_] == '"') {
      std::size_t start = ++pos_;
      while (pos_ < data_.size() && data_[pos_] != '"' && !LineEnd(data_[pos_])) ++pos_;
      *text = std::string(data_.substr(start, pos_ - start));
      if (pos_ < data_.size() && data_[pos_] == '"') {
        ++pos_;
        while (pos_ < data_.size() && data_[pos_] != ',' && !LineEnd(data_[pos_])) ++pos_;
      }
    } else {
      std::size_t start = pos_;
      while (pos_ < data_.size() && data_[pos_] != ',' && !LineEnd(data_[pos_])) ++pos_;
      std::string t(data_.substr(start, pos_ - start));
      while (!t.empty() && t.back() == ' ') t.pop_back();
      *text = t;
    }
    Separator();
    return true;
  }

  // 0: value, 62: past end, 6: overflow.
  int ReadNumber(std::int32_t* value) {
    if (AtEnd()) return 62;
    while (pos_ < data_.size() &&
           (data_[pos_] == ' ' || data_[pos_] == '\t' || LineEnd(data_[pos_]))) {
      ++pos_;
    }
    if (AtEnd()) return 62;
    std::size_t start = pos_;
    while (pos_ < data_.size() && data_[pos_] != ' ' && data_[pos_] != ',' &&
           !LineEnd(data_[pos_])) {
      ++pos_;
    }
    std::string_view token = data_.substr(start, pos_ - start);
    // The token's number: its own leading blanks, tabs and line feeds are
    // already gone; an optional sign, then digits.
    std::size_t i = 0;
    while (i < token.size() && (token[i] == '\t' || token[i] == '\n' || token[i] == ' ')) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    std::int64_t v = 0;
    bool overflow = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
      if (v <= 2147483648LL) v = v * 10 + (token[i] - '0');
      if (v > 2147483648LL) overflow = true;
    }
    if (!negative && v > 2147483647LL) overflow = true;
    if (overflow) return 6;
    *value = static_cast<std::int32_t>(negative ? -v : v);
    Separator();
    return 0;
  }

 private:
  void TakeLineEnd() {
    if (pos_ < data_.size() && data_[pos_] == '\r') {
      ++pos_;
      if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    } else if (pos_ < data_.size() && data_[pos_] == '\n') {
      ++pos_;
    }
  }
  void Separator() {
    while (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;
    if (pos_ < data_.size() && data_[pos_] == ',') {
      ++pos_;
    } else {
      TakeLineEnd();
    }
  }

  std::string_view data_;
  std::size_t pos_ = 0;
};

}  // namespace fuzz_model

#endif  // FUZZ_TEXT_MODEL_H_
