// All or nothing: the files are written into a hidden staging directory
// and put in place once every file is complete. A new OUTDIR is the
// staging directory renamed; an existing empty OUTDIR (the current
// directory, a mount point) keeps its identity and receives the files by
// one rename each. A failed or interrupted import leaves no trace, and one
// killed outright is cleaned up by the next import into the same place.
#ifndef IMPORT_OUTPUT_DIR_H_
#define IMPORT_OUTPUT_DIR_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "text/platform.h"
#include "text/signal_guard.h"

namespace survey_import {

// Every file and directory of the output goes through a text::Platform, so
// tests can fail any write, close or rename of it.

// Throws ImportError unless `outDir` is missing or an empty directory and
// the directory it would be made in exists. Staging directories left by
// imports whose process is gone are removed first.
void CheckOutputDir(const std::string& outDir, text::Platform& platform = text::RealPlatform());

// The process that made a staging directory called `name`, if the name is
// one a staging directory gets.
std::optional<pid_t> StagingOwner(std::string_view name);

class StagingDir {
 public:
  // Creates the staging directory; until Commit, SIGINT, SIGTERM and SIGHUP
  // remove it before the process dies by the signal.
  explicit StagingDir(const std::string& outDir, text::Platform& platform = text::RealPlatform());
  // Removes the staging directory unless Commit succeeded.
  ~StagingDir();
  StagingDir(const StagingDir&) = delete;
  StagingDir& operator=(const StagingDir&) = delete;

  void Write(const std::string& fileName, std::string_view bytes);
  // Puts the files in place, with the signals held until that is done.
  void Commit();

  const std::string& path() const { return path_; }

 private:
  void CommitNewDir();
  void CommitIntoExisting();

  text::Platform& platform_;
  std::unique_ptr<text::TerminatingSignalGuard> signals_;  // until committed or removed
  std::string outDir_;
  std::string path_;
  bool intoExisting_ = false;
  bool committed_ = false;
};

}  // namespace survey_import

#endif  // IMPORT_OUTPUT_DIR_H_
