// Case files: one line per case, the code of a variable in fixed columns.
// Each case file is read and parsed once per run, when a pass first opens
// it; later passes count from the parsed codes.
#ifndef WORKBENCH_CASE_FILE_H_
#define WORKBENCH_CASE_FILE_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace text {
class FileTable;
}

namespace workbench {

struct Variable;

// Marks a case whose code text is empty (the case has no value). Code texts
// are at most three characters, so no code lies below -99.
inline constexpr std::int16_t kNoCode = -100;
inline constexpr std::int16_t kLowestCode = -100;

// The code text of a line: from `startColumn` for `width` characters; empty
// when the line ends before `startColumn`.
std::string_view CodeText(std::string_view line, int startColumn, int width);

// The codes of one variable, one per case line read (at most the sample
// size): the whole number of the code text, or kNoCode.
struct CaseColumn {
  std::vector<std::int16_t> codes;
  bool hasNegative = false;  // some code below 0 (not counting kNoCode)
  // The codes 0 to 999 that occur, ascending; and for every case the place
  // of its code among them, or presentCodes.size() for an empty or negative
  // code (a case that is never counted). Tables over the places hold a few
  // cells where tables over the codes hold a thousand.
  std::vector<std::int16_t> presentCodes;
  std::vector<std::uint16_t> places;
  std::uint16_t noPlace() const { return static_cast<std::uint16_t>(presentCodes.size()); }
};

// Fills presentCodes and places from codes.
void PlaceCodes(CaseColumn& column);

class CaseStore {
 public:
  // The parsed codes of variable `index`; reads its case file "d:KARTE" +
  // name on first use (errors as for opening the file for input).
  const CaseColumn& Column(text::FileTable& files, const Variable& variable, int index,
                           std::int32_t maxLines);

  // Negative codes leave their case out; the first one met per variable is
  // reported once per run.
  bool TakeNegativeWarning(int index);
  // True when the variable's negative codes, if any, need no more warning.
  bool NegativesSettled(int index, const CaseColumn& column) const;
  // The parsed codes of variable `index` when its case file has been read
  // and owes no warning, else null.
  const CaseColumn* Loaded(int index) const;

  // Reads the case files of `indices` (entries of `variables`) at once, on
  // up to `threads` threads, before any is asked for; Column then gives what
  // was read, and any warning of a short file then. A file that cannot be
  // read so (missing, not a regular file, empty) is left to Column, which
  // reports it as it reports any. Only with a platform whose file calls may
  // come from several threads; only before the first Column.
  void ReadAhead(text::FileTable& files, const std::vector<Variable>& variables,
                 const std::vector<int>& indices, std::int32_t maxLines, int threads);

  // A resampled run (--resample): case k of every variable is line
  // lines[k] + 1 of its case file, a line the file lacks being a case
  // without a value. Given before the first case file is read.
  void UseResampledLines(std::vector<std::int32_t> lines) { resampled_ = std::move(lines); }

 private:
  // A case file read ahead: its codes, until Column takes them, and its
  // line count with the name of the file, for the warning of a short one.
  struct ReadAheadColumn {
    std::unique_ptr<CaseColumn> column;
    std::string name;
    std::int32_t lines = 0;
    std::int32_t maxLines = 0;
  };
  bool OwesShortWarning(const ReadAheadColumn& ahead) const;

  std::vector<std::int32_t> resampled_;
  std::vector<std::unique_ptr<CaseColumn>> columns_;
  std::vector<ReadAheadColumn> readAhead_;
  // A case file with fewer lines than the sample size is no error, but it
  // changes every expected count; said once per file name.
  void WarnShortFile(text::FileTable& files, const std::string& name, std::int32_t lines,
                     std::int32_t sampleSize);

  std::vector<bool> warned_;
  std::set<std::string> shortWarned_;
};

// The case file name of a variable: "d:KARTE" followed by its name.
std::string CaseFileName(const Variable& variable);

}  // namespace workbench

#endif  // WORKBENCH_CASE_FILE_H_
