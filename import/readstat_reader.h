// SPSS (.sav, .zsav, .por), Stata (.dta) and SAS (.sas7bdat) files, read
// through ReadStat.
#ifndef IMPORT_READSTAT_READER_H_
#define IMPORT_READSTAT_READER_H_

#include <string>

#include "import/dataset.h"
#include "import/input_format.h"
#include "import/options.h"
#include "import/progress.h"

namespace survey_import {

// Every variable of the file becomes a column (in file order); the values
// of the variables that `options` selects are read, at most
// `options.maxCases` cases of them. SPSS user-missing values and tagged
// missing values are kept as values marked userMissing.
Dataset ReadStatFile(const std::string& path, InputFormat format, const ImportOptions& options,
                     Progress* progress);

}  // namespace survey_import

#endif  // IMPORT_READSTAT_READER_H_
