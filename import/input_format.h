// Which reader an input file goes to: decided by its extension alone.
#ifndef IMPORT_INPUT_FORMAT_H_
#define IMPORT_INPUT_FORMAT_H_

#include <optional>
#include <string>

#include "import/dataset.h"
#include "import/options.h"
#include "text/progress.h"
#include "text/platform.h"

namespace survey_import {

enum class InputFormat { kSav, kPor, kDta, kSas7bdat, kXpt, kCsv, kTsv };

// .sav and .zsav (one reader handles both), .por, .dta, .sas7bdat, .xpt,
// .csv, .tsv; letters in any case.
std::optional<InputFormat> FormatFromName(const std::string& path);

// A file opened through the platform for the time it is read; throws
// ImportError with the reason when it cannot be opened.
class OpenedInput {
 public:
  OpenedInput(text::Platform& platform, const std::string& path);
  ~OpenedInput() { (void)platform_.Close(file_.fd); }
  OpenedInput(const OpenedInput&) = delete;
  OpenedInput& operator=(const OpenedInput&) = delete;

  text::Platform& platform() const { return platform_; }
  const text::InputFile& file() const { return file_; }

 private:
  text::Platform& platform_;
  text::InputFile file_;
};

// Throws ImportError with the reason when a read of the input failed.
void CheckRead(const text::IoStatus& status);

// Reads `input`, the file `options.input`, keeping the values of the
// selected variables only. Throws ImportError with the reason when the file
// cannot be read or is not what its extension says.
Dataset ReadSurvey(const ImportOptions& options, const OpenedInput& input, text::ProgressLine* progress);

}  // namespace survey_import

#endif  // IMPORT_INPUT_FORMAT_H_
