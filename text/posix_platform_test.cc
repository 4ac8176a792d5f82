#include "text/posix_platform.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "text/clock_text.h"

namespace text {
namespace {

struct EpochCase {
  const char* value;
  const char* date;
  const char* time;
};
void PrintTo(const EpochCase& c, std::ostream* os) { *os << "epoch " << c.value; }

class FixedClockTest : public ::testing::TestWithParam<EpochCase> {};

TEST_P(FixedClockTest, SourceDateEpochIsTheTimeInUtc) {
  const EpochCase& c = GetParam();
  setenv("SOURCE_DATE_EPOCH", c.value, 1);
  PosixPlatform platform;
  ClockReading now = platform.Now();
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(DateText(now), c.date);
  EXPECT_EQ(TimeText(now), c.time);
}

// 1766477109 is 20445 days of 86400 seconds plus 29109, and 29109 = 8*3600 + 5*60 + 9. The case -1
// must borrow from the day before the epoch.
INSTANTIATE_TEST_SUITE_P(Cases, FixedClockTest,
                         ::testing::Values(EpochCase{"0", "01-01-1970", "00:00:00"},
                                           EpochCase{"1766477109", "12-23-2025", "08:05:09"},
                                           EpochCase{"-1", "12-31-1969", "23:59:59"}));

TEST(ClockTest, MalformedEpochFallsBackToTheSystemClock) {
  setenv("SOURCE_DATE_EPOCH", "12x", 1);
  PosixPlatform platform;
  ClockReading now = platform.Now();
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_GE(now.year, 2024);
}

// The streaming read: a regular file with its length, a pipe without one,
// each read in order to its end; a directory or a missing file refused.
TEST(StreamingReadTest, ReadsInOrderAndKnowsTheLengthOfARegularFileOnly) {
  namespace fs = std::filesystem;
  std::string dirPattern = (fs::temp_directory_path() / "platform-XXXXXX").string();
  const std::string dir = mkdtemp(dirPattern.data());
  const std::string file = dir + "/input";
  std::ofstream(file, std::ios::binary) << "abcdefg";
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A writer of the pipe, so that opening it for reading does not wait.
  const int writer = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "xyz", 3), 3);

  PosixPlatform platform;
  struct Case {
    std::string path;
    std::int64_t length;
    std::vector<std::string> pieces;  // reads of at most 3 bytes
  };
  const Case cases[] = {{file, 7, {"abc", "def", "g", ""}}, {fifo, -1, {"xyz"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    InputFile input;
    ASSERT_TRUE(platform.OpenForReading(c.path, &input).ok);
    EXPECT_EQ(input.length, c.length);
    for (const std::string& piece : c.pieces) {
      std::string bytes = "left over";
      ASSERT_TRUE(platform.ReadNext(input.fd, 3, &bytes).ok);
      EXPECT_EQ(bytes, piece);
    }
    EXPECT_TRUE(platform.Close(input.fd).ok);
  }
  close(writer);

  InputFile refused;
  EXPECT_EQ(platform.OpenForReading(dir, &refused).error, EISDIR);
  EXPECT_EQ(platform.OpenForReading(dir + "/missing", &refused).error, ENOENT);
  EXPECT_EQ(platform.OpenForReading(std::string("in\0put", 6), &refused).error, ENOENT);
  fs::remove_all(dir);
}

// A new entry's check sees what CheckCreatable sees for a name that is not
// there: the directory, missing, a file, or one that takes the entry.
TEST(CheckNewEntryTest, AsksTheDirectoryAsCheckCreatableDoes) {
  const std::string dir = testing::TempDir() + "check_new_entry";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/file") << "x";
  PosixPlatform platform;
  struct Case {
    std::string path;
    int error;  // 0: creatable
  };
  for (const Case& c : {Case{dir + "/new", 0}, Case{dir + "/missing/new", ENOENT},
                        Case{dir + "/file/new", ENOTDIR}}) {
    const IoStatus entry = platform.CheckNewEntry(c.path);
    const IoStatus creatable = platform.CheckCreatable(c.path);
    EXPECT_EQ(entry.ok, c.error == 0) << c.path;
    EXPECT_EQ(creatable.ok, entry.ok) << c.path;
    if (c.error != 0) {
      EXPECT_EQ(entry.error, c.error) << c.path;
      EXPECT_EQ(creatable.error, c.error) << c.path;
    }
  }
  std::filesystem::remove_all(dir);
}

// A directory held by another process is refused with that process named,
// also when the holder ends in the moment of the refusal: then the lock is
// either taken or its refusal still names the holder, never no one.
TEST(DirectoryLockTest, RefusalNamesTheHolder) {
  char pattern[] = "/tmp/locktest.XXXXXX";
  const std::string dir = mkdtemp(pattern);
  for (int round = 0; round < 20; ++round) {
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t holder = fork();
    if (holder == 0) {
      PosixPlatform platform;
      int other = 0;
      const char byte = platform.LockDirectory(dir, &other).ok ? 'y' : 'n';
      ssize_t ignored = write(ready[1], &byte, 1);
      // The first round holds on until told; the others end at once.
      char told;
      if (round == 0) ignored = read(go[0], &told, 1);
      (void)ignored;
      _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    PosixPlatform platform;
    int named = 0;
    const IoStatus s = platform.LockDirectory(dir, &named);
    if (round == 0) {
      EXPECT_FALSE(s.ok);
      EXPECT_EQ(s.error, EWOULDBLOCK);
    }
    if (!s.ok) {
      EXPECT_EQ(named, holder) << "round " << round;
    }
    ssize_t ignored = write(go[1], "g", 1);
    (void)ignored;
    int status = 0;
    waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    if (s.ok) break;  // this process holds it now, for good
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace text
