#include "import/input_format.h"

#include <algorithm>
#include <filesystem>

#include "import/csv_reader.h"
#include "import/errors.h"
#include "import/readstat_reader.h"
#include "text/text_ops.h"

namespace survey_import {

std::optional<InputFormat> FormatFromName(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), text::AsciiLower);
  if (extension == ".sav" || extension == ".zsav") return InputFormat::kSav;
  if (extension == ".por") return InputFormat::kPor;
  if (extension == ".dta") return InputFormat::kDta;
  if (extension == ".sas7bdat") return InputFormat::kSas7bdat;
  if (extension == ".xpt") return InputFormat::kXpt;
  if (extension == ".csv") return InputFormat::kCsv;
  if (extension == ".tsv") return InputFormat::kTsv;
  return std::nullopt;
}

Dataset ReadSurvey(const ImportOptions& options, text::ProgressLine* progress) {
  std::optional<InputFormat> format = FormatFromName(options.input);
  if (!format) {
    std::string extension = std::filesystem::path(options.input).extension().string();
    throw ImportError("unknown format" +
                      (extension.empty() ? std::string(" (no extension)")
                                         : " '" + extension + "'") +
                      "; known are .sav, .zsav, .por, .dta, .sas7bdat, .xpt, .csv and .tsv");
  }
  switch (*format) {
    case InputFormat::kCsv:
      return ReadCsvFile(options.input, CsvDialect::kComma, options, progress);
    case InputFormat::kTsv:
      return ReadCsvFile(options.input, CsvDialect::kTab, options, progress);
    default:
      return ReadStatFile(options.input, *format, options, progress);
  }
}

}  // namespace survey_import
