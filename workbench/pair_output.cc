/*
 * Carries out a pair's effects in one of two ways. DirectEffects hands each call straight to the
 * objects of the run, while PairRecorder turns the same calls into log entries that Replay later
 * makes again on another target. Recorded text passes through text writers into sinks that append
 * to one shared string, and the entries hold offsets into it. A log is used in the order Begin,
 * the pair's own calls, End, Replay; the next Begin wipes it.
 */
#include "workbench/pair_output.h"

#include <memory>
#include <string>

#include "text/clock_text.h"
#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "text/platform.h"
#include "workbench/file_numbers.h"
#include "workbench/results_writer.h"
#include "workbench/rounding.h"

namespace workbench {

// Tags the bytes of one writer with its channel number. It keeps a plain pointer to its recorder,
// which stays good because the recorder owns the sink and cannot be copied.
class PairRecorder::Sink : public text::ByteSink {
 public:
  Sink(PairRecorder* recorder, int channel) : recorder_(recorder), channel_(channel) {}
  // Each piece stays a piece: the sinks of the run decide by the size of
  // every single one when to hand their buffer to the system.
  void Put(std::string_view bytes) override { recorder_->NotePiece(channel_, bytes); }

 private:
  PairRecorder* recorder_;
  int channel_;
};

// The writer holds the address of the sink beside it, so a Channel must not move: files_ keeps
// each one behind a unique_ptr. The sink is declared first and is therefore destroyed after the
// writer.
struct PairRecorder::Channel {
  Channel(PairRecorder* recorder, int number) : sink(recorder, number) {}
  Sink sink;
  std::optional<text::TextWriter> writer;  // while the file is open
};

PairRecorder::PairRecorder(bool utf8Console, const AheadChecks* checks)
    : utf8_(utf8Console), checks_(checks) {}

// Defined here because Sink and Channel are incomplete in the header, and their unique_ptrs need
// the full types to delete them.
PairRecorder::~PairRecorder() = default;

void PairRecorder::Begin(int i, const CaseColumn* columnI, int j, const CaseColumn* columnJ) {
  // A log used again keeps what it holds its bytes and channels in.
  entries_.clear();
  text_.clear();
  pieceEnds_.clear();
  if (!consoleSink_) consoleSink_ = std::make_unique<Sink>(this, kConsoleChannel);
  console_.emplace(consoleSink_.get(), text::kConsoleWidth, utf8_);
  // Files the last pair left open, the summary among them, lose their writers here, so Writer
  // throws for them until this pair opens them itself. The channels stay for reuse.
  for (auto& channel : files_) {
    if (channel) channel->writer.reset();
  }
  standing_ = false;
  i_ = i;
  j_ = j;
  columnI_ = columnI;
  columnJ_ = columnJ;
}

// The file number is the index, so it must not be negative, and 0 is taken by the console in the
// log. Asking for 3 in an empty table makes four slots, three of them null, which is why other
// readers test a slot before using it.
PairRecorder::Channel& PairRecorder::ChannelOf(int number) {
  const auto slot = static_cast<std::size_t>(number);
  if (files_.size() <= slot) files_.resize(slot + 1);
  if (!files_[slot]) files_[slot] = std::make_unique<Channel>(this, number);
  return *files_[slot];
}

text::TextWriter& PairRecorder::Writer(int number) {
  Channel& channel = ChannelOf(number);
  if (!channel.writer) throw NeedsOrder();
  return *channel.writer;
}

// Serves just the two columns given to Begin. Another index, or a column passed as null, ends the
// attempt to run ahead with NeedsOrder.
const CaseColumn& PairRecorder::CaseColumnOf(int index) {
  if (index == i_ && columnI_ != nullptr) return *columnI_;
  if (index == j_ && columnJ_ != nullptr) return *columnJ_;
  throw NeedsOrder();
}

// An entry without text gets begin equal to end. Offsets are 32 bits wide, so the text of one pair
// must stay below 4 GiB.
void PairRecorder::Note(Op op, int channel, std::string_view text) {
  const auto begin = static_cast<std::uint32_t>(text_.size());
  text_.append(text);
  entries_.push_back({op, channel, begin, static_cast<std::uint32_t>(text_.size())});
}

// Pieces in a row to one channel share an entry; an entry of another kind or channel in between
// starts a new one, which keeps the order across channels. With text_ at 10 bytes, pieces of 3 and
// 5 bytes give begin 10, end 18, two pieces and the ends 3 and 8.
void PairRecorder::NotePiece(int channel, std::string_view bytes) {
  if (entries_.empty() || entries_.back().op != Op::kPut || entries_.back().channel != channel) {
    Note(Op::kPut, channel);
    entries_.back().firstPiece = static_cast<std::uint32_t>(pieceEnds_.size());
  }
  Entry& e = entries_.back();
  // Appending here extends the right entry because the last entry's bytes are the tail of text_.
  text_.append(bytes);
  e.end = static_cast<std::uint32_t>(text_.size());
  pieceEnds_.push_back(e.end - e.begin);
  ++e.pieces;
}

void PairRecorder::NoteOpen(Op op, int number, std::string_view name) {
  Note(op, number, name);
  Channel& channel = ChannelOf(number);
  channel.writer.emplace(&channel.sink, 0);
}

// From here on Writer throws NeedsOrder for this number until it is opened again.
void PairRecorder::NoteClose(Op op, int number) {
  Note(op, number);
  ChannelOf(number).writer.reset();
}

// No value means the summary has no writer in this log, which differs from a writer standing in
// column 0.
std::optional<int> PairRecorder::SummaryColumn() const {
  const auto slot = static_cast<std::size_t>(kSummaryFile);
  if (slot >= files_.size() || !files_[slot] || !files_[slot]->writer) return std::nullopt;
  return files_[slot]->writer->column();
}

void PairRecorder::End() {
  // The writers of the run are in column 0 when the pair begins (the pair
  // loop makes sure of it) and stay where the pieces leave them otherwise.
  auto column = [&](int channel, const text::TextWriter& writer) {
    // A console left in column 12 is logged as the text "12". Column 0 needs no entry, as the
    // run's writer is there already.
    if (writer.column() != 0) Note(Op::kColumn, channel, std::to_string(writer.column()));
  };
  column(kConsoleChannel, *console_);
  for (std::size_t n = 0; n < files_.size(); ++n) {
    if (files_[n] && files_[n]->writer) column(static_cast<int>(n), *files_[n]->writer);
  }
}

// The entry's checkError stays -1 when no check is made here, and Replay then uses the plain
// OpenHeld of its target. Otherwise it holds 0 or the error found, and Replay passes that on.
void PairRecorder::OpenHeld(int number, const std::string& name) {
  NoteOpen(Op::kOpenHeld, number, name);
  if (checks_ == nullptr) return;
  // A name no file stood for only needs its directory's check, which any
  // thread may make: one system call less for the loop's thread a pair.
  const std::string host = checks_->files->HostPath(name);
  if (!checks_->names->KnownAbsent(host)) return;
  const text::IoStatus s = checks_->platform->CheckNewEntry(host);
  entries_.back().checkError = s.ok ? 0 : s.error;
}

// The result must be 0 or more: Replay takes a negative one for a check not made.
void PairRecorder::OpenHeldChecked(int number, const std::string& name, int checkError) {
  NoteOpen(Op::kOpenHeld, number, name);
  entries_.back().checkError = checkError;
}

void PairRecorder::OpenAppend(int number, const std::string& name) {
  NoteOpen(Op::kOpenAppend, number, name);
}

void PairRecorder::CloseFile(int number) { NoteClose(Op::kClose, number); }

void PairRecorder::DiscardFile(int number) { NoteClose(Op::kDiscard, number); }

void PairRecorder::DeleteFile(const std::string& name) { Note(Op::kDelete, 0, name); }

// Logged without looking for the file; the target decides at replay whether there is anything to
// delete.
void PairRecorder::DeleteIfPresent(const std::string& name) { Note(Op::kDeleteIfPresent, 0, name); }

void PairRecorder::ListingDateLine() {
  // Read from the clock when the line is written in order. It ends its
  // line, so nothing written after it depends on what it holds.
  Writer(kListingFile);
  // The writer was fetched above just to throw if the listing is not open. Its column is not
  // moved, so the line has to begin in column 0 for the log to agree with the run.
  Note(Op::kDateLine, kListingFile);
}

// standing_ follows the state of the run's summary line within this pair, so that SummaryStanding
// can answer before anything is replayed.
void PairRecorder::SummaryNewPair() {
  standing_ = false;
  Note(Op::kSummaryNewPair);
}

void PairRecorder::OpenSummary() {
  // The summary file stays open from pair to pair; the writer goes on from
  // the first column, where every flush leaves it.
  Note(Op::kSummaryOpen, kSummaryFile);
  Channel& channel = ChannelOf(kSummaryFile);
  // Opening again within the pair keeps the writer, and with it the column reached so far.
  if (!channel.writer) channel.writer.emplace(&channel.sink, 0);
}

void PairRecorder::SummaryHalfWritten() {
  standing_ = true;
  Note(Op::kSummaryHalf);
}

void PairRecorder::SummaryLineEnded() {
  standing_ = false;
  Note(Op::kSummaryLineEnded);
}

void PairRecorder::FlushSummary() {
  Note(Op::kSummaryFlush, kSummaryFile);
  // The flush sets the writer back to the first column, as it does in order.
  Channel& channel = ChannelOf(kSummaryFile);
  if (channel.writer) channel.writer.emplace(&channel.sink, 0);
}

// The pass number travels in the entry's channel field.
void PairRecorder::MarkPass(int pass) { Note(Op::kPass, pass); }

void PairRecorder::MarkCheck() { Note(Op::kCheck); }

text::TextWriter& DirectEffects::Console() { return run_.console->writer(); }

text::TextWriter& DirectEffects::Writer(int number) { return run_.files->Writer(number); }

void DirectEffects::OpenHeld(int number, const std::string& name) {
  const bool absent = run_.namesAtLoopStart.KnownAbsent(run_.files->HostPath(name));
  run_.files->OpenHeldBeside(number, name, absent);
}

void DirectEffects::OpenHeldChecked(int number, const std::string& name, int checkError) {
  // An error of 0 becomes an ok status; 13 becomes a failed one carrying 13. The name is passed on
  // as absent, since the recorder makes its check only for such names.
  const text::IoStatus check{checkError == 0, checkError};
  run_.files->OpenHeldBeside(number, name, true, &check);
}

void DirectEffects::OpenAppend(int number, const std::string& name) {
  run_.files->OpenAppend(number, name);
}

void DirectEffects::CloseFile(int number) { run_.files->CloseFile(number); }

void DirectEffects::DiscardFile(int number) { run_.files->DiscardFile(number); }

void DirectEffects::DeleteFile(const std::string& name) { run_.files->DeleteFile(name); }

void DirectEffects::DeleteIfPresent(const std::string& name) {
  if (run_.namesAtLoopStart.KnownAbsent(run_.files->HostPath(name))) return;
  run_.files->DeleteIfPresent(name);
}

void DirectEffects::ListingDateLine() {
  text::TextWriter& listing = run_.files->Writer(kListingFile);
  // One reading serves both date and time, so the two agree even around midnight. In a replay it
  // is the time of the replay.
  text::ClockReading now = run_.console->platform().Now();
  listing.WriteLiteral("merovant ");
  listing.WriteItem(text::DateText(now));
  listing.WriteLiteral(" ");
  listing.WriteItem(text::TimeText(now));
  listing.EndLine();
}

void DirectEffects::SummaryNewPair() { run_.summaryLine.NewPair(); }

void DirectEffects::OpenSummary() { run_.summaryLine.OpenForAppend(*run_.files); }

void DirectEffects::SummaryHalfWritten() { run_.summaryLine.HalfWritten(); }

void DirectEffects::SummaryLineEnded() { run_.summaryLine.LineEnded(); }

bool DirectEffects::SummaryStanding() { return run_.summaryLine.standing(); }

void DirectEffects::FlushSummary() { run_.summaryLine.Flush(*run_.files); }

void DirectEffects::MarkPass(int pass) {
  // Without a results writer the marks are dropped.
  if (run_.results != nullptr) run_.results->BeginPass(pass);
}

void DirectEffects::MarkCheck() {
  if (run_.results != nullptr) run_.results->BeginCheck();
}

const CaseColumn& DirectEffects::CaseColumnOf(int index) {
  const auto& variables = run_.answers.variables;
  return run_.cases.Column(*run_.files, variables[static_cast<std::size_t>(index)], index,
                           RoundToInt(run_.answers.sampleSize));
}

bool DirectEffects::NegativesSettled(int index, const CaseColumn& column) {
  return run_.cases.NegativesSettled(index, column);
}

// Code -3 in case 17 of variable AGE gives "variable AGE: negative code -3 in case 17 left out";
// the blank before 17 comes from the number text. The case number must fit in 32 bits.
void DirectEffects::WarnNegativeCode(int index, std::int32_t code, std::int64_t caseNumber) {
  if (!run_.cases.TakeNegativeWarning(index)) return;
  const std::string& name = run_.answers.variables[static_cast<std::size_t>(index)].name;
  // The code is negative: its number text has no blank of its own.
  std::string message = "merovant: variable " + name + ": negative code " +
                        text::NumberText(code) + " in case" +
                        text::NumberText(static_cast<std::int32_t>(caseNumber)) + " left out\n";
  run_.console->platform().ErrorWrite(message);
}

void Replay(const PairRecorder& recorder, PairEffects& target) {
  using Op = PairRecorder::Op;
  // Looked up afresh for each entry, because opens and closes between entries change which writer
  // a number stands for.
  auto writer = [&](int channel) -> text::TextWriter& {
    return channel == PairRecorder::kConsoleChannel ? target.Console() : target.Writer(channel);
  };
  for (const PairRecorder::Entry& e : recorder.entries()) {
    const std::string_view text = recorder.Text(e);
    switch (e.op) {
      case Op::kPut: {
        text::TextWriter& out = writer(e.channel);
        // The pieces go on with their recorded ends, so the run's sinks see the same sizes as in
        // order. The column given is the present one; the final column comes from the kColumn
        // entry.
        out.WritePieces(text, recorder.PieceEnds(e), e.pieces, out.column());
        break;
      }
      case Op::kColumn:
        // An empty piece: no sink hands anything on for it.
        writer(e.channel).WriteRaw("", std::stoi(std::string(text)));
        break;
      case Op::kOpenHeld:
        // 0 counts as checked too: it says the check passed.
        if (e.checkError >= 0) {
          target.OpenHeldChecked(e.channel, std::string(text), e.checkError);
        } else {
          target.OpenHeld(e.channel, std::string(text));
        }
        break;
      case Op::kOpenAppend: target.OpenAppend(e.channel, std::string(text)); break;
      case Op::kClose: target.CloseFile(e.channel); break;
      case Op::kDiscard: target.DiscardFile(e.channel); break;
      case Op::kDelete: target.DeleteFile(std::string(text)); break;
      case Op::kDeleteIfPresent: target.DeleteIfPresent(std::string(text)); break;
      case Op::kDateLine: target.ListingDateLine(); break;
      case Op::kSummaryNewPair: target.SummaryNewPair(); break;
      case Op::kSummaryOpen: target.OpenSummary(); break;
      case Op::kSummaryHalf: target.SummaryHalfWritten(); break;
      case Op::kSummaryLineEnded: target.SummaryLineEnded(); break;
      case Op::kSummaryFlush: target.FlushSummary(); break;
      case Op::kPass: target.MarkPass(e.channel); break;
      case Op::kCheck: target.MarkCheck(); break;
    }
  }
}

}  // namespace workbench
