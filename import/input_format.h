// Which reader an input file goes to: decided by its extension alone.
#ifndef IMPORT_INPUT_FORMAT_H_
#define IMPORT_INPUT_FORMAT_H_

#include <optional>
#include <string>

#include "import/dataset.h"
#include "import/options.h"
#include "text/progress.h"

namespace survey_import {

enum class InputFormat { kSav, kPor, kDta, kSas7bdat, kXpt, kCsv, kTsv };

// .sav and .zsav (one reader handles both), .por, .dta, .sas7bdat, .xpt,
// .csv, .tsv; letters in any case.
std::optional<InputFormat> FormatFromName(const std::string& path);

// Reads `options.input`, keeping the values of the selected variables only.
// Throws ImportError with the reason when the file cannot be read or is
// not what its extension says.
Dataset ReadSurvey(const ImportOptions& options, text::ProgressLine* progress);

}  // namespace survey_import

#endif  // IMPORT_INPUT_FORMAT_H_
