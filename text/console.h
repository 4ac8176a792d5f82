// The console of a program: the platform's keyboard and screen and the
// 80-column output channel on top of it.
#ifndef TEXT_CONSOLE_H_
#define TEXT_CONSOLE_H_

#include <string>
#include <string_view>

#include "text/platform.h"
#include "text/text_writer.h"

namespace text {

// Buffers console bytes and hands them to the platform on Flush.
class ConsoleSink : public ByteSink {
 public:
  explicit ConsoleSink(Platform* platform) : platform_(platform) {}
  ~ConsoleSink() override;
  void Put(std::string_view bytes) override;
  void PutPieces(std::string_view bytes, const std::uint32_t* ends, std::size_t count) override;
  std::size_t Room() const override;
  // A console that cannot be written is error 57 or 61 (standard output),
  // raised once; later output is dropped.
  void Flush() override;
  void FlushQuietly();
  bool broken() const { return broken_; }

 private:
  Platform* platform_;
  std::string buffer_;
  bool broken_ = false;
};

class Console {
 public:
  explicit Console(Platform* platform);
  Platform& platform() { return *platform_; }
  TextWriter& writer() { return writer_; }
  // Reads one answer line; echoes it when input is not a terminal. End of
  // input ends the program.
  std::string ReadAnswer();
  // Shows an answer line as a terminal would have echoed it.
  void EchoAnswer(std::string_view line);
  // Ends the program with the error report on the screen (and on stderr when
  // the screen is not a terminal and stderr is not the same file, or when
  // the screen cannot be written). Never throws.
  void WriteErrorReport(const std::string& report_text);
  void Flush() { writer_.Flush(); }

 private:
  Platform* platform_;
  ConsoleSink sink_;
  TextWriter writer_;
};

}  // namespace text

#endif  // TEXT_CONSOLE_H_
