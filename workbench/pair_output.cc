#include "workbench/pair_output.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/clock_text.h"
#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "text/platform.h"
#include "workbench/file_numbers.h"
#include "workbench/results_writer.h"
#include "workbench/rounding.h"

namespace workbench {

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

struct PairRecorder::Channel {
  Channel(PairRecorder* recorder, int number) : sink(recorder, number) {}
  Sink sink;
  std::optional<text::TextWriter> writer;  // while the file is open
  // The entry of the pair's held open of the file, while it stays held.
  std::optional<std::size_t> heldOpen;
};

PairRecorder::PairRecorder(bool utf8Console, const AheadChecks* checks)
    : utf8_(utf8Console), checks_(checks) {}

PairRecorder::~PairRecorder() = default;

void PairRecorder::Begin(int i, const CaseColumn* columnI, int j, const CaseColumn* columnJ) {
  // A log used again keeps what it holds its bytes and channels in.
  entries_.clear();
  text_.clear();
  pieceEnds_.clear();
  laidOut_ = false;
  consoleText_.clear();
  consoleEnds_.clear();
  otherEntries_.clear();
  if (!consoleSink_) consoleSink_ = std::make_unique<Sink>(this, kConsoleChannel);
  console_.emplace(consoleSink_.get(), text::kConsoleWidth, utf8_);
  for (auto& channel : files_) {
    if (!channel) continue;
    channel->writer.reset();
    channel->heldOpen.reset();
  }
  standing_ = false;
  i_ = i;
  j_ = j;
  columnI_ = columnI;
  columnJ_ = columnJ;
}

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

const CaseColumn& PairRecorder::CaseColumnOf(int index) {
  if (index == i_ && columnI_ != nullptr) return *columnI_;
  if (index == j_ && columnJ_ != nullptr) return *columnJ_;
  throw NeedsOrder();
}

void PairRecorder::Note(Op op, int channel, std::string_view text) {
  const auto begin = static_cast<std::uint32_t>(text_.size());
  text_.append(text);
  entries_.push_back({op, channel, begin, static_cast<std::uint32_t>(text_.size())});
}

void PairRecorder::NotePiece(int channel, std::string_view bytes) {
  if (entries_.empty() || entries_.back().op != Op::kPut || entries_.back().channel != channel) {
    Note(Op::kPut, channel);
    entries_.back().firstPiece = static_cast<std::uint32_t>(pieceEnds_.size());
  }
  Entry& e = entries_.back();
  text_.append(bytes);
  e.end = static_cast<std::uint32_t>(text_.size());
  pieceEnds_.push_back(e.end - e.begin);
  ++e.pieces;
}

void PairRecorder::NoteOpen(Op op, int number, std::string_view name) {
  Note(op, number, name);
  Channel& channel = ChannelOf(number);
  channel.writer.emplace(&channel.sink, 0);
  // An open closes what stood under the number first.
  channel.heldOpen.reset();
}

void PairRecorder::NoteClose(Op op, int number) {
  if (op == Op::kDiscard) GiveUpHeld(number);
  Note(op, number);
  Channel& channel = ChannelOf(number);
  channel.writer.reset();
  channel.heldOpen.reset();
}

void PairRecorder::GiveUpHeld(int number) {
  const std::optional<std::size_t> from = ChannelOf(number).heldOpen;
  if (!from) return;
  for (std::size_t n = *from + 1; n < entries_.size(); ++n) {
    Entry& e = entries_[n];
    if ((e.op == Op::kPut || e.op == Op::kDateLine) && e.channel == number) e.givenUp = true;
  }
}

std::optional<int> PairRecorder::SummaryColumn() const {
  const auto slot = static_cast<std::size_t>(kSummaryFile);
  if (slot >= files_.size() || !files_[slot] || !files_[slot]->writer) return std::nullopt;
  return files_[slot]->writer->column();
}

void PairRecorder::End() {
  // The writers of the run are in column 0 when the pair begins (the pair
  // loop makes sure of it) and stay where the pieces leave them otherwise.
  auto column = [&](int channel, const text::TextWriter& writer) {
    if (writer.column() != 0) Note(Op::kColumn, channel, std::to_string(writer.column()));
  };
  column(kConsoleChannel, *console_);
  for (std::size_t n = 0; n < files_.size(); ++n) {
    if (files_[n] && files_[n]->writer) column(static_cast<int>(n), *files_[n]->writer);
  }
  // Laid out here, on the thread that ran the pair, so that the loop's
  // thread appends the console's bytes at once and passes over the rest.
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    const Entry& e = entries_[n];
    if (e.op == Op::kPut && e.channel == kConsoleChannel) {
      const auto base = static_cast<std::uint32_t>(consoleText_.size());
      consoleText_.append(Text(e));
      const std::uint32_t* ends = PieceEnds(e);
      for (std::uint32_t p = 0; p < e.pieces; ++p) consoleEnds_.push_back(base + ends[p]);
    } else if (!e.givenUp) {
      otherEntries_.push_back(static_cast<std::uint32_t>(n));
    }
  }
  laidOut_ = true;
}

