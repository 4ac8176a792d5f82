/*
 * Exercises the numbered file table, its drive name mapping, its error reports and the naming of
 * its temporary files against real files in a throwaway directory. Most tests go through a fixture
 * that owns the directory and a fake platform; a table built on both is opened, written and ended
 * in some way, and then the bytes and names left on disk are compared. Failures arrive as thrown
 * RunTimeFailure values, which the fixture turns into plain numbers. Parameterized suites run one
 * body over several endings: closed, given up, abandoned or broken by an injected fault. The last
 * part compares the sizes of system writes to show that batched output behaves like output put
 * piece by piece.
 */
#include "text/file_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "testing/fake_platform.h"
#include "text/console.h"
#include "text/drives.h"
#include "text/run_time_error.h"

namespace text {
namespace {

// Gives each test its own directory and platform, so neither leftover files nor injected faults
// carry over from one test to the next. A table made in a test body is a local there, so it is
// destroyed before TearDown removes the directory.
class FileTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ftest.XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, which is why the pattern is a modifiable
    // string and not a literal.
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Returns the raw bytes, so a test sees "\r\n" exactly as written. A file that cannot be opened
  // reads as an empty string, so an expected empty result does not by itself prove that the file
  // exists.
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Creates the file or replaces its contents; the temporary stream closes at the end of the
  // statement, so the bytes are on disk before the next line of a test.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  // The names in the directory, sorted.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list. Sorting is by byte value, which puts names with a leading dot before letters.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Runs `f` and returns the number of the failure it throws, or 0 when it returns normally. Other
  // exception types pass through and fail the test.
  int ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const RunTimeFailure& failure) {
      return failure.number;
    }
    return 0;
  }

  std::string dir_;
  // Tables keep a pointer to this object, so it has to outlive them; faults set on it before a
  // table is used apply to that table's calls.
  testing_support::FakePlatform platform_;
};

// "new" and its line end come from the first open, "more" from the second. The missing "\r\n" at
// the end shows that closing adds no line end of its own.
TEST_F(FileTableTest, OutputReplacesAndAppendContinues) {
  Write("a.txt", "old contents");
  FileTable files(&platform_, DriveMap(dir_, dir_));
  files.OpenOutput(1, "e:a.txt");
  files.Writer(1).WriteItem("new");
  files.Writer(1).EndLine();
  files.CloseFile(1);
  files.OpenAppend(1, "e:\\a.txt");  // both spellings name the same file
  files.Writer(1).WriteItem("more");
  files.CloseAll();
  EXPECT_EQ(Read("a.txt"), "new\r\nmore");
}

// The file is 300 bytes and a record 116, so writing record 1 changes bytes 0 to 115 and record 2
// is read from bytes 116 to 231. The remaining 300 - 116 = 184 bytes must survive both the open
// and the close.
TEST_F(FileTableTest, RecordFileIsNeverShortened) {
  Write("v.lab", std::string(300, 'x'));
  // With the last argument false, names are taken as host paths, so the test passes the full path
  // without a drive letter.
  FileTable files(&platform_, DriveMap(dir_, dir_, false));
  files.OpenRecord(2, dir_ + "/v.lab", 116);
  files.Record(2).PutNext(std::string(116, 'a'));
  EXPECT_EQ(files.Record(2).Get(2), std::string(116, 'x'));
  EXPECT_EQ(ErrorOf([&] { files.Record(2).Get(0); }), kErrBadRecordNumber);
  files.CloseAll();
  EXPECT_EQ(Read("v.lab"), std::string(116, 'a') + std::string(184, 'x'));
}

