// Open files under file numbers, in the four modes: input, output, append and
// fixed-length records. Every failure ends the program through RunTimeError
// with the file named as the program used it and as the host sees it.
#ifndef TEXT_FILE_TABLE_H_
#define TEXT_FILE_TABLE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/drives.h"
#include "text/platform.h"
#include "text/text_file.h"
#include "text/text_writer.h"

namespace text {

inline constexpr int kMaxFileNumber = 15;

// Buffered output to one open file descriptor, or held: every byte kept in
// memory and the file created (or emptied) only when it is closed, so that
// an output given up before then never reaches the disk.
class FileSink : public ByteSink {
 public:
  FileSink(Platform* platform, int fd, std::string name, std::string host_path)
      : platform_(platform), fd_(fd), name_(std::move(name)), host_path_(std::move(host_path)) {}
  // Held: no file yet.
  FileSink(Platform* platform, std::string name, std::string host_path)
      : FileSink(platform, -1, std::move(name), std::move(host_path)) {
    held_ = true;
  }
  void Put(std::string_view bytes) override;
  void PutPieces(std::string_view bytes, const std::uint32_t* ends, std::size_t count) override;
  // A held output stays in memory.
  void Flush() override;
  // Creates a held file, flushes and closes; errors end the program.
  void Close();
  // Best effort, for the way out after an error: never throws. A held file
  // is created and written here, as far as it can be.
  void FlushQuietly();
  int fd() const { return fd_; }
  bool held() const { return held_; }
  // A held output goes to `fd` from now on, and no longer creates its file.
  void Adopt(int fd) {
    fd_ = fd;
    held_ = false;
  }

 private:
  void Create();

  Platform* platform_;
  int fd_;
  bool held_ = false;
  std::string name_;
  std::string host_path_;
  std::string buffer_;
};

// A file of fixed-length records.
class RecordFile {
 public:
  RecordFile(Platform* platform, int fd, int record_length, std::string name,
             std::string host_path)
      : platform_(platform), fd_(fd), record_length_(record_length),
        name_(std::move(name)), host_path_(std::move(host_path)) {}
  // Writes the next record (1 after opening, then 2, ...); `record` is
  // exactly the record length.
  void PutNext(std::string_view record);
  // Reads record `number` (from 1); error 63 below 1.
  std::string Get(std::int64_t number);
  std::int64_t Length();
  void Close();
  int fd() const { return fd_; }

 private:
  Platform* platform_;
  int fd_;
  int record_length_;
  std::int64_t next_record_ = 1;
  std::string name_;
  std::string host_path_;
};

// Removes the temporary files of replacing outputs not yet renamed into
// place, leaving the old files. Safe to call from a signal handler.
void RemoveUnfinishedReplacements();

// Removes the temporaries beside `dir`'s files that a process now gone made
// to replace one (a run killed outright), of the file `base` only unless it
// is empty; only this user's regular files. A live process's stay.
void RemoveStaleReplacements(Platform& platform, const std::string& dir,
                             const std::string& base = "");

class FileTable {
 public:
  FileTable(Platform* platform, DriveMap drives);
  ~FileTable();

  void OpenInput(int number, std::string_view name);
  void OpenOutput(int number, std::string_view name);
  void OpenAppend(int number, std::string_view name);
  // Output that takes the place of the file `name` only when it is closed
  // complete: until then the old file stays as it was, and a run that ends
  // before the close leaves it so.
  void OpenReplacing(int number, std::string_view name);
  // Output held in memory (see FileSink) until CloseFile creates the file
  // and writes it, or DiscardFile gives it up. The open reports what
  // OpenOutput would report for a file that cannot be created there, with
  // nothing created.
  void OpenHeld(int number, std::string_view name);
  // A held output finished in two steps, which takes the place of the file
  // `name` only when both are done: its close writes it into a new
  // temporary file beside `name`, and a later OpenAppend of the same number
  // and name goes on writing there; closing that renames it into place.
  // Until then the old file stays as it was, and a signal leaves it so.
  // DiscardFile gives the second step up, with the temporary. An error on
  // the way out (FlushAllQuietly) puts what was written in the file's place,
  // as an output written in place would stand. `absent`: the caller knows
  // no file of the name is there, and only its directory is checked;
  // `checked`, when given, is that check made already (on another thread).
  void OpenHeldBeside(int number, std::string_view name, bool absent = false,
                      const IoStatus* checked = nullptr);
  void OpenRecord(int number, std::string_view name, int record_length);

  InputTextFile& Input(int number);
  TextWriter& Writer(int number);
  RecordFile& Record(int number);
  bool IsOpen(int number) const;

  // Closing a file that is not open does nothing.
  void CloseFile(int number);
  void CloseAll();
  // Gives up a held output unwritten (and a test capture with it); any
  // other file is closed as CloseFile closes it.
  void DiscardFile(int number);
  // A failed deletion is error 53.
  void DeleteFile(std::string_view name) { Delete(name, false); }
  // The same for a file that may not be there: its absence is no error.
  void DeleteIfPresent(std::string_view name) { Delete(name, true); }

  // The host path a name maps to (for reports and same-file tests).
  std::string HostPath(std::string_view name) const { return drives_.HostPath(name); }
  // The host path an input open of `name` would read.
  std::string InputHostPath(std::string_view name) const;

  // Reads the whole of an input file without giving it a number (the case
  // file cache); same errors as OpenInput.
  InputTextFile ReadInputFile(std::string_view name);

  // Lets a test capture what is written under `number` instead of a file.
  void AttachWriter(int number, ByteSink* sink, std::string name = "test");

  // On the way out after an error: flushes every output file, held ones
  // included, and swallows any failure.
  void FlushAllQuietly();
  // The outputs that FlushAllQuietly put in place before they were
  // complete (held and two-step outputs), each as "name (host path)".
  const std::vector<std::string>& LeftIncomplete() const { return left_incomplete_; }

  Platform& platform() { return *platform_; }

  // RemoveStaleReplacements in `dir`, once for the table's life; every
  // replacing output sweeps the directory it writes in.
  void RemoveStaleReplacementsIn(const std::string& dir);

 private:
  void OpenHeldChecked(int number, std::string_view name, bool absent, const IoStatus* checked);
  struct Slot;
  Slot& At(int number);
  void OpenWriting(int number, std::string_view name, OpenKind kind);
  // A text output slot writing through `sink`.
  static std::unique_ptr<Slot> WriterSlot(std::string_view name, const std::string& host,
                                          std::unique_ptr<FileSink> sink);
  void CloseReplacing(Slot& slot);
  IoStatus OpenNotedReplacement(int number, const std::string& host, Replacement* replacement);
  void CloseFirstStep(Slot& slot);
  void CloseSecondStep(Slot& slot);
  void GiveUpStaged(int number);
  void PutStagedInPlaceQuietly();
  // A two-step output between its steps, or in its second: the temporary
  // file and the file it is to replace.
  struct Staged {
    std::string name;
    std::string host_path;
    std::string temp_path;
    std::string final_path;
  };
  void Delete(std::string_view name, bool absence_is_fine);

  Platform* platform_;
  DriveMap drives_;
  std::array<std::unique_ptr<Slot>, kMaxFileNumber + 1> slots_;
  std::array<std::optional<Staged>, kMaxFileNumber + 1> staged_;
  std::vector<std::string> left_incomplete_;
  std::vector<std::string> swept_;
};

}  // namespace text

#endif  // TEXT_FILE_TABLE_H_
