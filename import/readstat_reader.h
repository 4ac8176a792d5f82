// SPSS (.sav, .zsav, .por), Stata (.dta) and SAS (.sas7bdat, .xpt) files,
// read through ReadStat.
#ifndef IMPORT_READSTAT_READER_H_
#define IMPORT_READSTAT_READER_H_

#include <string>
#include <string_view>

#include "import/dataset.h"
#include "import/input_format.h"
#include "import/options.h"
#include "text/progress.h"

namespace survey_import {

// Every variable of the file becomes a column (in file order); the values
// of the variables that `options` selects are read, at most
// `options.maxCases` cases of them. SPSS user-missing values and tagged
// missing values are kept as values marked userMissing.
// A pipe or other file that cannot seek is read into memory first.
Dataset ReadStatFile(const std::string& path, InputFormat format, const ImportOptions& options,
                     text::ProgressLine* progress, text::Platform& platform = text::RealPlatform());
// The same for a file already opened.
Dataset ReadStatInput(const OpenedInput& input, InputFormat format, const ImportOptions& options,
                      text::ProgressLine* progress);

// The same for a file already in memory.
Dataset ReadStatBytes(std::string_view bytes, InputFormat format, const ImportOptions& options,
                      text::ProgressLine* progress);

// Cells to reserve per column before reading: what the header promises
// (and --cases allows), but never more than the file could hold at one
// byte per cell, so that a damaged count cannot claim the memory.
std::size_t CellsToReserve(std::int64_t declaredRows, std::int64_t maxCases,
                           std::int64_t fileBytes, std::int64_t variables);

// The display format of a variable as a date or time scale (kNone for
// every other format).
TimeScale TimeScaleOf(InputFormat format, std::string_view displayFormat);

}  // namespace survey_import

#endif  // IMPORT_READSTAT_READER_H_
