// Reading text files: lines, comma- or line-separated items and the end of
// data. A line ends at CR LF, a lone CR or a lone LF; the last line may lack
// its line end; a Ctrl-Z byte ends the data.
#ifndef TEXT_TEXT_FILE_H_
#define TEXT_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/run_time_error.h"

namespace text {

class InputTextFile {
 public:
  InputTextFile() = default;
  // `bytes` is the whole file; `name` and `host_path` name it in reports.
  InputTextFile(std::string bytes, std::string name, std::string host_path);

  // True when no data is left: every byte before the first Ctrl-Z is read.
  bool AtEnd() const;
  // True when what is left holds nothing but blanks, tabs and line ends.
  bool OnlyBlanksLeft() const;
  // How many lines ReadLine would still give.
  std::int64_t LinesLeft() const;
  // The next line without its line end; error 62 when no data is left.
  std::string ReadLine() { return std::string(ReadLineView()); }
  // The same line in place, valid for as long as the file lives (a case
  // file's thousands of lines are parsed without a copy each).
  std::string_view ReadLineView();
  // A text item: leading blanks skipped (not line ends), either quoted or
  // running to the next "," or line end, trailing blanks dropped.
  std::string ReadTextItem();
  // A number item read as a whole number (error 6 when it does not fit 32
  // bits).
  std::int32_t ReadNumberItem();

  const std::string& name() const { return name_; }
  const std::string& host_path() const { return host_path_; }

 private:
  [[noreturn]] void PastEnd() const;
  void SkipSeparatorAfterItem();
  bool AtLineEnd() const;
  void ConsumeLineEnd();

  std::string data_;  // cut at the first Ctrl-Z
  std::size_t pos_ = 0;
  std::string name_;
  std::string host_path_;
};

}  // namespace text

#endif  // TEXT_TEXT_FILE_H_
