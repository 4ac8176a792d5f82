// Helpers shared by the fuzz targets: cutting one fuzz input into the parts
// of a small survey, a scratch directory per process, and a platform that
// feeds scripted answers and presses a key after a fixed number of polls so
// that no input can make a run take unbounded time.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_platform.h"

namespace fuzz_support {

// Parts of an input are separated by this line; the seeds use it and the
// dictionaries name it, so mutations keep the parts apart.
inline constexpr std::string_view kPartSeparator = "\n~~~\n";

inline std::vector<std::string> SplitParts(const std::uint8_t* data, std::size_t size,
                                           std::size_t max_parts) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  while (parts.size() + 1 < max_parts) {
    std::size_t at = all.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(all.substr(0, at));
    all.remove_prefix(at + kPartSeparator.size());
  }
  parts.emplace_back(all);
  while (parts.size() < max_parts) parts.emplace_back();
  return parts;
}

// Answer lines as the real platform hands them over: split at LF, a
// trailing CR dropped, a last line without LF kept when not empty.
inline std::vector<std::string> AnswerLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::string line(text.substr(0, lf));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// One scratch directory per fuzzing process, emptied before every input.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mvfuzz.XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) abort();
    path_ = made;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  void Clear() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
      std::filesystem::remove_all(entry.path(), ec);
    }
  }
  std::string Make(const std::string& sub) const {
    std::string p = path_ + "/" + sub;
    std::filesystem::create_directories(p);
    return p;
  }

 private:
  std::string path_;
};

// The process's scratch directory, made and entered on first use: the
// targets name their files relative to it. Never freed, as libFuzzer may
// end the process from anywhere.
inline ScratchDir& EnterScratchDir() {
  static ScratchDir* scratch = [] {
    auto* made = new ScratchDir();
    if (chdir(made->path().c_str()) != 0) abort();
    return made;
  }();
  return *scratch;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  fclose(f);
}

inline bool ReadFile(const std::string& path, std::string* bytes) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes->clear();
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
  fclose(f);
  return true;
}

// Scripted answers; no key for the first `quiet_polls` polls, then a key on
// every poll. A run therefore examines at most `quiet_polls` pairs.
class BoundedPlatform : public testing_support::FakePlatform {
 public:
  int quiet_polls = 6;
  int polls = 0;
  // Answer lines asked for, the last one past the end included.
  int answers_read = 0;
  std::string PollKey() override {
    ++polls;
    return polls > quiet_polls ? std::string("x") : std::string();
  }
  std::optional<std::string> ReadAnswerLine() override {
    ++answers_read;
    return FakePlatform::ReadAnswerLine();
  }
};

// A finding: print what was wrong and abort, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
  fprintf(stderr, "\n*** invariant broken: %s\n", what);
  if (!detail.empty()) {
    fprintf(stderr, "--- detail (%zu bytes) ---\n", detail.size());
    fwrite(detail.data(), 1, detail.size() > 4000 ? 4000 : detail.size(), stderr);
    fprintf(stderr, "\n---\n");
  }
  abort();
}

// True when `console` ends with the error report: CR LF, "Error NN occurred"
// or "Unprintable error", the rest of the line, CR LF. A name in the
// location part may itself hold odd bytes, so the head is searched for.
inline bool EndsWithErrorReport(std::string_view console) {
  if (console.size() < 4 || console.substr(console.size() - 2) != "\r\n") return false;
  std::string_view body = console.substr(0, console.size() - 2);
  std::size_t error = body.rfind("\r\nError ");
  std::size_t unprintable = body.rfind("\r\nUnprintable error");
  std::size_t at;
  if (error == std::string_view::npos && unprintable == std::string_view::npos) return false;
  if (error == std::string_view::npos) {
    at = unprintable;
  } else if (unprintable == std::string_view::npos) {
    at = error;
  } else {
    at = error > unprintable ? error : unprintable;
  }
  std::string_view report = body.substr(at + 2);
  if (report.substr(0, 6) == "Error ") {
    if (report.size() < 17) return false;
    if (report[6] < '0' || report[6] > '9' || report[7] < '0' || report[7] > '9') return false;
    if (report.substr(8, 9) != " occurred") return false;
  }
  return true;
}

}  // namespace fuzz_support

#endif  // FUZZ_FUZZ_SUPPORT_H_