TEST_F(FileTableTest, FailuresCarryTheirNumbers) {
  std::filesystem::create_directory(dir_ + "/adir");
  // On Linux, /dev/full opens normally and refuses each write with ENOSPC, which gives a disk-full
  // error without filling a disk.
  std::filesystem::create_symlink("/dev/full", dir_ + "/full");
  std::filesystem::create_symlink(dir_ + "/nowhere", dir_ + "/dangling");
  FileTable files(&platform_, DriveMap(dir_, dir_));
  EXPECT_EQ(ErrorOf([&] { files.OpenInput(1, "d:missing"); }), kErrFileNotFound);
  // The link itself exists but its target does not, and an input open reports that as a missing
  // file, not as an access error.
  EXPECT_EQ(ErrorOf([&] { files.OpenInput(1, "d:dangling"); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenInput(1, "d:adir"); }), kErrPathFileAccess);
  EXPECT_EQ(ErrorOf([&] { files.OpenOutput(1, "e:adir"); }), kErrPathFileAccess);
  EXPECT_EQ(ErrorOf([&] { files.OpenOutput(1, "e:nodir\\x.txt"); }), kErrPathFileAccess);
  EXPECT_EQ(ErrorOf([&] { files.DeleteFile("e:missing"); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.DeleteIfPresent("e:missing"); }), 0);
  // Only absence is forgiven: a directory is there but cannot be deleted as a file, so this
  // variant still reports the failed deletion.
  EXPECT_EQ(ErrorOf([&] { files.DeleteIfPresent("e:adir"); }), kErrFileNotFound);
  // The open, the write and the close share one lambda because buffered output may meet the full
  // device only when it is flushed.
  EXPECT_EQ(ErrorOf([&] {
              files.OpenOutput(2, "e:full");
              files.Writer(2).WriteItem("x");
              files.CloseFile(2);
            }),
            kErrDiskFull);
  // A close that fails still frees the number, so the program can open another file under it.
  EXPECT_FALSE(files.IsOpen(2));
}

TEST_F(FileTableTest, NameWithNulNeverReachesAnotherFile) {
  Write("a", "must stay");
  FileTable files(&platform_, DriveMap(dir_, dir_));
  // The explicit length keeps the bytes after the embedded NUL; a plain conversion would stop at
  // "e:a". The six bytes are e, colon, a, NUL, b and the literal's own terminating NUL. Passed to
  // the system as a C string, such a path would end at "a", the file that must stay.
  const std::string name = std::string("e:a\0b", 6);
  EXPECT_EQ(ErrorOf([&] { files.OpenInput(1, name); }), kErrFileNotFound);
  EXPECT_EQ(ErrorOf([&] { files.OpenOutput(1, name); }), kErrPathFileAccess);
  EXPECT_EQ(ErrorOf([&] { files.DeleteFile(name); }), kErrFileNotFound);
  EXPECT_EQ(Read("a"), "must stay");
}

TEST_F(FileTableTest, ReportNamesTheFileBothWays) {
  // These directories are relative to the working directory, so the expected text holds no
  // temporary path. The test relies on there being no data/KARTEAB where it runs.
  FileTable files(&platform_, DriveMap("data", "out"));
  try {
    files.OpenInput(1, "d:KARTEAB");
    // Reached only if the open succeeds; without it a missing exception would let the test pass.
    FAIL();
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(ErrorReportText(failure.number, failure.where),
              "Error 53 occurred while opening d:KARTEAB (data/KARTEAB): file not found");
  }
}

// The match is by ASCII case whatever the user's locale: in a Turkish one
// the C library lowers "I" to a dotless i, which would miss "liste.txt".
TEST_F(FileTableTest, CaseInsensitiveMatchIgnoresTheLocale) {
  Write("liste.txt", "x");
  Write("\xE4.txt", "y");
  // A null locale only asks for the current one. The answer is copied because a later setlocale
  // call may overwrite the storage it points to.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  // Locale names differ between systems, so the first one that can be set is used. If none is
  // installed, the checks run in the current locale and prove less.
  for (const char* locale : {"tr_TR.UTF-8", "tr_TR.ISO-8859-9", "tr_TR"}) {
    if (std::setlocale(LC_CTYPE, locale) != nullptr) break;
  }
  const std::string found = ResolveForInput(platform_, dir_ + "/LISTE.TXT");
  // In ISO 8859-9 the bytes C4 and E4 are the upper and lower case of one letter, so a
  // locale-aware fold would find the file written above. The expected result is the path
  // unchanged.
  const std::string high = ResolveForInput(platform_, dir_ + "/\xC4.TXT");
  // Restored before the checks, so the rest of the program does not run in the changed locale.
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_EQ(found, dir_ + "/liste.txt");
  // Bytes above 127 are not letters to fold.
  EXPECT_EQ(high, dir_ + "/\xC4.TXT");
}

