/*
 * Runs StagingDir, CheckOutputDir and StagingOwner against the real file system and real signals.
 * File tests work in a TempDir of their own and compare directory listings before or after a
 * commit, a signal or a cleanup. Where a signal is raised, a forked child does the staging,
 * because the signal may end the process; the parent reads the wait status and then looks at what
 * is left on disk.
 */
#include "text/staging_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testing/dir_listing.h"

namespace text {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMark = "import";

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "staging-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

using testing_support::ListDir;

struct Staging : StagingDir {
  explicit Staging(const std::string& outDir) : StagingDir(outDir, kMark, RealPlatform()) {}
};

// A child process that stages a file into `outDir` and then receives
// `signal`; returns how the child ended.
int StageThenSignal(const std::string& outDir, int signal) {
  pid_t child = fork();
  if (child == 0) {
    Staging staging(outDir);
    staging.Write("KARTEA1", "1\r\n2\r\n");
    raise(signal);
    _exit(0);  // not reached: the signal ends the child
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(StagingDirTest, SignalsRemoveTheStagingDirectory) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // The two layouts put the staging directory in different places: beside a missing OUTDIR, or
    // inside an existing one.
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (existing ? ", existing OUTDIR" : ""));
      TempDir dir;
      std::string out = dir / "out";
      if (existing) fs::create_directory(out);
      int status = StageThenSignal(out, signal);
      // The child died by the signal, as it would have without the cleanup.
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(ListDir(dir.path()),
                existing ? std::vector<std::string>{"out"} : std::vector<std::string>{});
      if (existing) {
        EXPECT_TRUE(ListDir(out).empty());
      }
    }
  }
}

TEST(StagingDirTest, AHangupIgnoredByTheCallerStaysIgnored) {
  TempDir dir;
  std::string out = dir / "out";
  pid_t child = fork();
  if (child == 0) {
    // As under nohup: closing the terminal must not end the import.
    signal(SIGHUP, SIG_IGN);
    // The guard made in this constructor looks at the handler already in place, so SIGHUP has to
    // be ignored before this line.
    Staging staging(out);
    staging.Write("KARTEA1", "1\r\n");
    raise(SIGHUP);
    // _exit runs no destructors, so only this call puts the file in place.
    staging.Commit();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ListDir(out), std::vector<std::string>{"KARTEA1"});
}

TEST(StagingDirTest, StaleStagingOfAGoneProcessIsRemoved) {
  TempDir dir;
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  // Until it is waited for, an ended child still holds its process number, and kill(pid, 0) would
  // report it as present.
  waitpid(gone, nullptr, 0);
  std::string alive = std::to_string(getpid());
  std::string dead = std::to_string(gone);
  // In order: a dead owner for this OUTDIR, a live owner (this test), a dead owner for another
  // OUTDIR, and a name with no process number followed by a dash, which StagingOwner turns down.
  for (const std::string& name : {".out.import-" + dead + "-abcdef",
                                  ".out.import-" + alive + "-abcdef",
                                  ".other.import-" + dead + "-abcdef", std::string(".out.import-x")}) {
    fs::create_directory(dir / name);
    WriteFile(dir / name + "/KARTEA1", "1\r\n");
  }
  CheckOutputDir(dir / "out", kMark, RealPlatform());
  // Only the dead process's staging of this OUTDIR goes; the live one and
  // other names stay.
  EXPECT_EQ(ListDir(dir.path()),
            (std::vector<std::string>{".other.import-" + dead + "-abcdef",
                                      ".out.import-" + alive + "-abcdef", ".out.import-x"}));

  // Inside an existing OUTDIR a stale staging directory does not make it
  // "not empty".
  std::string out = dir / "existing";
  fs::create_directory(out);
  fs::create_directory(out + "/.import-" + dead + "-zyxwvu");
  EXPECT_NO_THROW(CheckOutputDir(out, kMark, RealPlatform()));
  EXPECT_TRUE(ListDir(out).empty());
  // The owner is this running test, so the directory is kept, counts as content and makes the
  // check throw.
  fs::create_directory(out + "/.import-" + alive + "-zyxwvu");
  EXPECT_THROW(CheckOutputDir(out, kMark, RealPlatform()), StagingError);
}

TEST(StagingDirTest, StagingNames) {
  struct Case {
    const char* name;
    const char* mark;
    int pid;
  };
  // A pid of 0 means no owner is expected; StagingOwner gives no number below 1, so the two cannot
  // be confused. The refused names have the wrong mark, no leading dot, a three-character ending,
  // an empty, zero or non-digit number, or no dot before the mark.
  const Case cases[] = {
      {".out.import-123-abcdef", "import", 123}, {".import-77-a1B2c3", "import", 77},
      {".x.y.import-5-zzzzzz", "import", 5},     {".out.report-9-abcdef", "report", 9},
      {".out.report-9-abcdef", "import", 0},     {".out.import-9-abcdef", "report", 0},
      {"out.import-123-abcdef", "import", 0},    {".out.import-123-abc", "import", 0},
      {".out.import--abcdef", "import", 0},      {".out.import-0-abcdef", "import", 0},
      {".outimport-1-abcdef", "import", 0},      {".out.import-1x-abcdef", "import", 0},
  };
  for (const Case& c : cases) {
    std::optional<pid_t> owner = StagingOwner(c.name, c.mark);
    EXPECT_EQ(owner.value_or(0), c.pid) << c.name << " for " << c.mark;
  }
}

TEST(StagingDirTest, AStreamedFileIsKeptOnlyWhenClosed) {
  TempDir dir;
  std::string out = dir / "out";
  {
    Staging staging(out);
    std::unique_ptr<StagedFile> kept = staging.Open("scaled.csv");
    kept->Append("a,b\n");
    kept->Append("1,2\n");
    kept->Close();
    std::unique_ptr<StagedFile> dropped = staging.Open("half.csv");
    dropped->Append("a,");
    // Must come before Commit: the destructor removes the file by its path in the staging
    // directory, which no longer exists once that directory is renamed to OUTDIR.
    dropped.reset();
    staging.Commit();
  }
  EXPECT_EQ(ListDir(out), std::vector<std::string>{"scaled.csv"});
  std::ifstream in(out + "/scaled.csv", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a,b\n1,2\n");
}

TEST(StagingDirTest, AnExistingOutDirKeepsItsIdentity) {
  TempDir dir;
  std::string out = dir / "kept";
  fs::create_directory(out);
  chmod(out.c_str(), 0750);
  struct stat before {};
  stat(out.c_str(), &before);
  {
    // The trailing "/." checks that the path is resolved to the directory itself.
    Staging staging(out + "/.");
    staging.Write("VARS.TXT", "x");
    staging.Commit();
  }
  struct stat after {};
  stat(out.c_str(), &after);
  // An unchanged inode shows that the files were moved in and the directory was not replaced.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0750u);
  EXPECT_EQ(ListDir(out), std::vector<std::string>{"VARS.TXT"});

  // Filled by someone else meanwhile: nothing of the import is left.
  std::string busy = dir / "busy";
  fs::create_directory(busy);
  {
    Staging staging(busy);
    staging.Write("VARS.TXT", "x");
    // Written after staging began, so Commit's own listing finds it and throws before any rename;
    // the destructor then removes the staging directory.
    WriteFile(busy + "/theirs.txt", "t");
    EXPECT_THROW(staging.Commit(), StagingError);
  }
  EXPECT_EQ(ListDir(busy), std::vector<std::string>{"theirs.txt"});
}

}  // namespace
}  // namespace text
