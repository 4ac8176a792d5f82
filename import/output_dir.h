// All or nothing: the files are written into a new directory beside
// OUTDIR, which takes OUTDIR's place by one rename once every file is
// complete. A failed import leaves no trace.
#ifndef IMPORT_OUTPUT_DIR_H_
#define IMPORT_OUTPUT_DIR_H_

#include <string>
#include <string_view>

namespace survey_import {

// Throws ImportError unless `outDir` is missing or an empty directory and
// the directory it would be made in exists.
void CheckOutputDir(const std::string& outDir);

class StagingDir {
 public:
  // Creates the temporary directory beside `outDir`.
  explicit StagingDir(const std::string& outDir);
  // Removes the temporary directory unless Commit succeeded.
  ~StagingDir();
  StagingDir(const StagingDir&) = delete;
  StagingDir& operator=(const StagingDir&) = delete;

  void Write(const std::string& fileName, std::string_view bytes);
  // Renames the temporary directory to `outDir`.
  void Commit();

  const std::string& path() const { return path_; }

 private:
  std::string outDir_;
  std::string path_;
  bool committed_ = false;
};

}  // namespace survey_import

#endif  // IMPORT_OUTPUT_DIR_H_