// The second directory ends in a slash and the first does not, yet both give a single separator.
// Drive letters match in either case, backslashes become slashes, and a name with another letter
// or none comes back untouched. The third argument false turns the mapping off, even for "d:".
TEST(DriveMapTest, MapsDriveLettersOnly) {
  DriveMap drives("/d", "/e/");
  EXPECT_EQ(drives.HostPath("d:KARTEAB"), "/d/KARTEAB");
  EXPECT_EQ(drives.HostPath("E:\\summe.txt"), "/e/summe.txt");
  EXPECT_EQ(drives.HostPath("e:sub\\x.lst"), "/e/sub/x.lst");
  EXPECT_EQ(drives.HostPath("vars.txt"), "vars.txt");
  EXPECT_EQ(drives.HostPath("c:vars.txt"), "c:vars.txt");
  DriveMap host("/d", "/e", false);
  EXPECT_EQ(host.HostPath("d:x"), "d:x");
}

TEST(ErrorReportTest, TwoDigitsOrUnprintable) {
  EXPECT_EQ(ErrorReportText(5, {}), "Error 05 occurred: illegal function call");
  EXPECT_EQ(ErrorReportText(62, {FileAction::kReading, "d:L", "x/L", ""}),
            "Error 62 occurred while reading d:L (x/L): input past end of file");
  // rfind with position 0 can match only at the start, so this is a prefix test that does not
  // search the rest of the text.
  EXPECT_EQ(ErrorReportText(99, {}).rfind("Unprintable error", 0), 0u);
}

}  // namespace
}  // namespace text

