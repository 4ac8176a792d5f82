#include "text/posix_platform.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

namespace text {

namespace {

bool ParseEpoch(const char* text, long long* out) {
  if (text == nullptr || *text == '\0') return false;
  const char* p = text;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  if (*p == '\0') return false;
  unsigned long long value = 0;
  for (; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    unsigned digit = static_cast<unsigned>(*p - '0');
    // Tested before multiplying, so the result stays at or below 2^63. With value
    // 922337203685477580, digit 8 passes, while digit 9 lowers the limit to 922337203685477579 and
    // is refused.
    if (value > (9223372036854775808ull - digit) / 10) return false;
    value = value * 10 + digit;
  }
  // The loop lets 2^63 through because it is valid after a minus sign; without one the limit is
  // 2^63 - 1. Negating as unsigned avoids signed overflow for that magnitude.
  if (!negative && value > 9223372036854775807ull) return false;
  *out = negative ? static_cast<long long>(0 - value) : static_cast<long long>(value);
  return true;
}

// A name with a NUL byte cannot reach the file system intact: the C string
// would silently end early and name another file.
bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// open(2) again while a signal interrupts it; -1 with errno on failure.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// write may take only part of the bytes: of 10 with 4 taken, the 6 left are offered again. After
// an error, some may already be out.
IoStatus WriteFully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return {false, errno};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Six random letters or digits, for names no other process can guess. The
// generator is seeded once per thread: opening the system's source of
// randomness for every name cost more than the file it names.
class RandomSuffix {
 public:
  std::string Next() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::string suffix;
    for (int k = 0; k < 6; ++k) suffix.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    return suffix;
  }
};

}  // namespace

// Reads what stdin has; false at end of input or error.
bool PosixPlatform::FillInput(bool wait) {
  if (input_ended_) return false;
  // The zero timeout keeps the read below from blocking. Nothing waiting still returns true, as
  // the input has not ended. POLLHUP goes on to the read, so that a closed pipe is noticed as the
  // end.
  if (!wait) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) return true;
  }
  char buf[4096];
  ssize_t n;
  do {
    n = read(STDIN_FILENO, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    input_ended_ = true;
    return false;
  }
  pending_input_.append(buf, static_cast<std::size_t>(n));
  return true;
}

int PosixPlatform::AvailableProcessors() {
  // The processors the process may run on (taskset, a container's share),
  // not all the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? static_cast<int>(all) : 1;
}

IoStatus PosixPlatform::ReadWholeFile(const std::string& path, std::string* bytes) {
  if (HasNul(path)) return {false, ENOENT};
  const int fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {false, errno};
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    close(fd);
    return {false, EISDIR};
  }
  if (known && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode))) {
    close(fd);
    return {false, ENODEV};
  }
  const bool bounded = known && !S_ISREG(st.st_mode);
  // Read straight into the string: a regular file at its size (and a byte
  // more, to see its end in the same read), so that a large file takes its
  // own size in memory and not the double a growing string may reach;
  // anything else growing as it comes.
  constexpr std::size_t kChunk = 1 << 16;
  std::size_t used = 0;
  bytes->clear();
  bytes->shrink_to_fit();
  bytes->resize(known && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : kChunk);
  for (;;) {
    if (used == bytes->size()) bytes->resize(used + std::max(used, kChunk));
    ssize_t n = read(fd, bytes->data() + used, bytes->size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      close(fd);
      bytes->clear();
      return {false, e};
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (bounded && used > kMaxWholeRead) {
      close(fd);
      bytes->clear();
      return {false, EFBIG};
    }
  }
  bytes->resize(used);
  close(fd);
  return {};
}

IoStatus PosixPlatform::OpenForReading(const std::string& path, InputFile* file) {
  if (HasNul(path)) return {false, ENOENT};
  const int fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {false, errno};
  struct stat st;
  const int e = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (e != 0) {
    close(fd);
    return {false, e};
  }
  file->fd = fd;
  file->length = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
  return {};
}

IoStatus PosixPlatform::ReadNext(int fd, std::size_t max_bytes, std::string* bytes) {
  bytes->resize(max_bytes);
  for (;;) {
    ssize_t n = read(fd, bytes->data(), max_bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes->clear();
      return {false, errno};
    }
    bytes->resize(static_cast<std::size_t>(n));
    return {};
  }
}

IoStatus PosixPlatform::OpenForWriting(const std::string& path, OpenKind kind, int* fd) {
  if (HasNul(path)) return {false, EINVAL};
  int flags = O_CLOEXEC | O_CREAT;
  switch (kind) {
    case OpenKind::kTruncate: flags |= O_WRONLY | O_TRUNC; break;
    case OpenKind::kAppend: flags |= O_WRONLY | O_APPEND; break;
    case OpenKind::kReadWrite: flags |= O_RDWR; break;
  }
  // A directory in the file's place is refused by the open itself (EISDIR).
  const int f = OpenRetrying(path, flags, 0666);
  if (f < 0) return {false, errno};
  *fd = f;
  return {};
}

