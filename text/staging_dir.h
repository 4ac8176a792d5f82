// All or nothing: a program's output files are written into a hidden
// staging directory and put in place once every file is complete. A new
// OUTDIR is the staging directory renamed; an existing empty OUTDIR (the
// current directory, a mount point) keeps its identity and receives the
// files by one rename each. A failed or interrupted run leaves no trace, and
// one killed outright is cleaned up by the next run into the same place.
//
// Every file and directory of the output goes through a Platform, so tests
// can fail any write, close or rename of it.
#ifndef TEXT_STAGING_DIR_H_
#define TEXT_STAGING_DIR_H_

#include <sys/types.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/platform.h"
#include "text/signal_guard.h"

namespace text {

// Why the output could not be written: the file concerned (empty for OUTDIR
// itself) and the reason, without OUTDIR's name, which each program shows
// in its own way.
class StagingError : public std::runtime_error {
 public:
  StagingError(std::string file, const std::string& reason)
      : std::runtime_error(reason), file_(std::move(file)) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// Throws StagingError unless `outDir` is missing or an empty directory and
// the directory it would be made in exists. Staging directories of `mark`
// left by runs whose process is gone are removed first.
void CheckOutputDir(const std::string& outDir, std::string_view mark, Platform& platform);

// The process that made a staging directory called `name` for `mark`, if
// the name is one such a directory gets.
std::optional<pid_t> StagingOwner(std::string_view name, std::string_view mark);

// One file of the staging directory written piece by piece, for outputs too
// large to hold in memory. Destroyed unclosed, it leaves no file.
class StagedFile {
 public:
  StagedFile(Platform& platform, std::string path, std::string name);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  void Append(std::string_view bytes);
  void Close();

 private:
  [[noreturn]] void Fail(const IoStatus& status);

  Platform& platform_;
  std::string path_;
  std::string name_;
  int fd_ = -1;
};

class StagingDir {
 public:
  // Creates the staging directory, named after `mark` (the program's word,
  // "import"); until Commit, SIGINT, SIGTERM and SIGHUP remove it before
  // the process dies by the signal. One at a time in a process.
  StagingDir(const std::string& outDir, std::string_view mark, Platform& platform);
  // Removes the staging directory unless Commit succeeded.
  ~StagingDir();
  StagingDir(const StagingDir&) = delete;
  StagingDir& operator=(const StagingDir&) = delete;

  // Each throws StagingError naming the file.
  void Write(const std::string& fileName, std::string_view bytes);
  std::unique_ptr<StagedFile> Open(const std::string& fileName);
  // Puts the files in place, with the signals held until that is done.
  void Commit();

  const std::string& path() const { return path_; }

 private:
  void CommitNewDir();
  void CommitIntoExisting();

  Platform& platform_;
  std::unique_ptr<TerminatingSignalGuard> signals_;  // until committed or removed
  std::string outDir_;
  std::string path_;
  bool intoExisting_ = false;
  bool committed_ = false;
};

}  // namespace text

#endif  // TEXT_STAGING_DIR_H_
