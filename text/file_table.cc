/*
 * Keeps a program's files under small numbers, with a slot in slots_ for a number that is open:
 * input read whole into memory, a text writer over a sink, or a record file. Opening a number
 * first closes what it held, and CloseFile picks the closing route from the slot's state. Output
 * is written in place, held in memory until closing, or sent to a temporary that is renamed over
 * the old file. Between the two steps of a two-step output its temporary belongs to staged_, not
 * to a slot. g_unfinished repeats the temporaries' names for a signal handler. Failures are raised
 * through RunTimeError, except on the quiet way out, which starts at FlushAllQuietly.
 */
#include "text/file_table.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "text/run_time_error.h"
#include "text/signal_guard.h"

namespace text {

namespace {

// A threshold, not a cap: Put appends first and compares afterwards, so one long piece can carry
// the buffer past 65,536 bytes.
constexpr std::size_t kFileBufferSize = 1 << 16;

// Closing can be the moment a write fails (a network or full file system
// reports late), so a failed close is a failed write of the file.
void CloseWritten(Platform* platform, int* fd, const std::string& name,
                  const std::string& host_path) {
  // The caller's descriptor becomes -1 before the close is tried, so a close that raises is not
  // repeated on a number the system may have given to another file.
  const int open_fd = *fd;
  *fd = -1;
  if (open_fd < 0) return;
  IoStatus s = platform->Close(open_fd);
  if (!s.ok) {
    RunTimeError(WriteErrorNumber(s.error), {FileAction::kWriting, name, host_path, ""});
  }
}

[[noreturn]] void OpenFailure(const std::string& name, const std::string& host_path) {
  // Any output that cannot be created or opened is an access error.
  RunTimeError(kErrPathFileAccess, {FileAction::kOpening, name, host_path, ""});
}

// The temporary names of the replacements being written, for a signal
// handler to remove: fixed storage, each entry published by its flag.
struct UnfinishedReplacement {
  char path[4096];
  volatile std::sig_atomic_t used;
};
// Indexed by file number; these start at 1, hence the extra entry.
std::array<UnfinishedReplacement, kMaxFileNumber + 1> g_unfinished{};

// The flag goes down before the path changes and up once the path is whole, so that a half-copied
// name is not offered for removal. An empty path, or one longer than 4,095 characters plus its
// terminator, gets no note.
void NoteUnfinished(int number, const std::string& temp_path) {
  UnfinishedReplacement& entry = g_unfinished[static_cast<std::size_t>(number)];
  entry.used = 0;
  if (temp_path.empty() || temp_path.size() >= sizeof entry.path) return;
  std::memcpy(entry.path, temp_path.c_str(), temp_path.size() + 1);
  entry.used = 1;
}

void NoteFinished(int number) { g_unfinished[static_cast<std::size_t>(number)].used = 0; }

}  // namespace

// Uses nothing but static storage and unlink, which POSIX permits inside a signal handler; there
// is no allocation, and the table object is not touched.
void RemoveUnfinishedReplacements() {
  for (UnfinishedReplacement& entry : g_unfinished) {
    if (entry.used) unlink(entry.path);
  }
}

// Removes a name only if it parses as a replacement, matches `base` (an empty one matches all), is
// the user's own file and belongs to a process that is gone. A directory that cannot be listed is
// passed over.
void RemoveStaleReplacements(Platform& platform, const std::string& dir, const std::string& base) {
  std::string names;
  if (!platform.ListDirectory(dir, &names)) return;
  for (std::size_t at = 0; at < names.size();) {
    // Names are separated by NUL and the last may lack one: for "a\0b" the first round takes "a"
    // and sets `at` to 2, the second finds no NUL, takes "b" and ends the loop.
    std::size_t end = names.find('\0', at);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(at, end - at);
    at = end + 1;
    std::optional<ReplacementOwner> owner = ParseReplacementName(name);
    if (!owner || (!base.empty() && owner->base != base)) continue;
    const std::string path = dir + "/" + name;
    if (!platform.IsOwnFile(path)) continue;
    // Signal 0 delivers nothing and just tests for the process. ESRCH alone proves it gone; EPERM,
    // for instance, means it lives under another user, so its file is kept.
    if (kill(owner->pid, 0) == 0 || errno != ESRCH) continue;
    (void)platform.Remove(path);
  }
}

// `kind` tells which members are in use: `input`, `record`, or `writer` with either an owned
// `sink` or an `attached` one. `writer` is declared after `sink` so that it is destroyed first,
// while the sink it was given still exists.
struct FileTable::Slot {
  enum class Kind { kInput, kWriter, kRecord } kind;
  std::string name;
  std::string host_path;
  InputTextFile input;
  std::unique_ptr<FileSink> sink;       // owned file output
  ByteSink* attached = nullptr;         // test capture
  std::unique_ptr<TextWriter> writer;
  std::unique_ptr<RecordFile> record;
  // A replacing output: the new content's name until it is renamed into
  // place at `final_path`.
  std::string temp_path;
  // The target of the rename; error reports name `host_path` instead.
  std::string final_path;
  // Set for replacing and two-step outputs, whose closing methods receive just the slot and need
  // the number to reach staged_ and g_unfinished. It stays 0 for the others.
  int number = 0;
  // A two-step output (OpenHeldBeside): held in its first step, writing
  // into the staged temporary in its second.
  enum class Step { kNone, kFirst, kSecond } step = Step::kNone;
};

// A held sink has no open file to flush to, so its buffer grows until Close or FlushQuietly.
void FileSink::Put(std::string_view bytes) {
  buffer_.append(bytes);
  if (!held_ && buffer_.size() >= kFileBufferSize) Flush();
}

// Up to this call a held output has left the old file untouched; here it is truncated. If the open
// fails, held_ stays true.
void FileSink::Create() {
  IoStatus s = platform_->OpenForWriting(host_path_, OpenKind::kTruncate, &fd_);
  if (!s.ok) OpenFailure(name_, host_path_);
  held_ = false;
}

// A held sink takes the block whole, since Put would not flush it either. With 65,000 bytes
// buffered, 500 more are appended at once, while 600 more would make 65,600 and go to the base
// class with their piece ends.
void FileSink::PutPieces(std::string_view bytes, const std::uint32_t* ends, std::size_t count) {
  // Below the bound after the last piece, below it after every one.
  if (held_ || buffer_.size() + bytes.size() < kFileBufferSize) {
    buffer_.append(bytes);
    return;
  }
  ByteSink::PutPieces(bytes, ends, count);
}

void FileSink::Flush() {
  if (held_ || buffer_.empty()) return;
  IoStatus s = platform_->WriteAll(fd_, buffer_);
  // Cleared before the error is raised: a later flush on the way out must not write the same bytes
  // again after a partial write.
  buffer_.clear();
  if (!s.ok) {
    RunTimeError(WriteErrorNumber(s.error), {FileAction::kWriting, name_, host_path_, ""});
  }
}

// A held sink is created even with an empty buffer, so an output without any text still leaves an
// empty file.
void FileSink::Close() {
  if (held_) Create();
  Flush();
  CloseWritten(platform_, &fd_, name_, host_path_);
}

// For the way out, where nothing may be raised: results of the write are ignored and the
// descriptor stays open. held() turning false tells FlushAllQuietly that the file was created
// here.
void FileSink::FlushQuietly() {
  if (held_) {
    if (!platform_->OpenForWriting(host_path_, OpenKind::kTruncate, &fd_).ok) return;
    held_ = false;
  }
  if (fd_ < 0 || buffer_.empty()) return;
  platform_->WriteAll(fd_, buffer_);
  buffer_.clear();
}

// Records count from 1: with a length of 128, record 3 starts at byte 256. `record` is expected to
// be record_length_ bytes, as a longer one would run into the next. The counter moves on only
// after a successful write.
void RecordFile::PutNext(std::string_view record) {
  IoStatus s = platform_->WriteAt(fd_, (next_record_ - 1) * record_length_, record);
  if (!s.ok) {
    RunTimeError(WriteErrorNumber(s.error), {FileAction::kWriting, name_, host_path_, ""});
  }
  ++next_record_;
}

// Reads by number without moving next_record_, so reads and PutNext can be mixed. The check keeps
// the offset from going negative.
std::string RecordFile::Get(std::int64_t number) {
  if (number < 1) {
    RunTimeError(kErrBadRecordNumber, {FileAction::kReading, name_, host_path_, ""});
  }
  std::string bytes;
  IoStatus s = platform_->ReadAt(fd_, (number - 1) * record_length_,
                                 static_cast<std::size_t>(record_length_), &bytes);
  if (!s.ok) {
    RunTimeError(kErrDeviceIo, {FileAction::kReading, name_, host_path_, ""});
  }
  return bytes;
}

std::int64_t RecordFile::Length() {
  std::int64_t length = 0;
  IoStatus s = platform_->Length(fd_, &length);
  if (!s.ok) RunTimeError(kErrDeviceIo, {FileAction::kReading, name_, host_path_, ""});
  return length;
}

void RecordFile::Close() { CloseWritten(platform_, &fd_, name_, host_path_); }

FileTable::FileTable(Platform* platform, DriveMap drives)
    : platform_(platform), drives_(std::move(drives)) {}

FileTable::~FileTable() {
  // Normal ends close their files explicitly; whatever is left here goes out
  // without raising.
  FlushAllQuietly();
  // Descriptors are closed after the flush above, which needs them open, and straight through the
  // platform, because the sinks' own Close could raise out of a destructor.
  for (auto& slot : slots_) {
    if (!slot) continue;
    if (slot->sink && slot->sink->fd() >= 0) platform_->Close(slot->sink->fd());
    if (slot->record && slot->record->fd() >= 0) platform_->Close(slot->record->fd());
    // An unfinished replacement is given up: the old file stays.
    if (!slot->temp_path.empty()) {
      NoteFinished(slot->number);
      platform_->Remove(slot->temp_path);
    }
  }
}

// The range is tested before slots_ is indexed. The reference holds until the number is closed or
// reopened.
FileTable::Slot& FileTable::At(int number) {
  if (number < 1 || number > kMaxFileNumber || !slots_[static_cast<std::size_t>(number)]) {
    RunTimeError(kErrIllegalFunctionCall, {FileAction::kNone, "", "", "file not open"});
  }
  return *slots_[static_cast<std::size_t>(number)];
}

bool FileTable::IsOpen(int number) const {
  return number >= 1 && number <= kMaxFileNumber && slots_[static_cast<std::size_t>(number)];
}

// Only reading falls back on a case-insensitive match: "e:totals.txt" maps to OUT/totals.txt and
// may resolve to a lone TOTALS.TXT there. Outputs use the mapped path as it is.
std::string FileTable::InputHostPath(std::string_view name) const {
  return ResolveForInput(*platform_, drives_.HostPath(name));
}

// The whole file is taken into memory, so no descriptor stays open behind an input number. A
// directory is caught beforehand and reported as an access error, as EISDIR from the read is.
InputTextFile FileTable::ReadInputFile(std::string_view name) {
  std::string host = InputHostPath(name);
  std::string bytes;
  if (platform_->IsDirectory(host)) {
    RunTimeError(kErrPathFileAccess, {FileAction::kOpening, std::string(name), host, ""});
  }
  IoStatus s = platform_->ReadWholeFile(host, &bytes);
  if (!s.ok) {
    int number = s.error == EISDIR ? kErrPathFileAccess : OpenErrorNumber(s.error);
    RunTimeError(number, {FileAction::kOpening, std::string(name), host, ReadErrorDetail(s.error)});
  }
  return InputTextFile(std::move(bytes), std::string(name), host);
}

// The old file under this number is closed before the new one is read, so a failed read leaves the
// number not open.
void FileTable::OpenInput(int number, std::string_view name) {
  CloseFile(number);
  InputTextFile file = ReadInputFile(name);
  auto slot = std::make_unique<Slot>();
  slot->kind = Slot::Kind::kInput;
  slot->name = std::string(name);
  // Taken before the move below, which may leave `file` without its path.
  slot->host_path = file.host_path();
  slot->input = std::move(file);
  slots_[static_cast<std::size_t>(number)] = std::move(slot);
}

// Common route of OpenOutput, OpenAppend and OpenRecord. An append that follows a first step is
// recognised by number and host path, not by the typed name, so "e:name" and "e:\name" meet the
// same temporary.
void FileTable::OpenWriting(int number, std::string_view name, OpenKind kind) {
  CloseFile(number);
  std::string host = drives_.HostPath(name);
  std::optional<Staged>& staged = staged_[static_cast<std::size_t>(number)];
  if (kind == OpenKind::kAppend && staged && staged->host_path == host) {
    // The second step of a two-step output: on in its temporary.
    int fd = -1;
    if (!platform_->OpenForWriting(staged->temp_path, OpenKind::kAppend, &fd).ok) {
      OpenFailure(std::string(name), host);
    }
    auto slot =
        WriterSlot(name, host, std::make_unique<FileSink>(platform_, fd, std::string(name), host));
    slot->number = number;
    // The slot's own temp_path stays empty: staged_ owns the temporary, and the destructor must
    // not remove it as an abandoned replacement. The signal note from the first step still stands.
    slot->step = Slot::Step::kSecond;
    slots_[static_cast<std::size_t>(number)] = std::move(slot);
    return;
  }
  int fd = -1;
  IoStatus s = platform_->OpenForWriting(host, kind, &fd);
  if (!s.ok) OpenFailure(std::string(name), host);
  if (kind != OpenKind::kReadWrite) {
    slots_[static_cast<std::size_t>(number)] =
        WriterSlot(name, host, std::make_unique<FileSink>(platform_, fd, std::string(name), host));
    return;
  }
  auto slot = std::make_unique<Slot>();
  slot->name = std::string(name);
  slot->host_path = host;
  slot->kind = Slot::Kind::kRecord;
  // Filled in by OpenRecord, which knows the record length.
  slot->record = std::make_unique<RecordFile>(platform_, fd, 1, std::string(name), host);
  slots_[static_cast<std::size_t>(number)] = std::move(slot);
}

std::unique_ptr<FileTable::Slot> FileTable::WriterSlot(std::string_view name,
                                                       const std::string& host,
                                                       std::unique_ptr<FileSink> sink) {
  auto slot = std::make_unique<Slot>();
  slot->kind = Slot::Kind::kWriter;
  slot->name = std::string(name);
  slot->host_path = host;
  slot->sink = std::move(sink);
  // Taken from the slot, as the parameter is empty after the move.
  slot->writer = std::make_unique<TextWriter>(slot->sink.get(), 0);
  return slot;
}

// The old file stays until CloseReplacing renames the temporary over it. Where the platform gives
// no temporary name, the bytes go directly to the opened target and CloseFile takes the plain
// route.
void FileTable::OpenReplacing(int number, std::string_view name) {
  CloseFile(number);
  std::string host = drives_.HostPath(name);
  Replacement replacement;
  IoStatus s = OpenNotedReplacement(number, host, &replacement);
  if (!s.ok) OpenFailure(std::string(name), host);
  auto slot = WriterSlot(
      name, host, std::make_unique<FileSink>(platform_, replacement.fd, std::string(name), host));
  slot->temp_path = replacement.temp_path;
  slot->final_path = replacement.final_path;
  slot->number = number;
  slots_[static_cast<std::size_t>(number)] = std::move(slot);
}

void FileTable::OpenHeld(int number, std::string_view name) {
  OpenHeldChecked(number, name, false, nullptr);
}

// Finds out at opening whether the file could be created, so that a bad path does not surface only
// after the work is done. A result the caller already has in `checked` replaces the test;
// otherwise `absent` picks which test is made.
void FileTable::OpenHeldChecked(int number, std::string_view name, bool absent,
                                const IoStatus* checked) {
  CloseFile(number);
  std::string host = drives_.HostPath(name);
  const IoStatus s = checked != nullptr ? *checked
                     : absent           ? platform_->CheckNewEntry(host)
                                        : platform_->CheckCreatable(host);
  if (!s.ok) OpenFailure(std::string(name), host);
  slots_[static_cast<std::size_t>(number)] =
      WriterSlot(name, host, std::make_unique<FileSink>(platform_, std::string(name), host));
}

void FileTable::OpenHeldBeside(int number, std::string_view name, bool absent,
                               const IoStatus* checked) {
  OpenHeldChecked(number, name, absent, checked);
  // Has to follow the opening: closing the number's previous slot may itself have staged a first
  // step, which this drops along with any older one. A failed check raises earlier and leaves the
  // staged output alone.
  GiveUpStaged(number);
  Slot& slot = *slots_[static_cast<std::size_t>(number)];
  slot.number = number;
  slot.step = Slot::Step::kFirst;
}

IoStatus FileTable::OpenNotedReplacement(int number, const std::string& host,
                                         Replacement* replacement) {
  // A signal between the temporary's creation and its note would leave it
  // behind: the two are one step.
  IoStatus s;
  {
    DeferredSignalHold hold;
    s = platform_->OpenReplacement(host, replacement);
    if (s.ok) NoteUnfinished(number, replacement->temp_path);
  }
  // Done outside the signal hold, so that listing a directory does not delay a signal.
  if (s.ok && !replacement->temp_path.empty()) {
    RemoveStaleReplacementsIn(DirectoryOf(replacement->final_path));
  }
  return s;
}

void FileTable::RemoveStaleReplacementsIn(const std::string& dir) {
  // Once a directory per run: what a run killed outright left there goes.
  if (std::find(swept_.begin(), swept_.end(), dir) != swept_.end()) return;
  // Noted before the sweep, so a directory that cannot be listed is not tried again.
  swept_.push_back(dir);
  RemoveStaleReplacements(*platform_, dir);
}

// Moves a held output's bytes into a temporary and leaves that staged for the second step. It is
// staged before the bytes are written, so after a failed write the way out still finds it to
// rename or remove.
void FileTable::CloseFirstStep(Slot& slot) {
  Replacement replacement;
  IoStatus s = OpenNotedReplacement(slot.number, slot.host_path, &replacement);
  if (!s.ok) OpenFailure(slot.name, slot.host_path);
  if (!replacement.temp_path.empty()) {
    staged_[static_cast<std::size_t>(slot.number)] =
        Staged{slot.name, slot.host_path, replacement.temp_path, replacement.final_path};
  }
  // A device or a pipe in the file's place takes the bytes itself, and the
  // second step appends to it as to a file.
  slot.sink->Adopt(replacement.fd);
  // Adopt has to come first: Close on a sink that is still held would create the file at its host
  // path.
  slot.sink->Close();
}

// Needs a staged entry, which CloseFile has checked. If the sink's close raises, the entry remains
// for the way out.
void FileTable::CloseSecondStep(Slot& slot) {
  slot.sink->Close();
  const std::size_t number = static_cast<std::size_t>(slot.number);
  // A copy, because the entry is reset before its paths are last used.
  const Staged staged = *staged_[number];
  IoStatus s = platform_->Rename(staged.temp_path, staged.final_path);
  // Cleared after the rename: a signal in between finds no file under the temporary name, whereas
  // clearing earlier could leave one behind.
  NoteFinished(slot.number);
  staged_[number].reset();
  if (!s.ok) {
    platform_->Remove(staged.temp_path);
    RunTimeError(WriteErrorNumber(s.error), {FileAction::kWriting, slot.name, slot.host_path, ""});
  }
}

void FileTable::GiveUpStaged(int number) {
  std::optional<Staged>& staged = staged_[static_cast<std::size_t>(number)];
  if (!staged) return;
  NoteFinished(number);
  platform_->Remove(staged->temp_path);
  staged.reset();
}

// The way out for outputs whose first step is finished: that content replaces the old file and is
// listed as incomplete, for example "e:totals.txt (OUT/totals.txt)". What cannot be renamed is
// removed.
void FileTable::PutStagedInPlaceQuietly() {
  for (int number = 1; number <= kMaxFileNumber; ++number) {
    std::optional<Staged>& staged = staged_[static_cast<std::size_t>(number)];
    if (!staged) continue;
    NoteFinished(number);
    if (platform_->Rename(staged->temp_path, staged->final_path).ok) {
      left_incomplete_.push_back(staged->name + " (" + staged->host_path + ")");
    } else {
      platform_->Remove(staged->temp_path);
    }
    staged.reset();
  }
}

// CloseFile has already taken the slot out of the table, so the destructor will not see this
// temporary; each failure here must remove it. The rename comes only after a successful close, so
// partial content does not replace the old file.
void FileTable::CloseReplacing(Slot& slot) {
  try {
    slot.sink->Close();
  } catch (const RunTimeFailure&) {
    NoteFinished(slot.number);
    platform_->Remove(slot.temp_path);
    throw;
  }
  IoStatus s = platform_->Rename(slot.temp_path, slot.final_path);
  NoteFinished(slot.number);
  if (!s.ok) {
    platform_->Remove(slot.temp_path);
    RunTimeError(WriteErrorNumber(s.error), {FileAction::kWriting, slot.name, slot.host_path, ""});
  }
}

void FileTable::OpenOutput(int number, std::string_view name) {
  OpenWriting(number, name, OpenKind::kTruncate);
}

void FileTable::OpenAppend(int number, std::string_view name) {
  OpenWriting(number, name, OpenKind::kAppend);
}

void FileTable::OpenRecord(int number, std::string_view name, int record_length) {
  OpenWriting(number, name, OpenKind::kReadWrite);
  Slot& slot = At(number);
  int fd = slot.record->fd();
  // Replaces the provisional length of 1 on the same descriptor: with 128, record 2 starts at byte
  // 128 instead of byte 1.
  slot.record = std::make_unique<RecordFile>(platform_, fd, record_length, slot.name, slot.host_path);
}

// A number open in another mode raises the same error as one not open; the detail text tells them
// apart. Writer and Record follow the same rule.
InputTextFile& FileTable::Input(int number) {
  Slot& slot = At(number);
  if (slot.kind != Slot::Kind::kInput) {
    RunTimeError(kErrIllegalFunctionCall, {FileAction::kReading, slot.name, slot.host_path, "bad file mode"});
  }
  return slot.input;
}

TextWriter& FileTable::Writer(int number) {
  Slot& slot = At(number);
  if (slot.kind != Slot::Kind::kWriter) {
    RunTimeError(kErrIllegalFunctionCall, {FileAction::kWriting, slot.name, slot.host_path, "bad file mode"});
  }
  return *slot.writer;
}

RecordFile& FileTable::Record(int number) {
  Slot& slot = At(number);
  if (slot.kind != Slot::Kind::kRecord) {
    RunTimeError(kErrIllegalFunctionCall, {FileAction::kReading, slot.name, slot.host_path, "bad file mode"});
  }
  return *slot.record;
}

// A number that is not open, or is out of range, is ignored.
void FileTable::CloseFile(int number) {
  if (!IsOpen(number)) return;
  // Take the slot out first: a failing close must not leave it half open.
  std::unique_ptr<Slot> slot = std::move(slots_[static_cast<std::size_t>(number)]);
  // A second step whose staged entry is gone, and a replacement without a temporary, fall through
  // to the plain close.
  if (slot->step == Slot::Step::kFirst) {
    CloseFirstStep(*slot);
  } else if (slot->step == Slot::Step::kSecond &&
             staged_[static_cast<std::size_t>(number)]) {
    CloseSecondStep(*slot);
  } else if (slot->sink && !slot->temp_path.empty()) {
    CloseReplacing(*slot);
  } else if (slot->sink) {
    slot->sink->Close();
  }
  // An attached sink belongs to the caller: it is flushed, not closed.
  if (slot->attached) slot->attached->Flush();
  if (slot->record) slot->record->Close();
}

// Slots go first, since closing a first step is what stages it. The first failure raises and
// leaves the remaining numbers to the quiet way out.
void FileTable::CloseAll() {
  for (int n = 1; n <= kMaxFileNumber; ++n) CloseFile(n);
  // A two-step output whose second step never came is complete as it is.
  for (int n = 1; n <= kMaxFileNumber; ++n) {
    std::optional<Staged>& staged = staged_[static_cast<std::size_t>(n)];
    if (!staged) continue;
    const Staged done = *staged;
    // Reset before the rename, so that a failure raised below leaves no entry for the way out to
    // try again.
    staged.reset();
    IoStatus s = platform_->Rename(done.temp_path, done.final_path);
    NoteFinished(n);
    if (!s.ok) {
      platform_->Remove(done.temp_path);
      RunTimeError(WriteErrorNumber(s.error), {FileAction::kWriting, done.name, done.host_path, ""});
    }
  }
}

// Attached and held outputs, first steps included, are dropped without a flush, and a second step
// is given up. Other files are simply closed: an output written in place keeps its content, and a
// replacement is still renamed into place.
void FileTable::DiscardFile(int number) {
  if (!IsOpen(number)) return;
  std::unique_ptr<Slot>& slot = slots_[static_cast<std::size_t>(number)];
  if (slot->attached != nullptr || (slot->sink && slot->sink->held())) {
    slot.reset();
    return;
  }
  if (slot->step == Slot::Step::kSecond) {
    // Closed as any output, then given up with its temporary: the old file
    // stays. A failing close ends the run with the temporary staged, which
    // the way out puts in place, as it would an output written in place.
    std::unique_ptr<Slot> taken = std::move(slot);
    taken->sink->Close();
    std::optional<Staged>& staged = staged_[static_cast<std::size_t>(number)];
    if (!staged) return;
    // A temporary that cannot be removed is as a file that cannot be
    // deleted; it stays staged, and the way out puts it in place as the
    // file would have stood.
    if (!platform_->Remove(staged->temp_path).ok) {
      RunTimeError(kErrFileNotFound, {FileAction::kDeleting, taken->name, taken->host_path, ""});
    }
    staged.reset();
    NoteFinished(number);
    return;
  }
  CloseFile(number);
}

// Whatever the cause, a failed removal is reported as file not found; `absence_is_fine` excuses
// ENOENT alone.
void FileTable::Delete(std::string_view name, bool absence_is_fine) {
  std::string host = drives_.HostPath(name);
  IoStatus s = platform_->Remove(host);
  if (!s.ok && !(absence_is_fine && s.error == ENOENT)) {
    RunTimeError(kErrFileNotFound, {FileAction::kDeleting, std::string(name), host, ""});
  }
}

// The table keeps just the pointer, so `sink` must outlive the slot: CloseFile flushes it.
void FileTable::AttachWriter(int number, ByteSink* sink, std::string name) {
  CloseFile(number);
  auto slot = std::make_unique<Slot>();
  slot->kind = Slot::Kind::kWriter;
  slot->name = std::move(name);
  slot->attached = sink;
  slot->writer = std::make_unique<TextWriter>(sink, 0);
  slots_[static_cast<std::size_t>(number)] = std::move(slot);
}

void FileTable::FlushAllQuietly() {
  for (auto& slot : slots_) {
    if (!slot || !slot->sink) continue;
    // A held output is written only once it is complete: one written here
    // is not.
    const bool held = slot->sink->held();
    slot->sink->FlushQuietly();
    // True only if the call above could create the file. A held first step is written to its host
    // path here, without a temporary.
    if (held && !slot->sink->held()) {
      left_incomplete_.push_back(slot->name + " (" + slot->host_path + ")");
    }
  }
  // Comes after the flushes, so that a second step's buffered bytes are in the temporary before it
  // is renamed.
  PutStagedInPlaceQuietly();
}

}  // namespace text
