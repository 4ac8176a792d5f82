// Where the writers put their files. The real stage is a hidden directory
// beside OUTDIR that takes OUTDIR's place by one rename once every file is
// complete, so a failed report leaves OUTDIR as it was.
#ifndef REPORT_OUTPUT_STAGE_H_
#define REPORT_OUTPUT_STAGE_H_

#include <map>
#include <string>
#include <string_view>

namespace report {

class OutputStage {
 public:
  virtual ~OutputStage() = default;
  // Throws ReportError when the file cannot be written whole.
  virtual void Write(const std::string& fileName, std::string_view bytes) = 0;
};

// Throws ReportError unless `outDir` is missing or an empty directory
// whose parent exists.
void CheckOutputDir(const std::string& outDir);

class StagingDir : public OutputStage {
 public:
  explicit StagingDir(const std::string& outDir);
  // Removes the staged files unless Commit succeeded.
  ~StagingDir() override;
  StagingDir(const StagingDir&) = delete;
  StagingDir& operator=(const StagingDir&) = delete;

  void Write(const std::string& fileName, std::string_view bytes) override;
  void Commit();

  const std::string& path() const { return path_; }

 private:
  std::string outDir_;
  std::string path_;
  bool committed_ = false;
};

// Files held in memory, for tests and for writers that build on each other.
class MemoryStage : public OutputStage {
 public:
  void Write(const std::string& fileName, std::string_view bytes) override {
    files[fileName] = std::string(bytes);
  }
  std::map<std::string, std::string> files;
};

}  // namespace report

#endif  // REPORT_OUTPUT_STAGE_H_
