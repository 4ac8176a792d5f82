/*
 * Wraps the staging directory of the text library so that its StagingErrors leave as ReportErrors.
 * Every step runs inside TellingOutputErrors, which passes results through and converts failures
 * with OutputError.
 */
#include "report/output_stage.h"

#include "report/report_error.h"

namespace report {

namespace {

// The staging directory's word, in the names of its hidden directories.
constexpr std::string_view kStagingMark = "report";

}  // namespace

ReportError OutputError(const std::string& outDir, const text::StagingError& error) {
  // Without a file name the failure concerns the directory itself, so OUTDIR is named alone.
  if (error.file().empty()) return ReportError(outDir, 0, error.what());
  return ReportError(outDir + "/" + error.file(), 0,
                     std::string("cannot be written: ") + error.what());
}

void CheckOutputDir(const std::string& outDir, text::Platform& platform) {
  TellingOutputErrors(outDir, [&] { text::CheckOutputDir(outDir, kStagingMark, platform); });
}

// Construction can fail too, so the member is built inside the wrapper.
StagingDir::StagingDir(const std::string& outDir, text::Platform& platform)
    : outDir_(outDir), staging_(TellingOutputErrors(outDir, [&] {
        return text::StagingDir(outDir, kStagingMark, platform);
      })) {}

void StagingDir::Write(const std::string& fileName, std::string_view bytes) {
  TellingOutputErrors(outDir_, [&] { staging_.Write(fileName, bytes); });
}

void StagingDir::Commit() {
  TellingOutputErrors(outDir_, [&] { staging_.Commit(); });
}

}  // namespace report
