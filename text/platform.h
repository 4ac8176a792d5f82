// The one seam between the programs and the machine: files, clock, console
// and keyboard. Everything the programs do to the outside world goes through
// a Platform, so tests can substitute a fixed clock, scripted answers, a
// captured console, pending key presses and failing files
// (testing/fake_platform.h). The real implementation is PosixPlatform
// (text/posix_platform.h).
//
// Calls that can fail report an IoStatus carrying errno; none of them
// throws. Paths are host paths; a path holding a NUL byte never reaches the
// file system (it would name another file).
#ifndef TEXT_PLATFORM_H_
#define TEXT_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// A line kept at the foot of stderr, rewritten in place (a progress line):
// whatever else goes to stderr clears it first (Platform::ErrorWrite).
class StandingLine {
 public:
  virtual void Clear() = 0;

 protected:
  ~StandingLine() = default;
};

// A file opened for reading. A regular file can be read in order (ReadNext)
// and at any offset (ReadAt) and has a length; anything else (a pipe, a
// device) is read in order only, and its length is -1.
struct InputFile {
  int fd = -1;
  std::int64_t length = -1;
};

// The most a pipe read whole may give; a regular file's size is its own.
inline constexpr std::size_t kMaxWholeRead = std::size_t{1} << 30;

// A file being written under a temporary name beside the file it will
// replace. `temp_path` is empty when the target cannot be replaced by a
// rename (a device, a pipe) and `fd` writes to the target itself.
struct Replacement {
  int fd = -1;
  std::string temp_path;   // the new content, until renamed
  std::string final_path;  // the target with symbolic links followed
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Files ---
  // The whole file; EISDIR for a directory, ENODEV for a device (which may
  // never end: /dev/zero), EFBIG past kMaxWholeRead bytes from a pipe.
  virtual IoStatus ReadWholeFile(const std::string& path, std::string* bytes) = 0;
  // At most the last `max_bytes` bytes of a file; a missing file reads as
  // empty.
  virtual IoStatus ReadTail(const std::string& path, std::size_t max_bytes,
                            std::string* bytes) = 0;
  // Opens a file to be read piece by piece, for inputs too large to hold in
  // memory or that can be read once only (a pipe); EISDIR for a directory.
  // Closed by Close.
  virtual IoStatus OpenForReading(const std::string& path, InputFile* file) = 0;
  // The next bytes of a file opened for reading, at most `max_bytes`; none
  // at its end.
  virtual IoStatus ReadNext(int fd, std::size_t max_bytes, std::string* bytes) = 0;
  // Creates a missing file (kReadWrite included); EISDIR for a directory.
  virtual IoStatus OpenForWriting(const std::string& path, OpenKind kind, int* fd) = 0;
  // Whether OpenForWriting(path, kTruncate) would succeed, found without
  // creating or changing anything: the errno it would fail with where that
  // can be told beforehand (a missing or unwritable directory, a file that
  // cannot be written, a directory in the file's place). A full disk shows
  // only when the file is created.
  virtual IoStatus CheckCreatable(const std::string& path) = 0;
  // CheckCreatable for a path the caller knows names nothing: only whether
  // its directory takes a new entry.
  virtual IoStatus CheckNewEntry(const std::string& path) { return CheckCreatable(path); }
  // Opens a new, empty file beside `path` (after following symbolic links)
  // to take the place of `path` on Rename, with the permissions `path` has,
  // named as ReplacementName (below) names it. EISDIR when `path` is a
  // directory. The caller removes `temp_path` when it gives up.
  virtual IoStatus OpenReplacement(const std::string& path, Replacement* replacement) = 0;
  // Writes every byte, at the end (append) or the current position.
  virtual IoStatus WriteAll(int fd, std::string_view bytes) = 0;
  virtual IoStatus WriteAt(int fd, std::int64_t offset, std::string_view bytes) = 0;
  // Fewer bytes than `size` at the end of the file is not an error.
  virtual IoStatus ReadAt(int fd, std::int64_t offset, std::size_t size, std::string* bytes) = 0;
  // A failing close can be the moment a write is found to have failed.
  virtual IoStatus Close(int fd) = 0;
  virtual IoStatus Remove(const std::string& path) = 0;
  // Replaces `to` by `from` in one step (same file system).
  virtual IoStatus Rename(const std::string& from, const std::string& to) = 0;
  virtual IoStatus Length(int fd, std::int64_t* length) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Names (last components) in a directory, for the case-insensitive lookup.
  virtual bool ListDirectory(const std::string& dir, std::string* names_nul_separated) = 0;
  // True when both paths name the same existing file (device and inode).
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // A new directory named `prefix` and six random letters or digits, made
  // with `mode` less the umask; `path` gets its name. For a staging
  // directory whose name no other process can take.
  virtual IoStatus MakeUniqueDirectory(const std::string& prefix, unsigned mode,
                                       std::string* path) = 0;
  // Removes an empty directory; ENOTEMPTY when it is not.
  virtual IoStatus RemoveDirectory(const std::string& path) = 0;
  // True when `path` itself, not a link to it, is a directory that belongs
  // to this process's user: one it may clean up.
  virtual bool IsOwnDirectory(const std::string& path) = 0;
  // The same for a regular file.
  virtual bool IsOwnFile(const std::string& path) = 0;
  // An advisory lock on a directory for the rest of the process, so that two
  // runs never write into one directory at once. EWOULDBLOCK when another
  // process holds it; `holder_pid` is that process where it can be told,
  // else 0.
  virtual IoStatus LockDirectory(const std::string& dir, int* holder_pid) = 0;

