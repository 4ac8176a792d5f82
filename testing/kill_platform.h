// A platform that ends its own process by a signal at a chosen file
// operation, for the tests of what a run killed at that very point leaves:
// the operation is done first, then the signal raised, so that it arrives
// exactly in the window after it. Meant for a death test's child.
#ifndef TESTING_KILL_PLATFORM_H_
#define TESTING_KILL_PLATFORM_H_

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "testing/fake_platform.h"

namespace testing_support {

enum class KillOp {
  kCreate,      // a new file: an emptying open, or a temporary beside it
  kAppendOpen,  // an open for appending
  kWrite,       // bytes written (all of them)
  kRename,      // a file renamed into place
};

class KillPlatform : public FakePlatform {
 public:
  // The `nth` call (from 1) of `op` on a file whose host path contains
  // `path_part` raises `signal` once it is done.
  void KillAt(KillOp op, std::string path_part, int nth, int signal) {
    op_ = op;
    path_part_ = std::move(path_part);
    nth_ = nth;
    signal_ = signal;
  }

  text::IoStatus OpenForWriting(const std::string& path, text::OpenKind kind, int* fd) override {
    text::IoStatus s = FakePlatform::OpenForWriting(path, kind, fd);
    if (s.ok && kind != text::OpenKind::kReadWrite) {
      Passed(kind == text::OpenKind::kTruncate ? KillOp::kCreate : KillOp::kAppendOpen, path);
    }
    return s;
  }
  text::IoStatus OpenReplacement(const std::string& path, text::Replacement* r) override {
    text::IoStatus s = FakePlatform::OpenReplacement(path, r);
    if (s.ok) Passed(KillOp::kCreate, r->temp_path.empty() ? r->final_path : r->temp_path);
    return s;
  }
  text::IoStatus WriteAll(int fd, std::string_view bytes) override {
    text::IoStatus s = FakePlatform::WriteAll(fd, bytes);
    if (s.ok) Passed(KillOp::kWrite, PathOfFd(fd));
    return s;
  }
  text::IoStatus Rename(const std::string& from, const std::string& to) override {
    text::IoStatus s = FakePlatform::Rename(from, to);
    if (s.ok) Passed(KillOp::kRename, to);
    return s;
  }

 private:
  std::string PathOfFd(int fd) {
    // The path of an open descriptor, whatever opened it.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
  }
  void Passed(KillOp op, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (signal_ == 0 || op != op_ || path.find(path_part_) == std::string::npos) return;
    if (++calls_ == nth_) raise(signal_);
  }

  std::mutex mutex_;
  KillOp op_ = KillOp::kCreate;
  std::string path_part_;
  int nth_ = 0;
  int calls_ = 0;
  int signal_ = 0;
};

}  // namespace testing_support

#endif  // TESTING_KILL_PLATFORM_H_
