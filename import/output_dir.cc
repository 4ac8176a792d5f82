/*
 * Collects the import's files in a hidden staging directory and moves them to OUTDIR by rename
 * once they are complete. CheckOutputDir vets the target and clears remains of dead runs; a
 * StagingDir then creates the directory, takes files through Write and ends with Commit, or is
 * removed by its destructor. The path and flag shared with the signal handler are process-wide, so
 * one StagingDir can be guarded at a time.
 */
#include "import/output_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "import/errors.h"

namespace survey_import {

namespace fs = std::filesystem;

namespace {

// StagingPrefix writes this mark and StagingOwner searches for it, so directories left under a
// different mark would no longer be recognised.
constexpr std::string_view kStagingMark = "import-";

// The directory OUTDIR names, spelled so that its parent is the directory
// it lives in ("." and "out/" included).
fs::path Target(const std::string& outDir) {
  std::error_code error;
  fs::path target = fs::weakly_canonical(fs::absolute(outDir, error), error);
  if (error) target = fs::absolute(outDir, error).lexically_normal();
  // A trailing slash leaves an empty last component; for "out/" the parent path is "out" itself.
  if (target.filename().empty()) target = target.parent_path();
  return target;
}

fs::path ParentOf(const fs::path& target) {
  fs::path parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Reads errno, so call it before anything else that may change errno.
std::string SystemReason() { return std::strerror(errno); }

// Staging directories inside an existing OUTDIR are ".import-PID-XXXXXX";
// beside a new one ".OUT.import-PID-XXXXXX".
std::string StagingPrefix(const fs::path& target, bool intoExisting) {
  std::string pid = std::to_string(getpid());
  if (intoExisting) return "." + std::string(kStagingMark) + pid + "-";
  return "." + target.filename().string() + "." + std::string(kStagingMark) + pid + "-";
}

// Removes, in `dir`, staging directories of this user whose process is
// gone; beside a new OUTDIR only those of its own name.
void RemoveStaleStaging(const fs::path& dir, const std::string& outName) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    std::optional<pid_t> owner = StagingOwner(name);
    if (!owner) continue;
    // Beside a new OUTDIR "out", a directory such as ".other.import-..." belongs to an import with
    // another target.
    if (!outName.empty() && name.rfind("." + outName + ".", 0) != 0) continue;
    struct stat info {};
    // lstat does not follow links, so a symbolic link with a matching name is left alone.
    if (lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != geteuid()) {
      continue;
    }
    // Signal 0 delivers nothing and just tests whether the process exists. EPERM means it exists
    // under another user, so ESRCH alone permits removal.
    if (kill(*owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

// What the signal handler needs, kept where it can read it without
// allocating: the staging directory's path, while it stands.
char gStagingPath[PATH_MAX];
volatile sig_atomic_t gStagingActive = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Entry k holds the former action of kCleanupSignals[k]; the two arrays must keep the same length.
struct sigaction gPreviousActions[3];

// Empties and removes the staging directory with async-signal-safe calls
// only, then dies by the signal as if it had not been caught.
void RemoveStagingOnSignal(int signal) {
  if (gStagingActive) {
    int dir = open(gStagingPath, O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      alignas(8) char buffer[4096];
      while (true) {
        // The raw system call fills a stack buffer, whereas opendir may allocate memory, which a
        // signal handler must not do.
        long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
          // Mirrors the kernel's directory record: the name starts at byte 19 and runs on past the
          // declared array to its terminating null, which is why the loop advances by the record's
          // length.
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
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  // The signal is blocked while its handler runs, so it stays pending and kills the process, under
  // the default action, when the handler returns.
  raise(signal);
}

sigset_t CleanupSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kCleanupSignals) sigaddset(&set, signal);
  return set;
}

// Call with the cleanup signals held. The path is written before the flag, so the handler cannot
// see the flag with an incomplete path.
void GuardStaging(const std::string& path) {
  std::snprintf(gStagingPath, sizeof gStagingPath, "%s", path.c_str());
  gStagingActive = 1;
  struct sigaction action {};
  action.sa_handler = RemoveStagingOnSignal;
  sigemptyset(&action.sa_mask);
  // Blocks the other cleanup signals during the handler, so a second one cannot interrupt the
  // removal.
  for (int signal : kCleanupSignals) sigaddset(&action.sa_mask, signal);
  for (std::size_t k = 0; k < std::size(kCleanupSignals); ++k) {
    sigaction(kCleanupSignals[k], &action, &gPreviousActions[k]);
  }
}

void ReleaseStaging() {
  gStagingActive = 0;
  for (std::size_t k = 0; k < std::size(kCleanupSignals); ++k) {
    sigaction(kCleanupSignals[k], &gPreviousActions[k], nullptr);
  }
}

// Holds SIGINT, SIGTERM and SIGHUP for its lifetime.
class HeldSignals {
 public:
  // A signal arriving meanwhile stays pending and is delivered once the destructor restores the
  // former mask.
  HeldSignals() {
    sigset_t set = CleanupSignalSet();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

std::optional<pid_t> StagingOwner(std::string_view name) {
  // "." [OUT "."] "import-" PID "-" six characters
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  // Takes the last mark, since OUT may itself contain "import-". The leading dot already checked
  // means mark is at least 1, so mark - 1 is a valid index.
  std::size_t mark = name.rfind(kStagingMark);
  if (mark == std::string_view::npos || name[mark - 1] != '.') return std::nullopt;
  std::string_view rest = name.substr(mark + kStagingMark.size());
  std::size_t dash = rest.find('-');
  // For ".out.import-4711-a1B2c3" the rest is "4711-a1B2c3": the dash is at 4 and 11 - 4 - 1
  // leaves the six characters mkdtemp filled in.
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

void CheckOutputDir(const std::string& outDir) {
  fs::path target = Target(outDir);
  std::error_code error;
  fs::file_status status = fs::status(target, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) throw ImportError("exists and is not a directory");
    // Comes before the emptiness test, so the remains of a killed run do not make OUTDIR count as
    // filled.
    RemoveStaleStaging(target, "");
    if (!fs::is_empty(target, error) || error) {
      throw ImportError("exists and is not empty; give a new or empty directory");
    }
    return;
  }
  fs::path parent = ParentOf(target);
  if (!fs::is_directory(parent, error)) {
    throw ImportError("cannot be made: directory " + parent.string() + " does not exist");
  }
  RemoveStaleStaging(parent, target.filename().string());
}

StagingDir::StagingDir(const std::string& outDir) {
  fs::path target = Target(outDir);
  outDir_ = target.string();
  std::error_code error;
  // Decides where staging happens and which commit is used later; an existing OUTDIR is kept and
  // so retains its own permissions.
  intoExisting_ = fs::is_directory(target, error);
  fs::path home = intoExisting_ ? target : ParentOf(target);
  std::string pattern = (home / (StagingPrefix(target, intoExisting_) + "XXXXXX")).string();
  // mkdtemp replaces the X characters in place and needs a writable, null-terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  {
    // Held from creation until the handler knows the path; a signal in between would leave the
    // directory behind.
    HeldSignals held;
    if (mkdtemp(buffer.data()) == nullptr) {
      throw ImportError("cannot be made: " + SystemReason());
    }
    path_ = buffer.data();
    GuardStaging(path_);
  }
  if (!intoExisting_) {
    // mkdtemp makes the directory private; the result should carry the
    // permissions any new directory gets.
    mode_t mask = umask(0);
    umask(mask);
    // A umask of 022 gives 0755. The umask can be read only by setting it, hence the pair of calls
    // above.
    chmod(path_.c_str(), 0777 & ~mask);
  }
}

StagingDir::~StagingDir() {
  // After a commit the staging path is gone and the former signal actions are back.
  if (committed_) return;
  HeldSignals held;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  ReleaseStaging();
}

void StagingDir::Write(const std::string& fileName, std::string_view bytes) {
  std::string file = (fs::path(path_) / fileName).string();
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) throw ImportError("cannot write " + fileName + ": " + SystemReason());
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  int savedErrno = errno;
  // fclose flushes buffered bytes, so a full disk may show up only here. It stands first in the
  // expression so that the file is closed even after a short write.
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) {
    if (errno == 0) errno = savedErrno;
    throw ImportError("cannot write " + fileName + ": " + SystemReason());
  }
}

// If moving fails, the exception leaves committed_ false and the destructor removes the staging
// directory.
void StagingDir::Commit() {
  HeldSignals held;
  if (intoExisting_) {
    CommitIntoExisting();
  } else {
    CommitNewDir();
  }
  committed_ = true;
  ReleaseStaging();
}

void StagingDir::CommitNewDir() {
  // rename() replaces an empty directory and refuses one that has files,
  // which covers an OUTDIR made and filled while the import ran.
  if (std::rename(path_.c_str(), outDir_.c_str()) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST) {
      throw ImportError("is no longer empty; nothing was written");
    }
    throw ImportError("cannot be put in place: " + SystemReason());
  }
}

void StagingDir::CommitIntoExisting() {
  fs::path staging(path_);
  for (const auto& entry : fs::directory_iterator(outDir_)) {
    // The staging directory lives inside OUTDIR and is the one entry allowed there; the check
    // precedes the first move.
    if (entry.path().filename() != staging.filename()) {
      throw ImportError("is no longer empty; nothing was written");
    }
  }
  std::vector<fs::path> files;
  // Lists the files first, because renaming them during the iteration could make entries be
  // missed.
  for (const auto& entry : fs::directory_iterator(staging)) files.push_back(entry.path());
  std::vector<fs::path> moved;
  for (const fs::path& file : files) {
    fs::path to = fs::path(outDir_) / file.filename();
    if (std::rename(file.c_str(), to.c_str()) != 0) {
      // Saved before the renames below can overwrite errno.
      std::string reason = SystemReason();
      // Moves the files already placed back into staging, from where the destructor deletes them.
      for (const fs::path& back : moved) {
        std::rename(back.c_str(), (staging / back.filename()).c_str());
      }
      throw ImportError("cannot be put in place: " + reason);
    }
    moved.push_back(to);
  }
  rmdir(path_.c_str());
}

}  // namespace survey_import
