// Streamed outputs: the staging directory writes them straight into their
// file; any other stage gets them whole on Close.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "report/output_stage.h"
#include "report/report_error.h"

namespace report {

namespace {

// Provides the two kinds of stream behind OpenStream. The general one gathers the pieces in memory
// and passes them to its stage's Write on Close, so nothing is written if it is never closed. The
// one for StagingDir writes each piece to the file as it comes and removes the file again if it is
// not closed properly.
class CollectedStream : public OutputStream {
 public:
  CollectedStream(OutputStage* stage, std::string fileName)
      : stage_(stage), fileName_(std::move(fileName)) {}
  void Append(std::string_view bytes) override { bytes_.append(bytes); }
  void Close() override { stage_->Write(fileName_, bytes_); }

 private:
  // Not owned: the stage must outlive the stream.
  OutputStage* stage_;
  std::string fileName_;
  std::string bytes_;
};

// file_ doubles as the state: it is non-null from construction until Close, and Append and Close
// may be called only in that time.
class FileStream : public OutputStream {
 public:
  FileStream(std::string path, std::string shownName)
      : path_(std::move(path)), shownName_(std::move(shownName)) {
    file_ = std::fopen(path_.c_str(), "wb");
    // When a constructor throws, its destructor does not run, so a file that could not be opened
    // is not removed.
    if (file_ == nullptr) throw ReportError(shownName_, 0, std::strerror(errno));
  }
  ~FileStream() override {
    // A null file_ means that Close has already dealt with the file. Otherwise the stream was
    // abandoned or an Append failed, and the partial file is removed.
    if (file_ == nullptr) return;
    std::fclose(file_);
    std::remove(path_.c_str());
  }
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  void Append(std::string_view bytes) override {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail(errno);
  }
  void Close() override {
    errno = 0;
    std::FILE* file = file_;
    // Cleared before fclose, which ends the FILE even when it fails; otherwise the destructor
    // would close it a second time.
    file_ = nullptr;
    if (std::fclose(file) != 0) {
      // Saved first, because remove may overwrite errno.
      const int error = errno;
      std::remove(path_.c_str());
      Fail(error);
    }
  }

 private:
  [[noreturn]] void Fail(int error) {
    throw ReportError(shownName_, 0,
                      "cannot be written: " +
                          std::string(error != 0 ? std::strerror(error) : "write failed"));
  }

  std::string path_;
  std::string shownName_;
  std::FILE* file_ = nullptr;
};

}  // namespace

std::unique_ptr<OutputStream> OutputStage::OpenStream(const std::string& fileName) {
  return std::make_unique<CollectedStream>(this, fileName);
}

std::unique_ptr<OutputStream> StagingDir::OpenStream(const std::string& fileName) {
  // The first path is the real one in the staging directory; the second is the name shown in
  // errors.
  return std::make_unique<FileStream>((std::filesystem::path(path_) / fileName).string(),
                                      outDir_ + "/" + fileName);
}

}  // namespace report
