// The real platform: the POSIX file system, the system clock (or a fixed
// SOURCE_DATE_EPOCH), stdout and stderr, and stdin as keyboard.
#ifndef TEXT_POSIX_PLATFORM_H_
#define TEXT_POSIX_PLATFORM_H_

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <string>
#include <vector>

#include "text/platform.h"

namespace text {

// Wraps POSIX calls so that failures come back as an IoStatus carrying errno, or as a plain false,
// zero or empty result. File calls work on descriptors the caller gets from the open methods and
// hands back to Close. Line answers and key polls both draw on one stdin buffer, which FillInput
// refills. Directory locks and the saved terminal settings are kept in the object between calls.
class PosixPlatform : public Platform {
 public:
  IoStatus ReadWholeFile(const std::string& path, std::string* bytes) override;
  int AvailableProcessors() override;
  bool ReadsFromAnyThread() override { return true; }
  // A missing file succeeds with empty bytes. With 10 bytes in the file and max_bytes 4, reading
  // starts at offset 6.
  IoStatus ReadTail(const std::string& path, std::size_t max_bytes, std::string* bytes) override;
  IoStatus OpenForReading(const std::string& path, InputFile* file) override;
  IoStatus ReadNext(int fd, std::size_t max_bytes, std::string* bytes) override;
  IoStatus OpenForWriting(const std::string& path, OpenKind kind, int* fd) override;
  IoStatus CheckCreatable(const std::string& path) override;
  IoStatus CheckNewEntry(const std::string& path) override;
  // The temporary file sits beside the resolved target, so renaming it over the target leaves a
  // symbolic link in place.
  IoStatus OpenReplacement(const std::string& path, Replacement* replacement) override;
  IoStatus WriteAll(int fd, std::string_view bytes) override;
  IoStatus WriteAt(int fd, std::int64_t offset, std::string_view bytes) override;
  // Past the end of the file the result stays zero-filled: it keeps the requested size, and a
  // short read is no error.
  IoStatus ReadAt(int fd, std::int64_t offset, std::size_t size, std::string* bytes) override;
  IoStatus Close(int fd) override;
  IoStatus Remove(const std::string& path) override;
  IoStatus Rename(const std::string& from, const std::string& to) override;
  IoStatus Length(int fd, std::int64_t* length) override;
  bool IsDirectory(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool ListDirectory(const std::string& dir, std::string* names_nul_separated) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  IoStatus MakeUniqueDirectory(const std::string& prefix, unsigned mode,
                               std::string* path) override;
  IoStatus RemoveDirectory(const std::string& path) override;
  bool IsOwnDirectory(const std::string& path) override;
  bool IsOwnFile(const std::string& path) override;
  IoStatus LockDirectory(const std::string& dir, int* holder_pid) override;

  ClockReading Now() override;
  std::int64_t SteadyNanoseconds() override;

  IoStatus ConsoleWrite(std::string_view bytes) override;
  void WriteErrorBytes(std::string_view bytes) override;
  bool ConsoleIsTerminal() override;
  bool ErrorIsTerminal() override;
  int ErrorTerminalColumns() override;
  bool ErrorIsConsole() override;
  bool ConsoleIsUtf8() override;

  bool InputIsTerminal() override;
  std::optional<std::string> ReadAnswerLine() override;
  std::string PollKey() override;
  void EnterKeyMode() override;
  void LeaveKeyMode() override;
  void DiscardTypeAhead() override;

 private:
  bool FillInput(bool wait);

  // Device and inode identify a directory under any path, so locking it again succeeds at once
  // instead of colliding with our own flock.
  struct HeldLock {
    dev_t device;
    ino_t inode;
    int fd;
  };
  std::vector<HeldLock> held_locks_;

  // Bytes read from stdin but not yet used: answers and key polls share them.
  std::string pending_input_;
  bool input_ended_ = false;
  // Valid only while key_mode_active_ is true; EnterKeyMode fills it before setting that flag.
  termios saved_termios_{};
  // Read by LeaveKeyMode inside a signal handler.
  std::atomic<bool> key_mode_active_ = false;
};

}  // namespace text

#endif  // TEXT_POSIX_PLATFORM_H_
