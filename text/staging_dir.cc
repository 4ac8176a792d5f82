#include "text/staging_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

namespace text {

namespace fs = std::filesystem;

namespace {

// The directory OUTDIR names, spelled so that its parent is the directory
// it lives in ("." and "out/" included). Only the name is worked out here
// (links followed); every file operation goes through the platform.
fs::path Target(const std::string& outDir) {
  std::error_code error;
  fs::path target = fs::weakly_canonical(fs::absolute(outDir, error), error);
  if (error) target = fs::absolute(outDir, error).lexically_normal();
  if (target.filename().empty()) target = target.parent_path();
  return target;
}

fs::path ParentOf(const fs::path& target) {
  fs::path parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

std::string Reason(const IoStatus& status) { return std::strerror(status.error); }

// Staging directories inside an existing OUTDIR are ".MARK-PID-XXXXXX";
// beside a new one ".OUT.MARK-PID-XXXXXX".
std::string StagingPrefix(const fs::path& target, bool intoExisting, std::string_view mark) {
  std::string named = std::string(mark) + "-" + std::to_string(getpid()) + "-";
  if (intoExisting) return "." + named;
  return "." + target.filename().string() + "." + named;
}

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// The names in `dir`; none when it cannot be read.
std::vector<std::string> NamesIn(Platform& platform, const std::string& dir) {
  std::string list;
  if (!platform.ListDirectory(dir, &list)) return {};
  return SplitNames(list);
}

std::string Join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

// Removes `dir` and what it holds, as far as it goes. A link is removed,
// never followed.
void RemoveTree(Platform& platform, const std::string& dir) {
  for (const std::string& name : NamesIn(platform, dir)) {
    const std::string entry = Join(dir, name);
    IoStatus removed = platform.Remove(entry);
    if (!removed.ok && (removed.error == EISDIR || removed.error == EPERM)) {
      RemoveTree(platform, entry);
    }
  }
  (void)platform.RemoveDirectory(dir);
}

// Removes, in `dir`, staging directories of this user whose process is
// gone; beside a new OUTDIR only those of its own name.
void RemoveStaleStaging(Platform& platform, const std::string& dir, std::string_view mark,
                        const std::string& outName) {
  for (const std::string& name : NamesIn(platform, dir)) {
    std::optional<pid_t> owner = StagingOwner(name, mark);
    if (!owner) continue;
    if (!outName.empty() && name.rfind("." + outName + ".", 0) != 0) continue;
    const std::string entry = Join(dir, name);
    if (!platform.IsOwnDirectory(entry)) continue;
    if (kill(*owner, 0) == 0 || errno != ESRCH) continue;
    RemoveTree(platform, entry);
  }
}

// The signals that remove the staging directory before the process dies.
constexpr int kStagingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, kept where it can read it without
// allocating: the staging directory's path, while it stands.
char gStagingPath[PATH_MAX];
volatile sig_atomic_t gStagingActive = 0;

// Empties and removes the staging directory with async-signal-safe calls
// only: the platform is not safe to call from a handler. The process then
// dies by the signal.
void RemoveStagingOnSignal(int) {
  if (!gStagingActive) return;
  int dir = open(gStagingPath, O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    alignas(8) char buffer[4096];
    while (true) {
      long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        struct Entry {
          unsigned long long inode;
          long long offset;
          unsigned short length;
          unsigned char type;
          char name[1];
        };
        auto* entry = reinterpret_cast<Entry*>(buffer + at);
        if (std::strcmp(entry->name, ".") != 0 && std::strcmp(entry->name, "..") != 0) {
          unlinkat(dir, entry->name, 0);
        }
        at += entry->length;
      }
    }
    close(dir);
  }
  rmdir(gStagingPath);
  gStagingActive = 0;
}

}  // namespace

std::optional<pid_t> StagingOwner(std::string_view name, std::string_view mark) {
  // "." [OUT "."] MARK "-" PID "-" six characters
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  const std::string marked = std::string(mark) + "-";
  std::size_t at = name.rfind(marked);
  if (at == std::string_view::npos || at == 0 || name[at - 1] != '.') return std::nullopt;
  std::string_view rest = name.substr(at + marked.size());
  std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6) {
    return std::nullopt;
  }
  long long pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > INT_MAX / 10) return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  if (pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

void CheckOutputDir(const std::string& outDir, std::string_view mark, Platform& platform) {
  const fs::path target = Target(outDir);
  const std::string targetPath = target.string();
  if (platform.IsDirectory(targetPath)) {
    RemoveStaleStaging(platform, targetPath, mark, "");
    std::string names;
    if (!platform.ListDirectory(targetPath, &names) || !names.empty()) {
      throw StagingError("", "exists and is not empty; give a new or empty directory");
    }
    return;
  }
  if (platform.Exists(targetPath)) throw StagingError("", "exists and is not a directory");
  const std::string parent = ParentOf(target).string();
  if (!platform.IsDirectory(parent)) {
    throw StagingError("", "cannot be made: directory " + parent + " does not exist");
  }
  RemoveStaleStaging(platform, parent, mark, target.filename().string());
}

StagingDir::StagingDir(const std::string& outDir, std::string_view mark, Platform& platform)
    : platform_(platform) {
  fs::path target = Target(outDir);
  outDir_ = target.string();
  intoExisting_ = platform_.IsDirectory(outDir_);
  fs::path home = intoExisting_ ? target : ParentOf(target);
  std::string prefix = (home / StagingPrefix(target, intoExisting_, mark)).string();
  // Inside an existing OUTDIR the staging directory stays private; one that
  // becomes the new OUTDIR gets the permissions any new directory gets.
  const unsigned mode = intoExisting_ ? 0700 : 0777;
  SignalHold held(kStagingSignals);
  IoStatus made = platform_.MakeUniqueDirectory(prefix, mode, &path_);
  if (!made.ok) throw StagingError("", "cannot be made: " + Reason(made));
  std::snprintf(gStagingPath, sizeof gStagingPath, "%s", path_.c_str());
  gStagingActive = 1;
  signals_ = std::make_unique<TerminatingSignalGuard>(kStagingSignals, RemoveStagingOnSignal);
}

StagingDir::~StagingDir() {
  if (committed_) return;
  SignalHold held(kStagingSignals);
  RemoveTree(platform_, path_);
  gStagingActive = 0;
  signals_.reset();
}

void StagingDir::Write(const std::string& fileName, std::string_view bytes) {
  int fd = -1;
  IoStatus status =
      platform_.OpenForWriting(Join(path_, fileName), OpenKind::kTruncate, &fd);
  if (status.ok) {
    status = platform_.WriteAll(fd, bytes);
    // A failing close can be the first word of a failed write.
    IoStatus closed = platform_.Close(fd);
    if (status.ok) status = closed;
  }
  if (!status.ok) throw StagingError(fileName, Reason(status));
}

std::unique_ptr<StagedFile> StagingDir::Open(const std::string& fileName) {
  return std::make_unique<StagedFile>(platform_, Join(path_, fileName), fileName);
}

StagedFile::StagedFile(Platform& platform, std::string path, std::string name)
    : platform_(platform), path_(std::move(path)), name_(std::move(name)) {
  IoStatus opened = platform_.OpenForWriting(path_, OpenKind::kTruncate, &fd_);
  if (!opened.ok) {
    fd_ = -1;
    Fail(opened);
  }
}

StagedFile::~StagedFile() {
  if (fd_ < 0) return;
  (void)platform_.Close(fd_);
  (void)platform_.Remove(path_);
}

void StagedFile::Append(std::string_view bytes) {
  IoStatus written = platform_.WriteAll(fd_, bytes);
  if (!written.ok) Fail(written);
}

void StagedFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  // A failing close can be the first word of a failed write.
  IoStatus closed = platform_.Close(fd);
  if (!closed.ok) {
    (void)platform_.Remove(path_);
    Fail(closed);
  }
}