namespace text {
namespace {

// A replacing output takes the old file's place only when it is closed
// complete; every other way out leaves the old file and no stray file.
struct ReplaceCase {
  const char* what;
  std::optional<testing_support::FaultOp> fault;
  int error;
  // Separates a failed or successful close from a table destroyed with the file still open; in the
  // second case no error can be reported, so `number` is 0.
  bool closed;  // false: the table goes away without closing the file
  int number;   // the error the close reports, 0 for none
  const char* result;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case by its
// description in failure messages.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.what; }

// FileTableTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class ReplacingOutputTest : public FileTableTest,
                            public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplacingOutputTest, OldFileStaysUntilTheNewOneIsComplete) {
  const ReplaceCase& c = GetParam();
  Write("velk3.txt", "old result\r\n");
  // An unusual mode makes the last check meaningful: the replacement is a different file, so it
  // has to be given the old one's permissions.
  std::filesystem::permissions(dir_ + "/velk3.txt", std::filesystem::perms(0640));
  if (c.fault) platform_.Fail(*c.fault, 1, c.error, "velk3.txt");
  int number = 0;
  {
    // The inner block ends the table's life before the results are checked. In the abandoned case
    // its destructor is what ends the output, and cleanup must be finished by then.
    FileTable files(&platform_, DriveMap(dir_, dir_));
    files.OpenReplacing(2, "e:velk3.txt");
    files.Writer(2).WriteItem("new result");
    files.Writer(2).EndLine();
    // The new text has been written through the writer by now, but a reader of the name still sees
    // the old file.
    EXPECT_EQ(Read("velk3.txt"), "old result\r\n");
    if (c.closed) number = ErrorOf([&] { files.CloseFile(2); });
  }
  EXPECT_EQ(number, c.number);
  EXPECT_EQ(Read("velk3.txt"), c.result);
  // A single name means that the temporary was renamed into place or removed, also when the write,
  // the close or the rename failed.
  EXPECT_EQ(Names(), std::vector<std::string>{"velk3.txt"});
  EXPECT_EQ(std::filesystem::status(dir_ + "/velk3.txt").permissions(),
            std::filesystem::perms(0640));
}

using testing_support::FaultOp;

// The three fault cases break successive stages of the close: writing the bytes, closing the
// temporary, and renaming it. ENOSPC must come out as disk full and EIO as a device error, each
// with the old contents intact.
INSTANTIATE_TEST_SUITE_P(
    Endings, ReplacingOutputTest,
    ::testing::Values(ReplaceCase{"closed", std::nullopt, 0, true, 0, "new result\r\n"},
                      ReplaceCase{"abandoned", std::nullopt, 0, false, 0, "old result\r\n"},
                      ReplaceCase{"write fails", FaultOp::kWrite, ENOSPC, true, kErrDiskFull,
                                  "old result\r\n"},
                      ReplaceCase{"close fails", FaultOp::kClose, EIO, true, kErrDeviceIo,
                                  "old result\r\n"},
                      ReplaceCase{"rename fails", FaultOp::kRename, EIO, true, kErrDeviceIo,
                                  "old result\r\n"}));

// A held output reaches the disk only when it is closed, or on the way out
// after an error; given up, it leaves an older file of its name as it was.
struct HeldCase {
  const char* what;
  const char* written;
  // kClosed creates the file through CloseFile, kDiscarded drops the output through DiscardFile,
  // and kWayOut calls FlushAllQuietly as the program does after an error.
  enum Ending { kClosed, kDiscarded, kWayOut } ending;
  const char* result;  // a.txt afterwards
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.what; }

class HeldOutputTest : public FileTableTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldOutputTest, ReachesTheDiskOnlyWhenItMust) {
  const HeldCase& c = GetParam();
  Write("a.txt", "older");
  {
    FileTable files(&platform_, DriveMap(dir_, dir_));
    files.OpenHeld(3, "e:a.txt");
    files.Writer(3).WriteItem(c.written);
    // An explicit flush must not push a held output to disk; the read further down would show it
    // if it did.
    files.Writer(3).Flush();
    // Far beyond a file buffer, and still nothing on disk.
    for (int k = 0; k < 2000 && c.ending == HeldCase::kClosed; ++k) {
      files.Writer(3).WriteItem(std::string(99, 'x'));
      files.Writer(3).EndLine();
    }
    EXPECT_EQ(Read("a.txt"), "older");
    switch (c.ending) {
      case HeldCase::kClosed: files.CloseFile(3); break;
      case HeldCase::kDiscarded: files.DiscardFile(3); break;
      case HeldCase::kWayOut: files.FlushAllQuietly(); break;
    }
    // Flushing on the way out writes the file but leaves its number open, whereas closing and
    // discarding both free it. The table's destructor then runs on the open slot and must not
    // alter what was written.
    EXPECT_EQ(files.IsOpen(3), c.ending == HeldCase::kWayOut);
  }
  std::string result = c.result;
  if (c.ending == HeldCase::kClosed) {
    // Rebuilds the bulk in the same form as it was written, with the line end that EndLine
    // produces, to follow the case's first item.
    for (int k = 0; k < 2000; ++k) result += std::string(99, 'x') + "\r\n";
  }
  EXPECT_EQ(Read("a.txt"), result);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Endings, HeldOutputTest,
    ::testing::Values(HeldCase{"closed", "new", HeldCase::kClosed, "new"},
                      HeldCase{"discarded", "new", HeldCase::kDiscarded, "older"},
                      HeldCase{"way out after an error", "so far", HeldCase::kWayOut, "so far"},
                      // As an output opened and never written would be.
                      HeldCase{"way out with nothing written", "", HeldCase::kWayOut, ""}));

// The open reports what an output open would, and creates nothing; what
// goes wrong later is reported by the close that creates the file.
TEST_F(FileTableTest, HeldOutputReportsLikeAnOutput) {
  std::filesystem::create_directory(dir_ + "/adir");
  std::filesystem::create_directory(dir_ + "/sub");
  std::filesystem::create_symlink("/dev/full", dir_ + "/full");
  Write("afile", "x");
  FileTable files(&platform_, DriveMap(dir_, dir_));
  // Four ways a file cannot be created: the name is a directory, its directory is missing, a plain
  // file stands where a directory is needed, and the name holds a NUL. The loop asks the held open
  // first and the ordinary open second, and both must give the same number.
  const std::vector<std::string> refused = {"e:adir", "e:nodir\\x.txt", "e:afile\\x.txt",
                                             std::string("e:a\0b", 6)};
  for (const std::string& name : refused) {
    EXPECT_EQ(ErrorOf([&] { files.OpenHeld(3, name); }), kErrPathFileAccess) << name;
    EXPECT_FALSE(files.IsOpen(3)) << name;
    EXPECT_EQ(ErrorOf([&] { files.OpenOutput(3, name); }), kErrPathFileAccess) << name;
  }
  EXPECT_EQ(ErrorOf([&] {
              files.OpenHeld(3, "e:full");
              files.Writer(3).WriteItem("x");
              files.CloseFile(3);
            }),
            kErrDiskFull);
  files.OpenHeld(3, "e:sub\\x.txt");
  // The open found the directory and accepted the name; removing it now makes the creation fail at
  // the close. The directory is still empty here, which also shows that the held open created
  // nothing in it.
  std::filesystem::remove(dir_ + "/sub");
  EXPECT_EQ(ErrorOf([&] { files.CloseFile(3); }), kErrPathFileAccess);
  EXPECT_FALSE(files.IsOpen(3));
  EXPECT_EQ(Names(), (std::vector<std::string>{"adir", "afile", "full"}));
}

// What a signal handler does when a run is ended in the middle of writing.
TEST_F(FileTableTest, UnfinishedReplacementIsRemovedOnTheWayOut) {
  Write("velk3.txt", "old");
  FileTable files(&platform_, DriveMap(dir_, dir_));
  files.OpenReplacing(2, "e:velk3.txt");
  files.Writer(2).WriteItem("new");
  // Brings the text out of the writer's buffers first, so the cleanup meets a replacement already
  // partly written.
  files.Writer(2).Flush();
  RemoveUnfinishedReplacements();
  EXPECT_EQ(Names(), std::vector<std::string>{"velk3.txt"});
  EXPECT_EQ(Read("velk3.txt"), "old");
}

// A two-step output stands beside the old file until both steps are done;
// each way it can end leaves the old file or the whole new one, or, after
// an error, what was written, named as incomplete.
TEST_F(FileTableTest, TwoStepOutputTakesThePlaceOfTheOldFileWhenDone) {
  // The endings cover each stage at which a two-step output can stop: between the steps, during
  // the second, or with the second never begun.
  enum class End { kSecondClosed, kSecondDiscarded, kSignalBetween, kSignalInSecond,
                   kErrorInSecond, kNoSecondStep };
  struct Case {
    const char* what;
    End end;
    const char* left;  // 2-1.LST afterwards
    bool incomplete;   // named by LeftIncomplete
  };
  for (const Case& c : {Case{"both steps closed", End::kSecondClosed, "passes;check", false},
                        Case{"second step given up", End::kSecondDiscarded, "old", false},
                        Case{"signal between the steps", End::kSignalBetween, "old", false},
                        Case{"signal in the second step", End::kSignalInSecond, "old", false},
                        Case{"error in the second step", End::kErrorInSecond, "passes;check", true},
                        Case{"closed without a second step", End::kNoSecondStep, "passes;", false}}) {
    // Each round restores the old file, since the round before may have replaced it.
    Write("2-1.LST", "old");
    {
      FileTable files(&platform_, DriveMap(dir_, dir_));
      files.OpenHeldBeside(4, "e:2-1.LST");
      files.Writer(4).WriteItem("passes;");
      files.CloseFile(4);
      EXPECT_EQ(Read("2-1.LST"), "old") << c.what;
      // The first close must leave exactly two names, the old file and the temporary that holds
      // "passes;".
      EXPECT_EQ(Names().size(), 2u) << c.what;  // and the temporary
      if (c.end == End::kSignalBetween) RemoveUnfinishedReplacements();
      // Without a second open, closing the whole table completes the output with the first step
      // alone, so the file becomes "passes;" and does not count as incomplete.
      if (c.end == End::kNoSecondStep) files.CloseAll();
      if (c.end != End::kSignalBetween && c.end != End::kNoSecondStep) {
        // The same number and name make this append continue in the temporary. The old file
        // therefore still reads "old" after "check" has been written and flushed.
        files.OpenAppend(4, "e:2-1.LST");
        files.Writer(4).WriteItem("check");
        files.Writer(4).Flush();
        EXPECT_EQ(Read("2-1.LST"), "old") << c.what;
        switch (c.end) {
          case End::kSecondClosed: files.CloseFile(4); break;
          case End::kSecondDiscarded: files.DiscardFile(4); break;
          case End::kSignalInSecond: RemoveUnfinishedReplacements(); break;
          // Only kErrorInSecond gets here, because the other endings are handled above or kept out
          // by the enclosing condition.
          default: files.FlushAllQuietly(); break;
        }
      }
      EXPECT_EQ(files.LeftIncomplete().size(), c.incomplete ? 1u : 0u) << c.what;
      // Checked while the table still exists, because a process ended by a signal runs no
      // destructors; checking after the block could credit the handler with the destructor's
      // cleanup.
      if (c.end == End::kSignalBetween || c.end == End::kSignalInSecond) {
        // What the handler leaves is all there is: the process ends.
        EXPECT_EQ(Names(), std::vector<std::string>{"2-1.LST"}) << c.what;
        EXPECT_EQ(Read("2-1.LST"), c.left) << c.what;
        continue;
      }
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"2-1.LST"}) << c.what;
    EXPECT_EQ(Read("2-1.LST"), c.left) << c.what;
  }
}

