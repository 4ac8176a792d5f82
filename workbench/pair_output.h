// The two kinds of a pair's effects (pair_effects.h): done at once, in
// order, and kept in a log for a pair run ahead, to be replayed in order.
#ifndef WORKBENCH_PAIR_OUTPUT_H_
#define WORKBENCH_PAIR_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/platform.h"
#include "text/text_writer.h"
#include "workbench/case_file.h"
#include "workbench/pair_effects.h"
#include "workbench/run_state.h"

namespace workbench {

// The effects of a pair in order, on the run's console, files, summary line,
// results file and case store.
class DirectEffects final : public PairEffects {
 public:
  explicit DirectEffects(RunState& run) : run_(run) {}

  text::TextWriter& Console() override;
  text::TextWriter& Writer(int number) override;
  void OpenHeld(int number, const std::string& name) override;
  void OpenHeldChecked(int number, const std::string& name, int checkError) override;
  void OpenAppend(int number, const std::string& name) override;
  void CloseFile(int number) override;
  void DiscardFile(int number) override;
  void DeleteFile(const std::string& name) override;
  void DeleteIfPresent(const std::string& name) override;
  void ListingDateLine() override;
  void SummaryNewPair() override;
  void OpenSummary() override;
  void SummaryHalfWritten() override;
  void SummaryLineEnded() override;
  bool SummaryStanding() override;
  void FlushSummary() override;
  void MarkPass(int pass) override;
  void MarkCheck() override;
  const CaseColumn& CaseColumnOf(int index) override;
  bool NegativesSettled(int index, const CaseColumn& column) override;
  void WarnNegativeCode(int index, std::int32_t code, std::int64_t caseNumber) override;

 private:
  RunState& run_;
};

// What a log may do ahead on its own thread: check that a listing no file
// stands for can be made in its directory (when the platform's checks may
// come from any thread), as the direct effects would check it.
struct AheadChecks {
  const text::FileTable* files = nullptr;
  text::Platform* platform = nullptr;
  const RunState::OutputNames* names = nullptr;
};

// The log of one pair run ahead. The case files it reads must be read
// already, its negative codes settled; anything else only the loop's thread
// may do throws NeedsOrder.
class PairRecorder final : public PairEffects {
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
    // kOpenHeld: -1, or the errno (0 for none) of its check made ahead.
    int checkError = -1;
  };
  static constexpr int kConsoleChannel = 0;

  explicit PairRecorder(bool utf8Console, const AheadChecks* checks = nullptr);
  ~PairRecorder();
  PairRecorder(const PairRecorder&) = delete;
  PairRecorder& operator=(const PairRecorder&) = delete;

  // A new pair on the case files of variables i and j, read in order
  // already; every writer starts in column 0.
  void Begin(int i, const CaseColumn* columnI, int j, const CaseColumn* columnJ);
  // Notes the channels' columns at the end of the pair.
  void End();

  text::TextWriter& Console() override { return *console_; }
  text::TextWriter& Writer(int number) override;
  void OpenHeld(int number, const std::string& name) override;
  void OpenHeldChecked(int number, const std::string& name, int checkError) override;
  void OpenAppend(int number, const std::string& name) override;
  void CloseFile(int number) override;
  void DiscardFile(int number) override;
  void DeleteFile(const std::string& name) override;
  void DeleteIfPresent(const std::string& name) override;
  void ListingDateLine() override;
  void SummaryNewPair() override;
  void OpenSummary() override;
  void SummaryHalfWritten() override;
  void SummaryLineEnded() override;
  bool SummaryStanding() override { return standing_; }
  void FlushSummary() override;
  void MarkPass(int pass) override;
  void MarkCheck() override;
  const CaseColumn& CaseColumnOf(int index) override;
  // Settled: a pair is run ahead only once both its variables are.
  bool NegativesSettled(int, const CaseColumn&) override { return true; }
  // Settled: in order the warning would not be given again.
  void WarnNegativeCode(int, std::int32_t, std::int64_t) override {}

  // Where the console and, when the pair wrote to it, the summary file are
  // left: the columns the next pair starts from.
  int ConsoleColumn() const { return console_->column(); }
  std::optional<int> SummaryColumn() const;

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
  void Note(Op op, int channel = 0, std::string_view text = {});
  void NotePiece(int channel, std::string_view bytes);
  void NoteOpen(Op op, int number, std::string_view name);
  void NoteClose(Op op, int number);

  bool utf8_;
  const AheadChecks* checks_;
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

// Does through `target` (the direct effects of the run), in order, what the
// log holds.
void Replay(const PairRecorder& recorder, PairEffects& target);

}  // namespace workbench

#endif  // WORKBENCH_PAIR_OUTPUT_H_
