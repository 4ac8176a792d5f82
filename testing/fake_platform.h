// A platform for tests: scripted answers and key presses, a captured
// console and stderr, a fixed clock, and files that are real (tests use a
// temporary directory) but can be made to fail: the N-th open, read, write,
// close, rename or removal of a chosen file, the making of a directory, or
// a write to the console reports an errno such as EIO or ENOSPC, as a
// failing disk would.
#ifndef TESTING_FAKE_PLATFORM_H_
#define TESTING_FAKE_PLATFORM_H_

#include <cerrno>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "text/posix_platform.h"

namespace testing_support {

// kOpen is any open of a file, for reading or writing; kRead any read of
// one; kMakeDirectory the making of a unique directory (its prefix is the
// path matched).
enum class FaultOp { kOpen, kRead, kWrite, kClose, kRename, kRemove, kMakeDirectory,
                     kConsoleWrite };

// Every operation on files, for a sweep of faults.
inline constexpr FaultOp kFileFaultOps[] = {FaultOp::kOpen,   FaultOp::kRead,
                                            FaultOp::kWrite,  FaultOp::kClose,
                                            FaultOp::kRename, FaultOp::kRemove,
                                            FaultOp::kMakeDirectory};

class FakePlatform : public text::PosixPlatform {
 public:
  std::deque<std::string> answers;
  std::string keys;  // one byte per poll
  int polls_before_keys = 0;  // polls that find no key before `keys` are read
  std::string console;
  std::string errors;
  text::ClockReading clock{2026, 12, 23, 8, 5, 9, 0};
  // The steady clock: `steady_ns`, which each reading then moves on by
  // `steady_step_ns`.
  std::int64_t steady_ns = 0;
  std::int64_t steady_step_ns = 0;
  // Stderr as a terminal of this many columns.
  bool error_terminal = false;
  int error_columns = 80;
  bool utf8 = false;
  bool key_mode = false;  // between EnterKeyMode and LeaveKeyMode
  // When not 0, the output directory is locked by this process.
  int lock_holder = 0;

  // The `nth` call (from 1) of `op` on a file whose host path contains
  // `path_part` (any file when empty; ignored for the console) fails with
  // `error`, and so does every later one when `sticky`. A failing write
  // writes its first `keep` bytes only (a disk filling up in the middle); a
  // failing close still closes; a failing rename or removal leaves the names
  // as they were.
  void Fail(FaultOp op, int nth, int error, std::string path_part = "", bool sticky = false,
            std::size_t keep = 0) {
    faults_.push_back({op, std::move(path_part), nth, error, sticky, keep, 0});
  }
  // Host paths renamed into place, in order.
  std::vector<std::string> renamed;
  // How many calls an injected fault has failed.
  int faults_hit = 0;