void PairRecorder::OpenHeld(int number, const std::string& name) {
  NoteOpen(Op::kOpenHeld, number, name);
  ChannelOf(number).heldOpen = entries_.size() - 1;
  if (checks_ == nullptr) return;
  // A name no file stood for only needs its directory's check, which any
  // thread may make: one system call less for the loop's thread a pair.
  const std::string host = checks_->files->HostPath(name);
  if (!checks_->names->KnownAbsent(host)) return;
  const text::IoStatus s = checks_->platform->CheckNewEntry(host);
  entries_.back().checkError = s.ok ? 0 : s.error;
}

void PairRecorder::OpenHeldChecked(int number, const std::string& name, int checkError) {
  NoteOpen(Op::kOpenHeld, number, name);
  ChannelOf(number).heldOpen = entries_.size() - 1;
  entries_.back().checkError = checkError;
}

void PairRecorder::OpenAppend(int number, const std::string& name) {
  NoteOpen(Op::kOpenAppend, number, name);
}

void PairRecorder::CloseFile(int number) { NoteClose(Op::kClose, number); }

void PairRecorder::DiscardFile(int number) { NoteClose(Op::kDiscard, number); }

void PairRecorder::DeleteFile(const std::string& name) { Note(Op::kDelete, 0, name); }

void PairRecorder::DeleteIfPresent(const std::string& name) { Note(Op::kDeleteIfPresent, 0, name); }

void PairRecorder::ListingDateLine() {
  // Read from the clock when the line is written in order. It ends its
  // line, so nothing written after it depends on what it holds.
  Writer(kListingFile);
  Note(Op::kDateLine, kListingFile);
}

void PairRecorder::SummaryNewPair() {
  standing_ = false;
  Note(Op::kSummaryNewPair);
}

