// One import from start to end: check OUTDIR, read INPUT, code every
// variable, name the imported ones and write the files.
#ifndef IMPORT_IMPORTER_H_
#define IMPORT_IMPORTER_H_

#include <ostream>

#include "import/options.h"
#include "text/platform.h"

namespace survey_import {

// Warnings and errors go to `err`, each line beginning "merovant-import: ";
// an error names the file it concerns. Returns the exit code: 0, or 1 when
// nothing was written. OUTDIR and the files in it are made, written,
// renamed and removed through `platform`; the input is read directly.
int RunImport(const ImportOptions& options, std::ostream& err,
              text::Platform& platform = text::RealPlatform());

}  // namespace survey_import

#endif  // IMPORT_IMPORTER_H_
