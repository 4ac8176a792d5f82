// CSV and TSV files with a header row, parsed by libcsv: quoted fields,
// doubled quotes and line breaks inside quotes are read as the format has
// them.
#ifndef IMPORT_CSV_READER_H_
#define IMPORT_CSV_READER_H_

#include <string>
#include <string_view>

#include "import/dataset.h"
#include "import/input_format.h"
#include "import/options.h"
#include "text/progress.h"

namespace survey_import {

// kComma takes ";" or a tab instead where the header row has more of them
// than commas outside quotes, as spreadsheets in German locales write it.
enum class CsvDialect { kComma, kTab };

// The field separator of a file that starts with `start`: `given` if not 0.
char DelimiterFor(std::string_view start, CsvDialect dialect, char given);

// The header row names the columns (they have no labels); every further
// row is a case and must have as many fields as the header. Empty fields
// have no value; a column whose values are all numbers is numeric.
Dataset ReadCsvFile(const std::string& path, CsvDialect dialect, const ImportOptions& options,
                    text::ProgressLine* progress, text::Platform& platform = text::RealPlatform());
// The same for a file already opened, read in blocks.
Dataset ReadCsvInput(const OpenedInput& input, CsvDialect dialect, const ImportOptions& options,
                     text::ProgressLine* progress);

// The same for text already in memory.
Dataset ReadCsvText(std::string_view bytes, CsvDialect dialect, const ImportOptions& options);

// An --order file: a CSV file with a header row and rows of code,text; the
// texts in the order of their codes.
TextOrder ReadOrderFile(const std::string& path, text::Platform& platform = text::RealPlatform());

}  // namespace survey_import

#endif  // IMPORT_CSV_READER_H_
