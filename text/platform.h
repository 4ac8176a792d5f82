// The one seam between the programs and the machine: files, clock, console
// and keyboard. Everything the programs do to the outside world goes through
// a Platform, so tests can substitute a fixed clock, scripted answers, a
// captured console and pending key presses.
#ifndef TEXT_PLATFORM_H_
#define TEXT_PLATFORM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

namespace text {

// Outcome of a file system call, with errno when it failed.
struct IoStatus {
  bool ok = true;
  int error = 0;
};

// Broken-down local (or fixed) time, hundredths included.
struct ClockReading {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

enum class OpenKind { kTruncate, kAppend, kReadWrite };

class Platform {
 public:
  virtual ~Platform() = default;

  // Files, by host path.
  virtual IoStatus ReadWholeFile(const std::string& path, std::string* bytes);
  virtual IoStatus OpenForWriting(const std::string& path, OpenKind kind, int* fd);
  virtual IoStatus WriteAll(int fd, std::string_view bytes);
  virtual IoStatus WriteAt(int fd, std::int64_t offset, std::string_view bytes);
  virtual IoStatus ReadAt(int fd, std::int64_t offset, std::size_t size, std::string* bytes);
  virtual IoStatus Close(int fd);
  virtual IoStatus Remove(const std::string& path);
  virtual IoStatus Length(int fd, std::int64_t* length);
  virtual bool IsDirectory(const std::string& path);
  virtual bool Exists(const std::string& path);
  // Names (last components) in a directory, for the case-insensitive lookup.
  virtual bool ListDirectory(const std::string& dir, std::string* names_nul_separated);
  // True when both paths name the same existing file (device and inode).
  virtual bool SameFile(const std::string& a, const std::string& b);

  // Clock.
  virtual ClockReading Now();

  // Console. Output bytes are already encoded.
  virtual void ConsoleWrite(std::string_view bytes);
  virtual void ConsoleFlush();
  virtual void ErrorWrite(std::string_view bytes);  // stderr
  virtual bool ConsoleIsTerminal();

  // Keyboard. ReadAnswerLine returns nullopt at end of input; the line comes
  // without its line end.
  virtual bool InputIsTerminal();
  virtual std::optional<std::string> ReadAnswerLine();
  // One waiting key, or the empty text. Never blocks.
  virtual std::string PollKey();
  // Terminal mode for the pair loop (non-canonical, no echo); restored by
  // LeaveKeyMode and on every exit.
  virtual void EnterKeyMode();
  virtual void LeaveKeyMode();

  // Locale: literal texts go to the console as UTF-8 when this is true.
  virtual bool ConsoleIsUtf8();

 private:
  bool FillInput(bool wait);

  // Bytes read from stdin but not yet used: answers and key polls share them.
  std::string pending_input_;
  bool input_ended_ = false;
  termios saved_termios_{};
  bool key_mode_active_ = false;
};

// The process-wide real platform (stdin, stdout, the file system, the clock).
Platform& RealPlatform();

}  // namespace text

#endif  // TEXT_PLATFORM_H_
