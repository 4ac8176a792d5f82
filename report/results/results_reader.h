// The results file of a merovant run (JSON Lines: a run record, one record
// per pair, an end record) back into the records of results_model.h, read
// one record at a time: memory holds one record, the outcome of every pair
// and the whole records of the retained pairs only.
#ifndef REPORT_RESULTS_READER_H_
#define REPORT_RESULTS_READER_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/results/input_file.h"
#include "report/results/results_model.h"
#include "text/platform.h"
#include "text/progress.h"

namespace report {

// The results format version this reader understands.
inline constexpr int kResultsVersion = 1;

// The longest record read: a pair record of a run is a few kilobytes.
inline constexpr std::size_t kLongestRecord = std::size_t{64} << 20;

// What a reader of the records is told as they come, to write the parts of
// the report that need every pair while the file is read.
struct ResultsHandlers {
  // After the run record, before any pair.
  std::function<void(const Results&)> run;
  // Each pair record, checked, before the next record is read.
  std::function<void(const Results&, const PairRecord&)> pair;
  // Every pair kept whole, not the retained ones only (for readers that
  // need every pass of every pair).
  bool keepAllPairs = false;
};

// Reads and checks every record of `lines` (the file `path`, named in
// messages with the line): the records of one run, its pairs in the order
// the run examines them, none twice or left out, the end record agreeing
// with them, and every value the outputs use within the range a run gives
// it. Throws ReportError naming the file, the line and the field. Notes (a
// file without its end record) are appended to `notes`. With `progress`,
// the share of the input read is shown on it.
Results ReadResultsLines(InputLines& lines, const std::string& path,
                         std::vector<std::string>* notes, const ResultsHandlers& handlers = {},
                         text::ProgressLine* progress = nullptr);

// The whole text of a results file.
Results ParseResults(std::string_view bytes, const std::string& path,
                     std::vector<std::string>* notes, text::ProgressLine* progress = nullptr);

// The file at `path`, read record by record through `platform`; a file
// that never ends (a device such as /dev/zero) is refused at its first
// record longer than kLongestRecord.
Results ReadResults(const std::string& path, std::vector<std::string>* notes,
                    const ResultsHandlers& handlers = {},
                    text::Platform& platform = text::RealPlatform(),
                    text::ProgressLine* progress = nullptr);

}  // namespace report

#endif  // REPORT_RESULTS_READER_H_
