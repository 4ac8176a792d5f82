/*
 * Prepares the output directory so that it appears complete or not at all. CheckOutputDir tests
 * the target beforehand, StagingDir creates a temporary directory next to it, Write fills that,
 * and Commit renames it to the target. Without a successful Commit the destructor removes the
 * temporary directory.
 */
#include "report/output_stage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "report/report_error.h"

namespace report {

namespace fs = std::filesystem;

namespace {

// OUTDIR spelled so that its parent is the directory it lives in ("." and
// "out/" included).
fs::path Target(const std::string& outDir) {
  std::error_code error;
  fs::path target = fs::weakly_canonical(fs::absolute(outDir), error);
  if (error) target = fs::absolute(outDir).lexically_normal();
  // A trailing slash leaves an empty last component: "/a/out/" would have "/a/out" as its parent,
  // so that parent is taken as the target.
  if (target.filename().empty()) target = target.parent_path();
  return target;
}

fs::path ParentOf(const fs::path& target) {
  fs::path parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

std::string SystemReason(int error) { return std::strerror(error); }

}  // namespace

void CheckOutputDir(const std::string& outDir) {
  fs::path target = Target(outDir);
  std::error_code error;
  // The error_code form does not throw for a missing path; it gives a status for which exists() is
  // false.
  fs::file_status status = fs::status(target, error);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) throw ReportError(outDir, 0, "exists and is not a directory");
    // A directory that cannot be listed is treated like one that has files.
    if (!fs::is_empty(target, error) || error) {
      throw ReportError(outDir, 0, "exists and is not empty; give a new or empty directory");
    }
    return;
  }
  fs::path parent = ParentOf(target);
  // Only the last level is ever created, because the staging directory has to be made inside an
  // existing parent.
  if (!fs::is_directory(parent, error)) {
    throw ReportError(outDir, 0,
                      "cannot be made: directory " + parent.string() + " does not exist");
  }
}

StagingDir::StagingDir(const std::string& outDir) : outDir_(outDir) {
  fs::path target = Target(outDir);
  // The stage sits in the target's own parent because rename() cannot cross file systems. For
  // "/a/out" the pattern is "/a/.out.report-XXXXXX", with the X's replaced by mkdtemp.
  std::string pattern =
      (ParentOf(target) / ("." + target.filename().string() + ".report-XXXXXX")).string();
  // mkdtemp writes the final name into its argument, so it needs a writable buffer ending in a
  // zero.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    throw ReportError(outDir, 0, "cannot be made: " + SystemReason(errno));
  }
  path_ = buffer.data();
  // mkdtemp makes the directory private; the result should carry the
  // permissions any new directory gets.
  mode_t mask = umask(0);
  umask(mask);
  chmod(path_.c_str(), 0777 & ~mask);
}

StagingDir::~StagingDir() {
  if (committed_) return;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void StagingDir::Write(const std::string& fileName, std::string_view bytes) {
  std::string file = (fs::path(path_) / fileName).string();
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) throw ReportError(outDir_ + "/" + fileName, 0, SystemReason(errno));
  errno = 0;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  int writeError = errno;
  // fwrite may only fill a buffer, so a full disk can first show up in fclose. fclose stands on
  // the left of && so that the file is closed even after a failed write.
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) {
    int error = errno != 0 ? errno : writeError;
    // The message names the file under OUTDIR, the place the user knows, and not the temporary
    // path.
    throw ReportError(outDir_ + "/" + fileName, 0,
                      "cannot be written: " + (error != 0 ? SystemReason(error) : "write failed"));
  }
}

void StagingDir::Commit() {
  // rename() replaces an empty directory and refuses one that has files,
  // which covers an OUTDIR filled meanwhile.
  if (std::rename(path_.c_str(), Target(outDir_).c_str()) != 0) {
    // Systems may report a directory that has files with either of these two codes.
    if (errno == ENOTEMPTY || errno == EEXIST) {
      throw ReportError(outDir_, 0, "is no longer empty; nothing was written");
    }
    throw ReportError(outDir_, 0, "cannot be put in place: " + SystemReason(errno));
  }
  // Set only after the rename has succeeded, so a failed Commit still leaves the cleanup to the
  // destructor.
  committed_ = true;
}

}  // namespace report
