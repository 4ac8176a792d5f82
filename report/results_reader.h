// The results file of a merovant run (JSON Lines: a run record, one record
// per pair, an end record) back into the records of results_model.h.
#ifndef REPORT_RESULTS_READER_H_
#define REPORT_RESULTS_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "report/results_model.h"
#include "text/platform.h"
#include "text/progress.h"

namespace report {

// The results format version this reader understands.
inline constexpr int kResultsVersion = 1;

// Parses the whole text of a results file; `path` names it in messages.
// Throws ReportError naming the file and line for anything that is not a
// whole results file of this version. Notes (a file without its end
// record) are appended to `notes`.
// With `progress`, the share of the bytes parsed is shown on it.
Results ParseResults(std::string_view bytes, const std::string& path,
                     std::vector<std::string>* notes, text::ProgressLine* progress = nullptr);

// Reads and parses the file at `path`.
Results ReadResults(const std::string& path, std::vector<std::string>* notes,
                    text::Platform& platform = text::RealPlatform(),
                    text::ProgressLine* progress = nullptr);

}  // namespace report

#endif  // REPORT_RESULTS_READER_H_