// A process that has ended, for a name no live process holds.
int GonePid() {
  const pid_t child = fork();
  // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
  // parent, which could print test output twice.
  if (child == 0) _exit(0);
  int status = 0;
  // Until it is waited for, an ended child stays in the process table and its number still counts
  // as existing. Reaping it is what makes the process really gone.
  waitpid(child, &status, 0);
  return static_cast<int>(child);
}

// The form is a dot, the file's name, a dot, the process number, a dash and six lowercase letters
// or digits. Building is checked once and parsing on many names, since a wrongly accepted name
// could lead to the removal of a file that is no temporary.
TEST(ReplacementNameTest, TellsTheFileAndTheProcess) {
  EXPECT_EQ(ReplacementName("summzeil.lst", 4242, "ab12cd"), ".summzeil.lst.4242-ab12cd");
  struct Case {
    const char* name;
    const char* base;  // nullptr: not a replacement's name
    int pid;
  };
  // The accepted names include bases with dots and dashes of their own: ".2-1.LST.7-000000" must
  // split into "2-1.LST" and 7, so the process number belongs to the last part and not to the
  // first dash. The refused ones each break one rule, such as a process number of 0 or an empty
  // base.
  for (const Case& c : {Case{".summzeil.lst.4242-ab12cd", "summzeil.lst", 4242},
                        Case{".2-1.LST.7-000000", "2-1.LST", 7},
                        Case{".a.b.12-zzzzzz", "a.b", 12},
                        Case{"summzeil.lst.4242-ab12cd", nullptr, 0},  // no leading dot
                        Case{".summzeil.lst.4242-AB12CD", nullptr, 0},
                        Case{".summzeil.lst.4242-ab12c", nullptr, 0},
                        Case{".summzeil.lst.-ab12cd", nullptr, 0},
                        Case{".summzeil.lst.0-ab12cd", nullptr, 0},
                        Case{".summzeil.lst.42x2-ab12cd", nullptr, 0},
                        Case{"..4242-ab12cd", nullptr, 0},
                        Case{".summzeil.lst.ab12cd", nullptr, 0}}) {
    std::optional<ReplacementOwner> owner = ParseReplacementName(c.name);
    // An assertion rather than an expectation: past it and the `continue`, both the parsed owner
    // and `c.base` are known to be present.
    ASSERT_EQ(owner.has_value(), c.base != nullptr) << c.name;
    if (!owner) continue;
    EXPECT_EQ(owner->base, c.base) << c.name;
    EXPECT_EQ(owner->pid, c.pid) << c.name;
  }
}

