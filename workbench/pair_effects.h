// Everything a pair does outside its run state: console bytes, the pair
// listing, the summary file and its line's account, the listing's clock
// reading, the results file's marks, and the case files it reads. The
// stages reach them only through this interface. In order they act at once
// (DirectEffects, pair_output.h); a pair run ahead on another thread keeps
// them in a log (PairRecorder), which the pair loop later replays through
// the direct effects, in order, so that every byte, system call and error
// comes at the point it comes in order.
#ifndef WORKBENCH_PAIR_EFFECTS_H_
#define WORKBENCH_PAIR_EFFECTS_H_

#include <cstdint>
#include <stdexcept>
#include <string>

#include "workbench/case_file.h"
#include "workbench/file_numbers.h"

namespace text {
class TextWriter;
}  // namespace text

namespace workbench {

class PairEffects {
 public:
  virtual ~PairEffects() = default;

  // The console channel and an open file's writer.
  virtual text::TextWriter& Console() = 0;
  virtual text::TextWriter& Writer(int number) = 0;
  text::TextWriter& Listing() { return Writer(kListingFile); }
  text::TextWriter& Summary() { return Writer(kSummaryFile); }

  // As the FileTable calls of the same names (text/file_table.h); a held
  // file is finished in two steps (FileTable::OpenHeldBeside).
  virtual void OpenHeld(int number, const std::string& name) = 0;
  // OpenHeld of a name known absent whose directory was checked already:
  // `checkError` is the check's errno, 0 when it passed (a pair run ahead
  // checks on its own thread).
  virtual void OpenHeldChecked(int number, const std::string& name, int checkError) {
    (void)checkError;
    OpenHeld(number, name);
  }
  virtual void OpenAppend(int number, const std::string& name) = 0;
  virtual void CloseFile(int number) = 0;
  virtual void DiscardFile(int number) = 0;
  virtual void DeleteFile(const std::string& name) = 0;
  virtual void DeleteIfPresent(const std::string& name) = 0;
  // The listing's first line: the program and the clock's date and time.
  virtual void ListingDateLine() = 0;

  // The summary line's account (summary_line.h).
  virtual void SummaryNewPair() = 0;
  virtual void OpenSummary() = 0;
  virtual void SummaryHalfWritten() = 0;
  virtual void SummaryLineEnded() = 0;
  virtual bool SummaryStanding() = 0;
  virtual void FlushSummary() = 0;

  // The results file's account of where the pair loop is.
  virtual void MarkPass(int pass) = 0;
  virtual void MarkCheck() = 0;

  // The parsed codes of variable `index` (its case file read once per run).
  virtual const CaseColumn& CaseColumnOf(int index) = 0;
  // True when the variable's negative codes, if any, need no more warning.
  virtual bool NegativesSettled(int index, const CaseColumn& column) = 0;
  // Reports the first negative code of a variable, once per run.
  virtual void WarnNegativeCode(int index, std::int32_t code, std::int64_t caseNumber) = 0;
};

// A pair run ahead met something only the pair loop itself may do (a case
// file to read, a warning to give, a file not open): it is run again in
// order.
struct NeedsOrder : std::runtime_error {
  NeedsOrder() : std::runtime_error("pair needs the ordered run") {}
};

}  // namespace workbench

#endif  // WORKBENCH_PAIR_EFFECTS_H_
