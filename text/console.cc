#include "text/console.h"

#include "text/run_time_error.h"

namespace text {

// Explicitly this class's own flush: a derived sink is gone by now.
ConsoleSink::~ConsoleSink() { ConsoleSink::FlushQuietly(); }

namespace {

constexpr std::size_t kConsoleBufferSize = 1u << 16;

}  // namespace

void ConsoleSink::Put(std::string_view bytes) {
  buffer_.append(bytes);
  // Keep the buffer bounded on long runs; order on the screen is unchanged.
  if (buffer_.size() >= kConsoleBufferSize) Flush();
}

void ConsoleSink::PutPieces(std::string_view bytes, const std::uint32_t* ends, std::size_t count) {
  // Below the bound after the last piece, below it after every one.
  if (buffer_.size() + bytes.size() < kConsoleBufferSize) {
    buffer_.append(bytes);
    return;
  }
  ByteSink::PutPieces(bytes, ends, count);
}

std::size_t ConsoleSink::Room() const {
  // Put hands the buffer on once it holds the bound.
  return buffer_.size() < kConsoleBufferSize ? kConsoleBufferSize - 1 - buffer_.size() : 0;
}

void ConsoleSink::Flush() {
  if (buffer_.empty()) return;
  std::string bytes;
  bytes.swap(buffer_);
  if (broken_) return;
  IoStatus s = platform_->ConsoleWrite(bytes);
  if (!s.ok) {
    // Reported once; what follows has nowhere to go.
    broken_ = true;
    RunTimeError(WriteErrorNumber(s.error),
                 {FileAction::kWriting, "standard output", "stdout", ""});
  }
}

void ConsoleSink::FlushQuietly() {
  try {
    Flush();
  } catch (const RunTimeFailure&) {
  }
}

Console::Console(Platform* platform)
    : platform_(platform),
      sink_(platform),
      writer_(&sink_, kConsoleWidth, platform->ConsoleIsUtf8()) {}

std::string Console::ReadAnswer() {
  writer_.Flush();
  auto line = platform_->ReadAnswerLine();
  if (!line) {
    platform_->ErrorWrite("end of input while waiting for an answer\n");
    throw ProgramEnd{kExitError};
  }
  if (!platform_->InputIsTerminal()) {
    EchoAnswer(*line);
  } else {
    writer_.WriteRaw("", 0);
  }
  return *line;
}

void Console::EchoAnswer(std::string_view line) {
  writer_.WriteRaw(std::string(line) + "\r\n", 0);
}

void Console::WriteErrorReport(const std::string& report_text) {
  try {
    writer_.WriteRaw("\r\n" + report_text + "\r\n", 0);
  } catch (const RunTimeFailure&) {
  }
  sink_.FlushQuietly();
  // A copy where the screen cannot be seen or written; none where it would
  // stand twice.
  if (sink_.broken() || (!platform_->ConsoleIsTerminal() && !platform_->ErrorIsConsole())) {
    platform_->ErrorWrite(report_text + "\n");
  }
}

}  // namespace text