// Only the temporaries of processes that are gone are removed: not a live
// one's, not a directory of that name, not a name of another form.
TEST_F(FileTableTest, StaleReplacementsOfGoneProcessesAreRemoved) {
  const std::string gone = std::to_string(GonePid());
  // The test's own process number is certain to be live while the test runs.
  const std::string live = std::to_string(getpid());
  Write(".summzeil.lst." + gone + "-abcdef", "stale");
  Write(".2-1.LST." + gone + "-000000", "stale");
  Write(".velk3.txt." + live + "-abcdef", "being written");
  Write(".velk3.txt.abcdef", "another form");
  std::filesystem::create_directory(dir_ + "/.summsort.lst." + gone + "-abcdef");
  Write("summe.txt", "kept");
  // With a base given, only that file's temporary goes; the other stale one stays until the sweep
  // without a base below.
  RemoveStaleReplacements(platform_, dir_, "2-1.LST");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/.2-1.LST." + gone + "-000000"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/.summzeil.lst." + gone + "-abcdef"));
  RemoveStaleReplacements(platform_, dir_);
  // What remains is the directory, the live process's temporary, the name without a process number
  // and the ordinary file.
  EXPECT_EQ(Names(), (std::vector<std::string>{".summsort.lst." + gone + "-abcdef",
                                               ".velk3.txt." + live + "-abcdef",
                                               ".velk3.txt.abcdef", "summe.txt"}));
}