  // --- Processors ---
  // How many processors this process may run on (at least 1).
  virtual int AvailableProcessors() = 0;
  // True when the file calls above that only read or check (ReadTail,
  // IsDirectory, Exists, ListDirectory, CheckNewEntry) may come from several
  // threads at once. A test's platform, which answers them in the order
  // they come, says no.
  virtual bool ReadsFromAnyThread() { return false; }

  // --- Clock ---
  virtual ClockReading Now() = 0;
  // A clock for measuring how long work takes: nanoseconds from any fixed
  // start, never going back.
  virtual std::int64_t SteadyNanoseconds() = 0;

  // --- Console --- Output bytes are already encoded.
  // Every byte or an error (a full disk or a closed pipe behind stdout).
  virtual IoStatus ConsoleWrite(std::string_view bytes) = 0;
  // Stderr, best effort. A standing line there is cleared first, so that a
  // note or warning starts a line of its own.
  void ErrorWrite(std::string_view bytes) {
    if (standing_line_ != nullptr) standing_line_->Clear();
    WriteErrorBytes(bytes);
  }
  // The bytes to stderr as they are: for the standing line itself.
  virtual void WriteErrorBytes(std::string_view bytes) = 0;
  // The line ErrorWrite clears first, or none. Not owned.
  void SetStandingLine(StandingLine* line) { standing_line_ = line; }
  StandingLine* standing_line() const { return standing_line_; }
  virtual bool ConsoleIsTerminal() = 0;
  virtual bool ErrorIsTerminal() = 0;
  // The columns of the terminal behind stderr; 0 when not known.
  virtual int ErrorTerminalColumns() = 0;
  // True when stderr is the very file stdout is (2>&1).
  virtual bool ErrorIsConsole() = 0;
  // Literal texts go to the console as UTF-8 when this is true.
  virtual bool ConsoleIsUtf8() = 0;

  // --- Keyboard ---
  virtual bool InputIsTerminal() = 0;
  // The next answer line without its line end; nullopt at end of input.
  virtual std::optional<std::string> ReadAnswerLine() = 0;
  // One waiting key, or the empty text. Never blocks.
  virtual std::string PollKey() = 0;
  // Terminal mode for the pair loop (non-canonical, no echo). LeaveKeyMode
  // restores the terminal and must be safe to call from a signal handler
  // and when key mode was never entered.
  virtual void EnterKeyMode() = 0;
  virtual void LeaveKeyMode() = 0;
  // Drops whatever was typed but not yet taken: the terminal's input queue
  // and any bytes already read ahead.
  virtual void DiscardTypeAhead() = 0;

 private:
  StandingLine* standing_line_ = nullptr;
};

// The name of a temporary file that is to replace the file `base`:
// "." base "." PID "-" and six letters or digits, so that once the process
// that made it is gone, it can be told for a leftover and removed.
std::string ReplacementName(const std::string& base, int pid, const std::string& suffix);

// The file a name of that form replaces, and the process that made it.
struct ReplacementOwner {
  std::string base;
  int pid = 0;
};
std::optional<ReplacementOwner> ParseReplacementName(std::string_view name);

// The process-wide real platform (stdin, stdout, the file system, the clock).
Platform& RealPlatform();

// The directory that holds the entry a host path names ("." for a bare
// name, "/" for an entry of the root).
inline std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace text

#endif  // TEXT_PLATFORM_H_