IoStatus PosixPlatform::CheckCreatable(const std::string& path) {
  if (HasNul(path)) return {false, EINVAL};
  // Asked as the open would be: with the effective ids, following links.
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) {
    // Only a file that is there already needs a look at its kind.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {false, EISDIR};
    return {};
  }
  if (errno != ENOENT) return {false, errno};
  // A new file: its directory must be there and take a new entry.
  const std::string dir = DirectoryOf(path);
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return {false, errno};
  return {};
}

IoStatus PosixPlatform::CheckNewEntry(const std::string& path) {
  if (HasNul(path)) return {false, EINVAL};
  const std::string dir = DirectoryOf(path);
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
  // Failing, it says what the whole check says (a file in the directory's
  // place is ENOTDIR there, not EACCES).
  return CheckCreatable(path);
}

IoStatus PosixPlatform::WriteAll(int fd, std::string_view bytes) { return WriteFully(fd, bytes); }

// pwrite leaves the descriptor's file position alone, so a short write moves the offset on here.
// Do not use it on a kAppend descriptor: Linux appends there whatever the offset.
IoStatus PosixPlatform::WriteAt(int fd, std::int64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return {false, errno};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return {};
}

IoStatus PosixPlatform::ReadAt(int fd, std::int64_t offset, std::size_t size, std::string* bytes) {
  bytes->assign(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = pread(fd, bytes->data() + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return {false, errno};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {};
}

IoStatus PosixPlatform::Close(int fd) {
  // An interrupted close counts as done and is not repeated: Linux has already freed the
  // descriptor, and a second close could hit a file just opened under the same number.
  if (close(fd) != 0 && errno != EINTR) return {false, errno};
  return {};
}

IoStatus PosixPlatform::Remove(const std::string& path) {
  if (HasNul(path)) return {false, ENOENT};
  if (unlink(path.c_str()) != 0) return {false, errno};
  return {};
}

IoStatus PosixPlatform::Rename(const std::string& from, const std::string& to) {
  if (HasNul(from) || HasNul(to)) return {false, EINVAL};
  if (rename(from.c_str(), to.c_str()) != 0) return {false, errno};
  return {};
}

IoStatus PosixPlatform::ReadTail(const std::string& path, std::size_t max_bytes,
                                 std::string* bytes) {
  bytes->clear();
  if (HasNul(path)) return {false, ENOENT};
  // Non-blocking: a pipe in the file's place must not hang the run; only
  // a regular file is read.
  const int fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? IoStatus{} : IoStatus{false, errno};
  struct stat st;
  IoStatus s;
  if (fstat(fd, &st) != 0) {
    s = {false, errno};
  } else if (S_ISDIR(st.st_mode)) {
    s = {false, EISDIR};
  } else if (S_ISREG(st.st_mode)) {
    const std::int64_t size = st.st_size;
    const std::int64_t want = std::min<std::int64_t>(size, static_cast<std::int64_t>(max_bytes));
    s = ReadAt(fd, size - want, static_cast<std::size_t>(want), bytes);
    bytes->resize(static_cast<std::size_t>(want));
  }
  close(fd);
  return s;
}

IoStatus PosixPlatform::OpenReplacement(const std::string& path, Replacement* replacement) {
  if (HasNul(path)) return {false, EINVAL};
  *replacement = Replacement{};
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return {false, errno};
  if (exists && S_ISDIR(st.st_mode)) return {false, EISDIR};
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe cannot be renamed over; it takes the bytes itself.
    replacement->final_path = path;
    return OpenForWriting(path, OpenKind::kTruncate, &replacement->fd);
  }
  std::string target = path;
  if (exists) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return {false, errno};
    target = resolved;
  }
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Seeded once per thread: the seed costs more than the file it names.
  thread_local RandomSuffix suffix;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = dir + ReplacementName(base, static_cast<int>(getpid()), suffix.Next());
    const int fd = OpenRetrying(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {false, errno};
    }
    // The new file keeps the permissions of the one it replaces.
    if (exists) (void)fchmod(fd, st.st_mode & 07777);
    replacement->fd = fd;
    replacement->temp_path = temp;
    replacement->final_path = target;
    return {};
  }
  return {false, EEXIST};
}