TEST_F(FileTableTest, ReplacingThroughALinkReplacesTheLinkedFile) {
  std::filesystem::create_directory(dir_ + "/keep");
  Write("keep/result.txt", "old");
  // The link's target is relative, so it has to be resolved from the link's own directory and not
  // from the working directory.
  std::filesystem::create_symlink("keep/result.txt", dir_ + "/velk3.txt");
  FileTable files(&platform_, DriveMap(dir_, dir_));
  files.OpenReplacing(2, "e:velk3.txt");
  files.Writer(2).WriteItem("new");
  files.CloseFile(2);
  // Renaming onto the link's own name would turn it into a regular file and leave keep/result.txt
  // old; the rename has to go to the file behind the link.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/velk3.txt"));
  EXPECT_EQ(Read("keep/result.txt"), "new");
}

TEST_F(FileTableTest, ReplacingADirectoryIsAnAccessError) {
  std::filesystem::create_directory(dir_ + "/velk3.txt");
  FileTable files(&platform_, DriveMap(dir_, dir_));
  // The error comes from the open itself, before the program has written output that could not be
  // put in place.
  EXPECT_EQ(ErrorOf([&] { files.OpenReplacing(2, "e:velk3.txt"); }), kErrPathFileAccess);
}

}  // namespace
}  // namespace text

