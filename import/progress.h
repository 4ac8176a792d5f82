// Progress lines on stderr, for reading and writing large files: shown only
// when stderr is a terminal, so logs and pipes stay clean.
#ifndef IMPORT_PROGRESS_H_
#define IMPORT_PROGRESS_H_

#include <cstdint>
#include <ostream>
#include <string>

namespace survey_import {

class Progress {
 public:
  // Silent.
  Progress() = default;
  // Shows on `out` while `enabled`.
  Progress(std::ostream* out, bool enabled) : out_(out), enabled_(enabled && out != nullptr) {}

  // `fraction` of the input read, 0 to 1.
  void Reading(double fraction);
  // `done` of `total` case files written.
  void Writing(std::int64_t done, std::int64_t total);
  // Clears the progress line before other messages.
  void Clear();

 private:
  void Show(const std::string& line);

  std::ostream* out_ = nullptr;
  bool enabled_ = false;
  int lastPercent_ = -1;
  std::string phase_;
  bool shown_ = false;
};

// Whether stderr is a terminal and the input large enough to be worth a
// progress line.
bool WantsProgress(std::int64_t inputBytes);

}  // namespace survey_import

#endif  // IMPORT_PROGRESS_H_