void PairRecorder::OpenSummary() {
  // The summary file stays open from pair to pair; the writer goes on from
  // the first column, where every flush leaves it.
  Note(Op::kSummaryOpen, kSummaryFile);
  Channel& channel = ChannelOf(kSummaryFile);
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

void PairRecorder::MarkPass(int pass) { Note(Op::kPass, pass); }

void PairRecorder::MarkCheck() { Note(Op::kCheck); }

text::TextWriter& DirectEffects::Console() { return run_.console->writer(); }

text::TextWriter& DirectEffects::Writer(int number) { return run_.files->Writer(number); }

void DirectEffects::OpenHeld(int number, const std::string& name) {
  const bool absent = run_.namesAtLoopStart.KnownAbsent(run_.files->HostPath(name));
  run_.files->OpenHeldBeside(number, name, absent);
}

void DirectEffects::OpenHeldChecked(int number, const std::string& name, int checkError) {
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

void DirectEffects::WarnNegativeCode(int index, std::int32_t code, std::int64_t caseNumber) {
  if (!run_.cases.TakeNegativeWarning(index)) return;
  const std::string& name = run_.answers.variables[static_cast<std::size_t>(index)].name;
  // The code is negative: its number text has no blank of its own.
  std::string message = "merovant: variable " + name + ": negative code " +
                        text::NumberText(code) + " in case" +
                        text::NumberText(static_cast<std::int32_t>(caseNumber)) + " left out\n";
  run_.console->platform().ErrorWrite(message);
}

namespace {

using Op = PairRecorder::Op;

text::TextWriter& WriterOf(PairEffects& target, int channel) {
  return channel == PairRecorder::kConsoleChannel ? target.Console() : target.Writer(channel);
}

void WriteBytes(const PairRecorder& recorder, const PairRecorder::Entry& e, PairEffects& target) {
  text::TextWriter& out = WriterOf(target, e.channel);
  out.WritePieces(recorder.Text(e), recorder.PieceEnds(e), e.pieces, out.column());
}

// What one entry does.
void DoEffect(const PairRecorder& recorder, const PairRecorder::Entry& e, PairEffects& target) {
  const std::string_view text = recorder.Text(e);
  switch (e.op) {
    case Op::kPut: WriteBytes(recorder, e, target); break;
    case Op::kColumn:
      // An empty piece: no sink hands anything on for it.
      WriterOf(target, e.channel).WriteRaw("", std::stoi(std::string(text)));
      break;
    case Op::kOpenHeld:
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

// A given-up write, done after all.
void WriteGivenUp(const PairRecorder& recorder, const PairRecorder::Entry& e, PairEffects& target) {
  if (e.op == Op::kDateLine) {
    target.ListingDateLine();
  } else {
    WriteBytes(recorder, e, target);
  }
}

// The replay stops at entry `until`, which failed: what the entries before
// it wrote and the replay left for later is written now, each channel's in
// order, where the run's way out finds it (the console's bytes when
// `consoleLeft`, and whatever was given up with an output that stands).
void WriteWhatIsLeft(const PairRecorder& recorder, std::size_t until, bool consoleLeft,
                     PairEffects& target) {
  const std::vector<PairRecorder::Entry>& entries = recorder.entries();
  // What an output given up before the failure held is gone with it.
  std::vector<std::size_t> givenUpTo;
  for (std::size_t n = 0; n < until; ++n) {
    if (entries[n].op != Op::kDiscard) continue;
    const auto c = static_cast<std::size_t>(entries[n].channel);
    if (givenUpTo.size() <= c) givenUpTo.resize(c + 1, 0);
    givenUpTo[c] = n;
  }
  for (std::size_t n = 0; n < until; ++n) {
    const PairRecorder::Entry& e = entries[n];
    if (e.givenUp) {
      const auto c = static_cast<std::size_t>(e.channel);
      if (c >= givenUpTo.size() || givenUpTo[c] < n) WriteGivenUp(recorder, e, target);
    } else if (consoleLeft && e.op == Op::kPut && e.channel == PairRecorder::kConsoleChannel) {
      WriteBytes(recorder, e, target);
    }
  }
}

// Entry by entry, the console's bytes among the rest.
void ReplayEachEntry(const PairRecorder& recorder, PairEffects& target) {
  const std::vector<PairRecorder::Entry>& entries = recorder.entries();
  std::size_t n = 0;
  try {
    for (; n < entries.size(); ++n) {
      if (!entries[n].givenUp) DoEffect(recorder, entries[n], target);
    }
  } catch (...) {
    WriteWhatIsLeft(recorder, n, false, target);
    throw;
  }
}

// The console's bytes at once at the end, which the console takes into its
// buffer without handing any on: no other effect sees them meanwhile.
void ReplayLaidOut(const PairRecorder& recorder, PairEffects& target) {
  const std::vector<PairRecorder::Entry>& entries = recorder.entries();
  const std::vector<std::uint32_t>& others = recorder.otherEntries();
  std::size_t m = 0;
  try {
    for (; m < others.size(); ++m) DoEffect(recorder, entries[others[m]], target);
  } catch (...) {
    WriteWhatIsLeft(recorder, others[m], true, target);
    throw;
  }
  const std::vector<std::uint32_t>& ends = recorder.consoleEnds();
  if (ends.empty()) return;
  text::TextWriter& console = target.Console();
  console.WritePieces(recorder.consoleText(), ends.data(), ends.size(), console.column());
}

}  // namespace

void Replay(const PairRecorder& recorder, PairEffects& target) {
  if (recorder.laidOut() && recorder.consoleText().size() <= target.Console().Room()) {
    ReplayLaidOut(recorder, target);
  } else {
    ReplayEachEntry(recorder, target);
  }
}

}  // namespace workbench
