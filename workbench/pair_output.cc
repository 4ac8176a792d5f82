#include "workbench/pair_output.h"

#include <memory>

#include "text/clock_text.h"
#include "text/console.h"
#include "text/file_table.h"
#include "workbench/file_numbers.h"
#include "workbench/results_writer.h"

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
};

PairRecorder::PairRecorder(bool utf8Console) : utf8_(utf8Console) {}

PairRecorder::~PairRecorder() = default;

void PairRecorder::Begin(int i, const CaseColumn* columnI, int j, const CaseColumn* columnJ) {
  entries_.clear();
  text_.clear();
  pieceEnds_.clear();
  consoleSink_ = std::make_unique<Sink>(this, kConsoleChannel);
  console_.emplace(consoleSink_.get(), text::kConsoleWidth, utf8_);
  for (auto& channel : files_) channel.reset();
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

const CaseColumn& PairRecorder::Column(int index) const {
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
}

void PairRecorder::NoteClose(Op op, int number) {
  Note(op, number);
  ChannelOf(number).writer.reset();
}

void PairRecorder::NoteSummaryOpen() {
  Note(Op::kSummaryOpen, kSummaryFile);
  Channel& channel = ChannelOf(kSummaryFile);
  if (!channel.writer) channel.writer.emplace(&channel.sink, 0);
}

void PairRecorder::NoteSummaryFlush() {
  Note(Op::kSummaryFlush, kSummaryFile);
  // The flush sets the writer back to the first column, as it does in order.
  Channel& channel = ChannelOf(kSummaryFile);
  if (channel.writer) channel.writer.emplace(&channel.sink, 0);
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
}

text::TextWriter& ConsoleOut(RunState& run) {
  return run.recorder != nullptr ? run.recorder->Console() : run.console->writer();
}

text::TextWriter& ListingOut(RunState& run) {
  return run.recorder != nullptr ? run.recorder->Writer(kListingFile)
                                 : run.files->Writer(kListingFile);
}

text::TextWriter& SummaryOut(RunState& run) {
  return run.recorder != nullptr ? run.recorder->Writer(kSummaryFile)
                                 : run.files->Writer(kSummaryFile);
}

void OpenHeldFile(RunState& run, int number, const std::string& name) {
  if (run.recorder != nullptr) return run.recorder->NoteOpen(PairRecorder::Op::kOpenHeld, number, name);
  run.files->OpenHeldBeside(number, name);
}

void OpenAppendFile(RunState& run, int number, const std::string& name) {
  if (run.recorder != nullptr) return run.recorder->NoteOpen(PairRecorder::Op::kOpenAppend, number, name);
  run.files->OpenAppend(number, name);
}

void CloseOutputFile(RunState& run, int number) {
  if (run.recorder != nullptr) return run.recorder->NoteClose(PairRecorder::Op::kClose, number);
  run.files->CloseFile(number);
}

void DiscardOutputFile(RunState& run, int number) {
  if (run.recorder != nullptr) return run.recorder->NoteClose(PairRecorder::Op::kDiscard, number);
  run.files->DiscardFile(number);
}

void DeleteOutputFile(RunState& run, const std::string& name) {
  if (run.recorder != nullptr) return run.recorder->Note(PairRecorder::Op::kDelete, 0, name);
  run.files->DeleteFile(name);
}

void DeleteOutputIfPresent(RunState& run, const std::string& name) {
  if (run.recorder != nullptr) return run.recorder->Note(PairRecorder::Op::kDeleteIfPresent, 0, name);
  run.files->DeleteIfPresent(name);
}

void WriteListingDateLine(RunState& run) {
  if (run.recorder != nullptr) {
    // Read from the clock when the line is written in order. It ends its
    // line, so nothing written after it depends on what it holds.
    run.recorder->Writer(kListingFile);
    return run.recorder->Note(PairRecorder::Op::kDateLine, kListingFile);
  }
  text::TextWriter& listing = run.files->Writer(kListingFile);
  text::ClockReading now = run.console->platform().Now();
  listing.WriteLiteral("merovant ");
  listing.WriteItem(text::DateText(now));
  listing.WriteLiteral(" ");
  listing.WriteItem(text::TimeText(now));
  listing.EndLine();
}

void SummaryNewPair(RunState& run) {
  if (run.recorder != nullptr) {
    run.recorder->standing() = false;
    return run.recorder->Note(PairRecorder::Op::kSummaryNewPair);
  }
  run.summaryLine.NewPair();
}

void OpenSummary(RunState& run) {
  if (run.recorder != nullptr) {
    // The summary file stays open from pair to pair; the writer goes on
    // from the first column, where every flush leaves it.
    run.recorder->NoteSummaryOpen();
    return;
  }
  run.summaryLine.OpenForAppend(*run.files);
}

void SummaryHalfWritten(RunState& run) {
  if (run.recorder != nullptr) {
    run.recorder->standing() = true;
    return run.recorder->Note(PairRecorder::Op::kSummaryHalf);
  }
  run.summaryLine.HalfWritten();
}

void SummaryLineEnded(RunState& run) {
  if (run.recorder != nullptr) {
    run.recorder->standing() = false;
    return run.recorder->Note(PairRecorder::Op::kSummaryLineEnded);
  }
  run.summaryLine.LineEnded();
}

bool SummaryStanding(RunState& run) {
  return run.recorder != nullptr ? run.recorder->standing() : run.summaryLine.standing();
}

void FlushSummary(RunState& run) {
  if (run.recorder != nullptr) return run.recorder->NoteSummaryFlush();
  run.summaryLine.Flush(*run.files);
}

void MarkPass(RunState& run, int pass) {
  if (run.recorder != nullptr) return run.recorder->Note(PairRecorder::Op::kPass, pass);
  if (run.results != nullptr) run.results->BeginPass(pass);
}

void MarkCheck(RunState& run) {
  if (run.recorder != nullptr) return run.recorder->Note(PairRecorder::Op::kCheck);
  if (run.results != nullptr) run.results->BeginCheck();
}

void Replay(const PairRecorder& recorder, RunState& run) {
  using Op = PairRecorder::Op;
  auto writer = [&](int channel) -> text::TextWriter& {
    return channel == PairRecorder::kConsoleChannel ? run.console->writer()
                                                    : run.files->Writer(channel);
  };
  for (const PairRecorder::Entry& e : recorder.entries()) {
    const std::string_view text = recorder.Text(e);
    switch (e.op) {
      case Op::kPut: {
        text::TextWriter& out = writer(e.channel);
        out.WritePieces(text, recorder.PieceEnds(e), e.pieces, out.column());
        break;
      }
      case Op::kColumn:
        // An empty piece: no sink hands anything on for it.
        writer(e.channel).WriteRaw("", std::stoi(std::string(text)));
        break;
      case Op::kOpenHeld: OpenHeldFile(run, e.channel, std::string(text)); break;
      case Op::kOpenAppend: OpenAppendFile(run, e.channel, std::string(text)); break;
      case Op::kClose: CloseOutputFile(run, e.channel); break;
      case Op::kDiscard: DiscardOutputFile(run, e.channel); break;
      case Op::kDelete: DeleteOutputFile(run, std::string(text)); break;
      case Op::kDeleteIfPresent: DeleteOutputIfPresent(run, std::string(text)); break;
      case Op::kDateLine: WriteListingDateLine(run); break;
      case Op::kSummaryNewPair: SummaryNewPair(run); break;
      case Op::kSummaryOpen: OpenSummary(run); break;
      case Op::kSummaryHalf: SummaryHalfWritten(run); break;
      case Op::kSummaryLineEnded: SummaryLineEnded(run); break;
      case Op::kSummaryFlush: FlushSummary(run); break;
      case Op::kPass: MarkPass(run, e.channel); break;
      case Op::kCheck: MarkCheck(run); break;
    }
  }
}

}  // namespace workbench