namespace {

// The process holding a whole-file lock on the inode, from /proc/locks
// (Linux); 0 when it cannot be told.
int LockHolder(const struct stat& st) {
  std::string table;
  PosixPlatform reader;
  if (!reader.ReadWholeFile("/proc/locks", &table).ok) return 0;
  char key[64];
  // The table shows device numbers in hex, padded to two digits, and the inode in decimal. The
  // spaces at both ends keep inode 567 from matching inside 5678.
  std::snprintf(key, sizeof key, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::size_t at = table.find(key);
  while (at != std::string::npos) {
    const std::size_t line_start = table.rfind('\n', at) + 1;  // npos + 1 == 0
    // Cutting the line before the key makes the pid its last word: "1: FLOCK  ADVISORY  WRITE 1234
    // 08:01:5678 0 EOF" becomes "1: FLOCK  ADVISORY  WRITE 1234", which yields 1234.
    const std::string line = table.substr(line_start, at - line_start);
    // "N: FLOCK  ADVISORY  WRITE PID", and no "->" of a waiting request.
    if (line.find("->") == std::string::npos && line.find("WRITE") != std::string::npos) {
      const std::size_t pid_start = line.find_last_of(' ') + 1;
      int pid = 0;
      for (std::size_t k = pid_start; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k) {
        pid = pid * 10 + (line[k] - '0');
      }
      if (pid > 0) return pid;
    }
    at = table.find(key, at + 1);
  }
  return 0;
}

}  // namespace

IoStatus PosixPlatform::LockDirectory(const std::string& dir, int* holder_pid) {
  *holder_pid = 0;
  if (HasNul(dir)) return {false, ENOENT};
  const int fd = OpenRetrying(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {false, errno};
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    close(fd);
    return {false, e};
  }
  for (const HeldLock& held : held_locks_) {
    if (held.device == st.st_dev && held.inode == st.st_ino) {
      close(fd);
      return {};
    }
  }
  // A holder that ends between the refused lock and the look at the lock
  // table leaves a refusal that names no one: the lock is tried again, and
  // either taken now or refused with its holder named.
  constexpr int kLooks = 20;
  for (int look = 1;; ++look) {
    int r;
    do {
      r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) break;
    const int e = errno;
    if (e == EWOULDBLOCK) *holder_pid = LockHolder(st);
    if (e != EWOULDBLOCK || *holder_pid > 0 || look == kLooks) {
      close(fd);
      return {false, e};
    }
    usleep(5000);
  }
  // Kept open: the lock lasts until the process ends.
  held_locks_.push_back({st.st_dev, st.st_ino, fd});
  return {};
}

IoStatus PosixPlatform::MakeUniqueDirectory(const std::string& prefix, unsigned mode,
                                             std::string* path) {
  if (HasNul(prefix)) return {false, EINVAL};
  // Seeded once per thread: the seed costs more than the file it names.
  thread_local RandomSuffix suffix;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + suffix.Next();
    if (mkdir(name.c_str(), static_cast<mode_t>(mode)) != 0) {
      if (errno == EEXIST) continue;
      return {false, errno};
    }
    *path = std::move(name);
    return {};
  }
  return {false, EEXIST};
}

IoStatus PosixPlatform::RemoveDirectory(const std::string& path) {
  if (HasNul(path)) return {false, ENOENT};
  if (rmdir(path.c_str()) != 0) return {false, errno};
  return {};
}

