// Where the writers put their files. The real stage is a staging directory
// (text/staging_dir.h) whose files are put in place once every one is
// complete, so a failed report leaves OUTDIR as it was.
#ifndef REPORT_OUTPUT_STAGE_H_
#define REPORT_OUTPUT_STAGE_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "report/report_error.h"
#include "text/platform.h"
#include "text/staging_dir.h"

namespace report {

// A file written piece by piece, for outputs too large to hold in memory.
// Both throw ReportError; a stream destroyed unclosed leaves no file.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Append(std::string_view bytes) = 0;
  virtual void Close() = 0;
};

class OutputStage {
 public:
  virtual ~OutputStage() = default;
  // Throws ReportError when the file cannot be written whole.
  virtual void Write(const std::string& fileName, std::string_view bytes) = 0;
  // By default the pieces are collected and written by Write on Close.
  virtual std::unique_ptr<OutputStream> OpenStream(const std::string& fileName);
};

// Throws ReportError unless `outDir` is missing or an empty directory
// whose parent exists.
void CheckOutputDir(const std::string& outDir, text::Platform& platform = text::RealPlatform());

// A failure of the output as a ReportError naming OUTDIR or its file.
ReportError OutputError(const std::string& outDir, const text::StagingError& error);

// Runs `step`, a step of the output, with its failures told by OutputError.
template <typename Step>
auto TellingOutputErrors(const std::string& outDir, Step step) {
  try {
    return step();
  } catch (const text::StagingError& error) {
    throw OutputError(outDir, error);
  }
}

// The staging directory, its failures told as ReportErrors naming the file.
class StagingDir : public OutputStage {
 public:
  explicit StagingDir(const std::string& outDir, text::Platform& platform = text::RealPlatform());

  void Write(const std::string& fileName, std::string_view bytes) override;
  std::unique_ptr<OutputStream> OpenStream(const std::string& fileName) override;
  void Commit();

  const std::string& path() const { return staging_.path(); }

 private:
  std::string outDir_;
  text::StagingDir staging_;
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
