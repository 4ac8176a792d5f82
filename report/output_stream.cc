// Streamed outputs: the staging directory writes them straight into their
// file; any other stage gets them whole on Close.
#include "report/output_stage.h"
#include "report/report_error.h"

namespace report {

namespace {

// Gives every stage a streaming interface, whether or not it can write in pieces. A
// CollectedStream gathers the pieces and passes them to its stage's Write on Close, so the stage
// must outlive it, while a StagedStream forwards each piece to an open staged file and converts
// its errors.
class CollectedStream : public OutputStream {
 public:
  CollectedStream(OutputStage* stage, std::string fileName)
      : stage_(stage), fileName_(std::move(fileName)) {}
  void Append(std::string_view bytes) override { bytes_.append(bytes); }
  void Close() override { stage_->Write(fileName_, bytes_); }

 private:
  OutputStage* stage_;
  std::string fileName_;
  std::string bytes_;
};

// Holds its own copy of OUTDIR, needed to name the place in errors.
class StagedStream : public OutputStream {
 public:
  StagedStream(std::unique_ptr<text::StagedFile> file, std::string outDir)
      : file_(std::move(file)), outDir_(std::move(outDir)) {}
  void Append(std::string_view bytes) override {
    TellingOutputErrors(outDir_, [&] { file_->Append(bytes); });
  }
  void Close() override {
    TellingOutputErrors(outDir_, [&] { file_->Close(); });
  }

 private:
  std::unique_ptr<text::StagedFile> file_;
  std::string outDir_;
};

}  // namespace

// Nothing reaches the stage yet, so a write failure shows only at Close.
std::unique_ptr<OutputStream> OutputStage::OpenStream(const std::string& fileName) {
  return std::make_unique<CollectedStream>(this, fileName);
}

std::unique_ptr<OutputStream> StagingDir::OpenStream(const std::string& fileName) {
  return std::make_unique<StagedStream>(
      TellingOutputErrors(outDir_, [&] { return staging_.Open(fileName); }), outDir_);
}

}  // namespace report