bool PosixPlatform::IsOwnDirectory(const std::string& path) {
  if (HasNul(path)) return false;
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

bool PosixPlatform::IsOwnFile(const std::string& path) {
  if (HasNul(path)) return false;
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

IoStatus PosixPlatform::Length(int fd, std::int64_t* length) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {false, errno};
  *length = st.st_size;
  return {};
}

bool PosixPlatform::IsDirectory(const std::string& path) {
  if (HasNul(path)) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// lstat makes a dangling symbolic link count as existing, while IsDirectory follows links and
// gives false for it.
bool PosixPlatform::Exists(const std::string& path) {
  if (HasNul(path)) return false;
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Each name ends with a NUL, the last one too: files a and b give "a\0b\0", in whatever order
// readdir returns them.
bool PosixPlatform::ListDirectory(const std::string& dir, std::string* names) {
  if (HasNul(dir)) return false;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  names->clear();
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names->append(e->d_name);
    names->push_back('\0');
  }
  closedir(d);
  return true;
}

bool PosixPlatform::SameFile(const std::string& a, const std::string& b) {
  if (HasNul(a) || HasNul(b)) return false;
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A valid SOURCE_DATE_EPOCH is broken down in UTC, so the time zone does not matter: 86400 gives 2
// January 1970, 00:00:00. An unset or malformed one falls back to the system clock.
ClockReading PosixPlatform::Now() {
  long long epoch;
  time_t seconds;
  tm parts{};
  if (ParseEpoch(std::getenv("SOURCE_DATE_EPOCH"), &epoch)) {
    seconds = static_cast<time_t>(epoch);
    if (gmtime_r(&seconds, &parts) == nullptr) parts = tm{};
  } else {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // One reading, rounded to the nearest second as a whole instant, so the
    // date and the time always agree.
    seconds = ts.tv_sec + (ts.tv_nsec >= 500000000 ? 1 : 0);
    localtime_r(&seconds, &parts);
  }
  ClockReading r;
  r.year = parts.tm_year + 1900;
  r.month = parts.tm_mon + 1;
  r.day = parts.tm_mday;
  r.hour = parts.tm_hour;
  r.minute = parts.tm_min;
  r.second = parts.tm_sec;
  r.hundredths = 0;
  return r;
}

std::int64_t PosixPlatform::SteadyNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

IoStatus PosixPlatform::ConsoleWrite(std::string_view bytes) {
  return WriteFully(STDOUT_FILENO, bytes);
}

void PosixPlatform::WriteErrorBytes(std::string_view bytes) {
  (void)WriteFully(STDERR_FILENO, bytes);
}

bool PosixPlatform::ConsoleIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool PosixPlatform::ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int PosixPlatform::ErrorTerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool PosixPlatform::ErrorIsConsole() {
  struct stat out, err;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

bool PosixPlatform::InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// Bytes left over from earlier reads are used first. From "yes\r\nno\n" the first call returns
// "yes" and leaves "no\n" pending. An empty line comes back as empty text, not as nullopt.
std::optional<std::string> PosixPlatform::ReadAnswerLine() {
  std::string& pending = pending_input_;
  for (;;) {
    std::size_t lf = pending.find('\n');
    if (lf != std::string::npos) {
      std::string line = pending.substr(0, lf);
      pending.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    // A last line without a line feed still counts as an answer; the call after it finds nothing
    // pending and returns nullopt.
    if (!FillInput(true)) {
      if (pending.empty()) return std::nullopt;
      std::string line = std::move(pending);
      pending.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
  }
}

// Gives one byte per call, so a key that sends several, such as an arrow key, takes several calls.
// The rest stays in pending_input_.
std::string PosixPlatform::PollKey() {
  std::string& pending = pending_input_;
  if (pending.empty()) FillInput(false);
  if (pending.empty()) return "";
  std::string key(1, pending.front());
  pending.erase(0, 1);
  return key;
}

void PosixPlatform::EnterKeyMode() {
  // Entering twice would save the already changed mode as the one to restore.
  if (key_mode_active_ || !isatty(STDIN_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &saved_termios_) != 0) return;
  termios raw = saved_termios_;
  // Only line buffering and echo go off; ISIG is left as it was, so the interrupt key can still
  // raise its signal. With VMIN and VTIME at 0, a read returns at once.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) key_mode_active_ = true;
}

// Typed bytes can wait in the kernel's queue and in pending_input_; clearing only one would let an
// old key press answer a later question.
void PosixPlatform::DiscardTypeAhead() {
  tcflush(STDIN_FILENO, TCIFLUSH);
  pending_input_.clear();
}

// Keep this to the atomic flag and tcsetattr, which POSIX allows in a signal handler; add no
// allocation or locking. The flag drops last, so a signal in between merely repeats the restore.
void PosixPlatform::LeaveKeyMode() {
  if (!key_mode_active_) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios_);
  key_mode_active_ = false;
}

bool PosixPlatform::ConsoleIsUtf8() {
  // Only the character type is taken from the environment; numbers never
  // pass through the locale.
  static const bool utf8 = [] {
    // A program starts in the "C" locale, so this must come before the codeset query. It runs
    // once; later changes to the environment have no effect.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }();
  return utf8;
}

std::string ReplacementName(const std::string& base, int pid, const std::string& suffix) {
  return "." + base + "." + std::to_string(pid) + "-" + suffix;
}

std::optional<ReplacementOwner> ParseReplacementName(std::string_view name) {
  // "." base "." PID "-" six letters or digits
  constexpr std::size_t kSuffix = 6;
  if (name.size() < 1 + 1 + 1 + 1 + 1 + kSuffix || name[0] != '.') return std::nullopt;
  const std::string_view suffix = name.substr(name.size() - kSuffix);
  for (char c : suffix) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  if (name[name.size() - kSuffix - 1] != '-') return std::nullopt;
  const std::string_view rest = name.substr(1, name.size() - kSuffix - 2);  // base "." PID
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) return std::nullopt;
  long long pid = 0;
  for (char c : rest.substr(dot + 1)) {
    if (c < '0' || c > '9' || pid > 99999999) return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  if (pid <= 0) return std::nullopt;
  return ReplacementOwner{std::string(rest.substr(0, dot)), static_cast<int>(pid)};
}

// Built on the first call, then shared. A second instance would read ahead from stdin on its own,
// and the two would miss each other's bytes.
Platform& RealPlatform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace text