void StagedFile::Fail(const IoStatus& status) { throw StagingError(name_, Reason(status)); }

void StagingDir::Commit() {
  SignalHold held(kStagingSignals);
  if (intoExisting_) {
    CommitIntoExisting();
  } else {
    CommitNewDir();
  }
  committed_ = true;
  gStagingActive = 0;
  signals_.reset();
}

void StagingDir::CommitNewDir() {
  // rename() replaces an empty directory and refuses one that has files,
  // which covers an OUTDIR made and filled while the import ran.
  IoStatus renamed = platform_.Rename(path_, outDir_);
  if (!renamed.ok) {
    if (renamed.error == ENOTEMPTY || renamed.error == EEXIST) {
      throw StagingError("", "is no longer empty; nothing was written");
    }
    throw StagingError("", "cannot be put in place: " + Reason(renamed));
  }
}

void StagingDir::CommitIntoExisting() {
  const std::string stagingName = fs::path(path_).filename().string();
  std::string present;
  if (!platform_.ListDirectory(outDir_, &present)) {
    throw StagingError("", "cannot be read to put the files in place");
  }
  for (const std::string& name : SplitNames(present)) {
    if (name != stagingName) throw StagingError("", "is no longer empty; nothing was written");
  }
  std::vector<std::string> moved;
  for (const std::string& name : NamesIn(platform_, path_)) {
    IoStatus renamed = platform_.Rename(Join(path_, name), Join(outDir_, name));
    if (!renamed.ok) {
      // Back to the staging directory, which goes with the rest; a file
      // that cannot go back is removed, so OUTDIR stays as it was.
      for (const std::string& back : moved) {
        if (!platform_.Rename(Join(outDir_, back), Join(path_, back)).ok) {
          (void)platform_.Remove(Join(outDir_, back));
        }
      }
      throw StagingError("", "cannot be put in place: " + Reason(renamed));
    }
    moved.push_back(name);
  }
  (void)platform_.RemoveDirectory(path_);
}

}  // namespace text