namespace text {
namespace {

// A platform that notes the size of every console and file write.
struct WriteSizes : testing_support::FakePlatform {
  std::vector<std::size_t> sizes;
  IoStatus ConsoleWrite(std::string_view bytes) override {
    sizes.push_back(bytes.size());
    return FakePlatform::ConsoleWrite(bytes);
  }
  IoStatus WriteAll(int fd, std::string_view bytes) override {
    sizes.push_back(bytes.size());
    return FakePlatform::WriteAll(fd, bytes);
  }
};

// Pieces of 1 to 7 bytes, about three buffers' worth, given to `put` one
// by one (runs false) or in runs of 1 to 499 pieces: put(bytes, ends, count)
// with the ends from the run's first byte.
template <typename Put>
void PutPiecesOf(bool runs, Put&& put) {
  std::string bytes;
  std::vector<std::uint32_t> ends;
  for (std::uint32_t k = 0; bytes.size() < 200000; ++k) {
    bytes.append(1 + k * 7 % 7, static_cast<char>('a' + k % 26));
    // Ends are kept as offsets into the whole text here and made relative to each run further
    // down.
    ends.push_back(static_cast<std::uint32_t>(bytes.size()));
  }
  std::size_t k = 0, begin = 0;
  // The step is always from 1 to 499 and varies irregularly: 1, 4, 13, 40, 121, 364, 95 and so on.
  // Run boundaries thus fall at many different places relative to the buffer's end.
  for (std::size_t run = 1; k < ends.size(); run = run * 3 % 499 + 1) {
    // The minimum cuts the last run to the pieces that are left, so no end is read past the
    // vector.
    const std::size_t count = runs ? std::min(run, ends.size() - k) : 1;
    std::vector<std::uint32_t> local;
    // Subtracting `begin` makes the ends relative to the run: in a run that starts at byte 300, an
    // end at 310 is passed as 10.
    for (std::size_t p = k; p < k + count; ++p) local.push_back(static_cast<std::uint32_t>(ends[p] - begin));
    put(std::string_view(bytes).substr(begin, ends[k + count - 1] - begin), local);
    begin = ends[k + count - 1];
    k += count;
  }
}

// Pieces taken at once reach the system in the very writes that the same
// pieces put one by one do, on the console and in a file.
TEST(PutPiecesTest, SameWritesAsOneByOne) {
  auto consoleWrites = [](bool runs) {
    WriteSizes platform;
    {
      ConsoleSink sink(&platform);
      PutPiecesOf(runs, [&](std::string_view part, const std::vector<std::uint32_t>& ends) {
        sink.PutPieces(part, ends.data(), ends.size());
      });
      // Sends the last, partly filled buffer, so that its size is counted too.
      sink.Flush();
    }
    return platform.sizes;
  };
  EXPECT_EQ(consoleWrites(true), consoleWrites(false));
  // More than two writes show that the buffer filled and was emptied along the way; with a single
  // final write the comparison above would prove little.
  EXPECT_GT(consoleWrites(false).size(), 2u);

  std::string pattern = (std::filesystem::temp_directory_path() / "pieces.XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  auto fileWrites = [&](bool runs) {
    WriteSizes platform;
    FileTable files(&platform, DriveMap(dir, dir));
    files.OpenOutput(3, "e:PIECES.LST");
    TextWriter& writer = files.Writer(3);
    PutPiecesOf(runs, [&](std::string_view part, const std::vector<std::uint32_t>& ends) {
      writer.WritePieces(part, ends.data(), ends.size(), 0);
    });
    // Closing writes out the remainder before the sizes are copied. Both modes use the same file
    // name, and the second open starts it afresh.
    files.CloseFile(3);
    return platform.sizes;
  };
  EXPECT_EQ(fileWrites(true), fileWrites(false));
  EXPECT_GT(fileWrites(false).size(), 2u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace text
