/*
 * Chooses a reader by the extension of the input's name and hands it the opened file. ReadSurvey
 * maps the name to a format, then sends comma and tab files to the CSV reader and the rest to the
 * statistics-file reader. Failures to open, read or recognise the input leave as ImportError.
 */
#include "import/input_format.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "import/csv_reader.h"
#include "import/errors.h"
#include "import/readstat_reader.h"
#include "text/text_ops.h"

namespace survey_import {

// Only the part from the last dot counts: "a.csv.SAV" gives kSav. A name without a dot, or one
// like ".csv" whose only dot leads it, has no extension and gives nullopt.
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

OpenedInput::OpenedInput(text::Platform& platform, const std::string& path)
    : platform_(platform) {
  text::IoStatus opened = platform_.OpenForReading(path, &file_);
  if (opened.ok) return;
  // A constructor that throws never gets its destructor run, so Close is reached only for a file
  // that did open.
  if (opened.error == EISDIR) throw ImportError("is a directory, not a survey file");
  throw ImportError(std::string("cannot be read: ") + std::strerror(opened.error));
}

void CheckRead(const text::IoStatus& status) {
  if (!status.ok) throw ImportError(std::string("cannot be read: ") + std::strerror(status.error));
}

Dataset ReadSurvey(const ImportOptions& options, const OpenedInput& input, text::ProgressLine* progress) {
  std::optional<InputFormat> format = FormatFromName(options.input);
  if (!format) {
    // Taken afresh because FormatFromName lowered its own copy; the message quotes the user's
    // letters.
    std::string extension = std::filesystem::path(options.input).extension().string();
    throw ImportError("unknown format" +
                      (extension.empty() ? std::string(" (no extension)")
                                         : " '" + extension + "'") +
                      "; known are .sav, .zsav, .por, .dta, .sas7bdat, .xpt, .csv and .tsv");
  }
  switch (*format) {
    case InputFormat::kCsv:
      return ReadCsvInput(input, CsvDialect::kComma, options, progress);
    case InputFormat::kTsv:
      return ReadCsvInput(input, CsvDialect::kTab, options, progress);
    // Because of this default, the compiler will not point out a new InputFormat left without a
    // case.
    default:
      return ReadStatInput(input, *format, options, progress);
  }
}

}  // namespace survey_import