  text::IoStatus ReadWholeFile(const std::string& path, std::string* bytes) override {
    if (int e = Injected(FaultOp::kOpen, path)) return {false, e};
    if (int e = Injected(FaultOp::kRead, path)) return {false, e};
    return PosixPlatform::ReadWholeFile(path, bytes);
  }
  text::IoStatus OpenForReading(const std::string& path, text::InputFile* file) override {
    if (int e = Injected(FaultOp::kOpen, path)) return {false, e};
    text::IoStatus s = PosixPlatform::OpenForReading(path, file);
    if (s.ok) paths_[file->fd] = path;
    return s;
  }
  text::IoStatus ReadNext(int fd, std::size_t max_bytes, std::string* bytes) override {
    if (int e = Injected(FaultOp::kRead, PathOf(fd))) return {false, e};
    return PosixPlatform::ReadNext(fd, max_bytes, bytes);
  }
  text::IoStatus ReadAt(int fd, std::int64_t offset, std::size_t size,
                        std::string* bytes) override {
    if (int e = Injected(FaultOp::kRead, PathOf(fd))) return {false, e};
    return PosixPlatform::ReadAt(fd, offset, size, bytes);
  }
  text::IoStatus OpenForWriting(const std::string& path, text::OpenKind kind, int* fd) override {
    if (int e = Injected(FaultOp::kOpen, path)) return {false, e};
    text::IoStatus s = PosixPlatform::OpenForWriting(path, kind, fd);
    if (s.ok) paths_[*fd] = path;
    return s;
  }
  text::IoStatus MakeUniqueDirectory(const std::string& prefix, unsigned mode,
                                     std::string* path) override {
    if (int e = Injected(FaultOp::kMakeDirectory, prefix)) return {false, e};
    return PosixPlatform::MakeUniqueDirectory(prefix, mode, path);
  }
  text::IoStatus OpenReplacement(const std::string& path, text::Replacement* r) override {
    if (int e = Injected(FaultOp::kOpen, path)) return {false, e};
    text::IoStatus s = PosixPlatform::OpenReplacement(path, r);
    if (s.ok) paths_[r->fd] = r->temp_path.empty() ? r->final_path : r->temp_path;
    return s;
  }
  // Every file call goes through the faults above, in the order it comes:
  // none is made ahead on other threads.
  bool ReadsFromAnyThread() override { return false; }
  text::IoStatus WriteAll(int fd, std::string_view bytes) override {
    std::size_t keep = 0;
    if (int e = Injected(FaultOp::kWrite, PathOf(fd), &keep)) {
      (void)PosixPlatform::WriteAll(fd, bytes.substr(0, keep));
      return {false, e};
    }
    return PosixPlatform::WriteAll(fd, bytes);
  }
  text::IoStatus WriteAt(int fd, std::int64_t offset, std::string_view bytes) override {
    if (int e = Injected(FaultOp::kWrite, PathOf(fd))) return {false, e};
    return PosixPlatform::WriteAt(fd, offset, bytes);
  }
  text::IoStatus Close(int fd) override {
    const std::string path = PathOf(fd);
    paths_.erase(fd);
    text::IoStatus s = PosixPlatform::Close(fd);
    if (int e = Injected(FaultOp::kClose, path)) return {false, e};
    return s;
  }
  text::IoStatus Rename(const std::string& from, const std::string& to) override {
    if (int e = Injected(FaultOp::kRename, to)) return {false, e};
    text::IoStatus s = PosixPlatform::Rename(from, to);
    if (s.ok) renamed.push_back(to);
    return s;
  }
  text::IoStatus Remove(const std::string& path) override {
    if (int e = Injected(FaultOp::kRemove, path)) return {false, e};
    return PosixPlatform::Remove(path);
  }
  text::IoStatus LockDirectory(const std::string&, int* holder_pid) override {
    *holder_pid = lock_holder;
    return lock_holder == 0 ? text::IoStatus{} : text::IoStatus{false, EWOULDBLOCK};
  }

  text::ClockReading Now() override { return clock; }
  std::int64_t SteadyNanoseconds() override {
    const std::int64_t now = steady_ns;
    steady_ns += steady_step_ns;
    return now;
  }
  text::IoStatus ConsoleWrite(std::string_view bytes) override {
    if (int e = Injected(FaultOp::kConsoleWrite, "")) return {false, e};
    console.append(bytes);
    return {};
  }
  void WriteErrorBytes(std::string_view bytes) override { errors.append(bytes); }
  bool ConsoleIsTerminal() override { return false; }
  bool ErrorIsTerminal() override { return error_terminal; }
  int ErrorTerminalColumns() override { return error_terminal ? error_columns : 0; }
  bool ErrorIsConsole() override { return false; }
  bool ConsoleIsUtf8() override { return utf8; }
  bool InputIsTerminal() override { return false; }
  std::optional<std::string> ReadAnswerLine() override {
    if (answers.empty()) return std::nullopt;
    std::string line = answers.front();
    answers.pop_front();
    return line;
  }
  std::string PollKey() override {
    if (polls_before_keys > 0) {
      --polls_before_keys;
      return "";
    }
    if (keys.empty()) return "";
    std::string key(1, keys.front());
    keys.erase(0, 1);
    return key;
  }
  void EnterKeyMode() override { key_mode = true; }
  void LeaveKeyMode() override { key_mode = false; }
  // Not a terminal: there is no type-ahead to drop.
  void DiscardTypeAhead() override {}

 private:
  struct Fault {
    FaultOp op;
    std::string path_part;
    int nth;
    int error;
    bool sticky;
    std::size_t keep;
    int calls;
  };

  std::string PathOf(int fd) const {
    auto it = paths_.find(fd);
    return it == paths_.end() ? std::string() : it->second;
  }
  // The errno of the first fault that hits this call, else 0; `keep` gets
  // its count of bytes still written.
  int Injected(FaultOp op, const std::string& path, std::size_t* keep = nullptr) {
    int error = 0;
    for (Fault& f : faults_) {
      if (f.op != op) continue;
      if (op != FaultOp::kConsoleWrite && path.find(f.path_part) == std::string::npos) continue;
      ++f.calls;
      if (error == 0 && (f.calls == f.nth || (f.sticky && f.calls > f.nth))) {
        error = f.error;
        if (keep != nullptr) *keep = f.keep;
        ++faults_hit;
      }
    }
    return error;
  }

  std::vector<Fault> faults_;
  std::map<int, std::string> paths_;
};

}  // namespace testing_support

#endif  // TESTING_FAKE_PLATFORM_H_
