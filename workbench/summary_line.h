// The summary file's one line that can stand unfinished. Pass 1 of a pair
// writes the first half of the pair's header line, pass 2 adds its result
// and ends it; between the two the half line may sit in the file's buffer or
// on disk. This unit keeps that account and makes every change to it, so
// that any way out of a run (an error, a signal) finishes exactly what
// stands and the next run never appends onto a torn line.
#ifndef WORKBENCH_SUMMARY_LINE_H_
#define WORKBENCH_SUMMARY_LINE_H_

#include <csignal>
#include <optional>
#include <string>
#include <string_view>

namespace text {
class FileTable;
}

namespace workbench {

// The bytes that end a summary file's last line, given the end of the file
// (`tail`, at most its last few kilobytes): nothing when it ends with a line
// end or a Ctrl-Z or is empty; a lone LF after a CR; "   -1" and CR LF after a whole
// pass-1 half line (as a failed pass 2 ends it); else CR LF.
std::string TornLineEnding(std::string_view tail);

// What a summary header line says of the pair's two variables: their names
// (without the blank a one-character name is shown with), start columns
// and widths.
struct HeaderVariable {
  std::string name;
  int startColumn = 0;
  int width = 0;
};
struct HeaderHalf {
  HeaderVariable scaled;     // j, the first name
  HeaderVariable reference;  // i
};
// Pass 1's half of a header line, or nothing when `line` is no such half.
std::optional<HeaderHalf> ParseHeaderHalf(std::string_view line);
// A whole header line: the half and pass 2's field.
std::optional<HeaderHalf> ParseHeaderLine(std::string_view line);

// "   -1" and CR LF: a failed pass 2's end of a standing half line.
inline constexpr std::string_view kHalfLineEnd = "   -1\r\n";

class SummaryLine {
 public:
  // Opens the summary file for appending under its file number, unless it
  // is open already: it stays open for the run. The first open of a run ends
  // a torn last line left by an earlier run first and says so on stderr;
  // nothing before that line changes.
  void OpenForAppend(text::FileTable& files);

  // A new pair: no half line stands.
  void NewPair() {
    standing_ = false;
    onDisk_ = 0;
  }
  // Pass 1 wrote its half of the header line (into the file's buffer).
  void HalfWritten() { standing_ = true; }
  // Pass 2 ended the header line.
  void LineEnded() { standing_ = false; }
  // Hands what the summary file holds to the system at the end of a pass or
  // of a correlation check: whatever stands has reached the disk, and a
  // signal from now on finishes it there. Signals are held across the two.
  // The file stays open, so that the run does not open and close it
  // thousands of times.
  void Flush(text::FileTable& files);
  // Closes the summary file once the pairs are done (or a key ended them).
  void Close(text::FileTable& files);

  bool standing() const { return standing_; }
  // The half line is complete on disk: what a signal handler, which cannot
  // flush buffers, has to finish with kHalfLineEnd.
  bool onDisk() const { return onDisk_ != 0; }

  // On an abnormal end, after the open files were flushed as far as they
  // could be: a half line that reached the disk is finished as a failed
  // pass 2 would finish it, and any other line the run left torn (a disk
  // that filled up in the middle of a write) is ended. Never throws; a file
  // that cannot take the bytes is left as it is.
  void CompleteOnAbnormalEnd(text::FileTable& files);

 private:
  // Ends the file's last line when it is torn; returns the bytes written.
  std::string EndTornLine(text::FileTable& files);

  bool standing_ = false;
  volatile std::sig_atomic_t onDisk_ = 0;  // read by the signal handler
  bool openedInRun_ = false;
  bool open_ = false;  // this run's own open of the file, kept until Close
};

}  // namespace workbench

#endif  // WORKBENCH_SUMMARY_LINE_H_
