// Everything a pair does outside its run state: console bytes, the pair
// listing, the summary file, the listing's clock reading and the results
// file's marks. The stages reach them only through these functions. In
// order, each one acts at once; a pair run ahead by another thread has a
// PairRecorder, which keeps each call in a log instead, and the pair loop
// later replays the log through the same functions, in order, so that every
// byte, system call and error comes at the point it comes in order.
#ifndef WORKBENCH_PAIR_OUTPUT_H_
#define WORKBENCH_PAIR_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_writer.h"
#include "workbench/case_pairs.h"
#include "workbench/run_state.h"

namespace workbench {

// ConsoleOut, ListingOut and SummaryOut (run_state.h) write through the
// recorder too.

// As the FileTable calls of the same names (text/file_table.h); a held file
// is finished in two steps (FileTable::OpenHeldBeside).
void OpenHeldFile(RunState& run, int number, const std::string& name);
void OpenAppendFile(RunState& run, int number, const std::string& name);
void CloseOutputFile(RunState& run, int number);
void DiscardOutputFile(RunState& run, int number);
void DeleteOutputFile(RunState& run, const std::string& name);
void DeleteOutputIfPresent(RunState& run, const std::string& name);
// The listing's first line: the program and the clock's date and time.
void WriteListingDateLine(RunState& run);

// The summary line's account (summary_line.h).
void SummaryNewPair(RunState& run);
void OpenSummary(RunState& run);
void SummaryHalfWritten(RunState& run);
void SummaryLineEnded(RunState& run);
bool SummaryStanding(RunState& run);
void FlushSummary(RunState& run);

// The results file's account of where the pair loop is.
void MarkPass(RunState& run, int pass);
void MarkCheck(RunState& run);

// A pair run ahead met something only the pair loop itself may do (a case
// file to read, a warning to give, a file not open): it is run again in
// order.
struct NeedsOrder : std::runtime_error {
  NeedsOrder() : std::runtime_error("pair needs the ordered run") {}
};

// The log of one pair run ahead.
class PairRecorder {
 public:
  enum class Op : std::uint8_t {
    kPut,  // bytes to a channel's sink
    kOpenHeld,
    kOpenAppend,
    kClose,
    kDiscard,
    kDelete,
    kDeleteIfPresent,
    kDateLine,
    kSummaryNewPair,
    kSummaryOpen,
    kSummaryHalf,
    kSummaryLineEnded,
    kSummaryFlush,
    kPass,
    kCheck,
    kColumn,  // a channel's column at the end of the pair
  };
  struct Entry {
    Op op;
    int channel;  // kConsoleChannel or a file number
    std::uint32_t begin, end;  // bytes or name in text_
    // kPut: the pieces in a row to one channel, ends in pieceEnds().
    std::uint32_t firstPiece = 0, pieces = 0;
  };
  static constexpr int kConsoleChannel = 0;

  explicit PairRecorder(bool utf8Console);
  ~PairRecorder();
  PairRecorder(const PairRecorder&) = delete;
  PairRecorder& operator=(const PairRecorder&) = delete;

  // A new pair on the case files of variables i and j, read in order
  // already; every writer starts in column 0.
  void Begin(int i, const CaseColumn* columnI, int j, const CaseColumn* columnJ);
  // Notes the channels' columns at the end of the pair.
  void End();

  text::TextWriter& Console() { return *console_; }
  // Where the console and, when the pair wrote to it, the summary file are
  // left: the columns the next pair starts from.
  int ConsoleColumn() const { return console_->column(); }
  std::optional<int> SummaryColumn() const;
  text::TextWriter& Writer(int number);
  const CaseColumn& Column(int index) const;

  void Note(Op op, int channel = 0, std::string_view text = {});
  void NotePiece(int channel, std::string_view bytes);
  void NoteOpen(Op op, int number, std::string_view name);
  void NoteClose(Op op, int number);
  void NoteSummaryOpen();
  void NoteSummaryFlush();
  bool& standing() { return standing_; }

  const std::vector<Entry>& entries() const { return entries_; }
  std::string_view Text(const Entry& e) const {
    return std::string_view(text_).substr(e.begin, e.end - e.begin);
  }
  // Where each piece of a kPut ends, from the entry's first byte.
  const std::uint32_t* PieceEnds(const Entry& e) const { return pieceEnds_.data() + e.firstPiece; }

 private:
  class Sink;
  struct Channel;
  Channel& ChannelOf(int number);

  bool utf8_;
  std::vector<Entry> entries_;
  std::string text_;
  std::vector<std::uint32_t> pieceEnds_;
  std::unique_ptr<Sink> consoleSink_;
  std::optional<text::TextWriter> console_;
  std::vector<std::unique_ptr<Channel>> files_;
  bool standing_ = false;
  int i_ = 0, j_ = 0;
  const CaseColumn* columnI_ = nullptr;
  const CaseColumn* columnJ_ = nullptr;
};

// Does in order, on `run` (which has no recorder), what the log holds.
void Replay(const PairRecorder& recorder, RunState& run);

}  // namespace workbench

#endif  // WORKBENCH_PAIR_OUTPUT_H_
