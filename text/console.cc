#include "text/console.h"

#include "text/run_time_error.h"

namespace text {

// Explicitly this class's own flush: a derived sink is gone by now.
ConsoleSink::~ConsoleSink() { ConsoleSink::Flush(); }

void ConsoleSink::Put(std::string_view bytes) {
  buffer_.append(bytes);
  // Keep the buffer bounded on long runs; order on the screen is unchanged.
  if (buffer_.size() >= (1u << 16)) Flush();
}

void ConsoleSink::Flush() {
  if (buffer_.empty()) return;
  (void)platform_->ConsoleWrite(buffer_);
  buffer_.clear();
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
    // Show the answer as a terminal would have echoed it.
    writer_.WriteRaw(*line + "\r\n", 0);
  } else {
    writer_.WriteRaw("", 0);
  }
  return *line;
}

void Console::WriteErrorReport(const std::string& report_text) {
  writer_.WriteRaw("\r\n" + report_text + "\r\n", 0);
  writer_.Flush();
  if (!platform_->ConsoleIsTerminal()) platform_->ErrorWrite(report_text + "\n");
}

}  // namespace text
