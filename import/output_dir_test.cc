#include "import/output_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "import/errors.h"
#include "import/test_support.h"

namespace survey_import {
namespace {

namespace fs = std::filesystem;

// A child process that stages a file into `outDir` and then receives
// `signal`; returns how the child ended.
int StageThenSignal(const std::string& outDir, int signal) {
  pid_t child = fork();
  if (child == 0) {
    StagingDir staging(outDir);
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
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (existing ? ", existing OUTDIR" : ""));
      testing::TempDir dir;
      std::string out = dir / "out";
      if (existing) fs::create_directory(out);
      int status = StageThenSignal(out, signal);
      // The child died by the signal, as it would have without the cleanup.
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(testing::ListDir(dir.path()),
                existing ? std::vector<std::string>{"out"} : std::vector<std::string>{});
      if (existing) {
        EXPECT_TRUE(testing::ListDir(out).empty());
      }
    }
  }
}

TEST(StagingDirTest, AHangupIgnoredByTheCallerStaysIgnored) {
  testing::TempDir dir;
  std::string out = dir / "out";
  pid_t child = fork();
  if (child == 0) {
    // As under nohup: closing the terminal must not end the import.
    signal(SIGHUP, SIG_IGN);
    StagingDir staging(out);
    staging.Write("KARTEA1", "1\r\n");
    raise(SIGHUP);
    staging.Commit();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testing::ListDir(out), std::vector<std::string>{"KARTEA1"});
}

TEST(StagingDirTest, StaleStagingOfAGoneProcessIsRemoved) {
  testing::TempDir dir;
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::string alive = std::to_string(getpid());
  std::string dead = std::to_string(gone);
  for (const std::string& name : {".out.import-" + dead + "-abcdef",
                                  ".out.import-" + alive + "-abcdef",
                                  ".other.import-" + dead + "-abcdef", std::string(".out.import-x")}) {
    fs::create_directory(dir / name);
    testing::WriteFile(dir / name + "/KARTEA1", "1\r\n");
  }
  CheckOutputDir(dir / "out");
  // Only the dead process's staging of this OUTDIR goes; the live one and
  // other names stay.
  EXPECT_EQ(testing::ListDir(dir.path()),
            (std::vector<std::string>{".other.import-" + dead + "-abcdef",
                                      ".out.import-" + alive + "-abcdef", ".out.import-x"}));

  // Inside an existing OUTDIR a stale staging directory does not make it
  // "not empty".
  std::string out = dir / "existing";
  fs::create_directory(out);
  fs::create_directory(out + "/.import-" + dead + "-zyxwvu");
  EXPECT_NO_THROW(CheckOutputDir(out));
  EXPECT_TRUE(testing::ListDir(out).empty());
  fs::create_directory(out + "/.import-" + alive + "-zyxwvu");
  EXPECT_THROW(CheckOutputDir(out), ImportError);
}

TEST(StagingDirTest, StagingNames) {
  const std::pair<const char*, int> cases[] = {
      {".out.import-123-abcdef", 123}, {".import-77-a1B2c3", 77},  {".x.y.import-5-zzzzzz", 5},
      {"out.import-123-abcdef", 0},    {".out.import-123-abc", 0}, {".out.import--abcdef", 0},
      {".out.import-0-abcdef", 0},     {".outimport-1-abcdef", 0}, {".out.import-1x-abcdef", 0},
  };
  for (const auto& [name, pid] : cases) {
    std::optional<pid_t> owner = StagingOwner(name);
    EXPECT_EQ(owner.value_or(0), pid) << name;
  }
}

TEST(StagingDirTest, AnExistingOutDirKeepsItsIdentity) {
  testing::TempDir dir;
  std::string out = dir / "kept";
  fs::create_directory(out);
  chmod(out.c_str(), 0750);
  struct stat before {};
  stat(out.c_str(), &before);
  {
    StagingDir staging(out + "/.");
    staging.Write("VARS.TXT", "x");
    staging.Commit();
  }
  struct stat after {};
  stat(out.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 0777, 0750u);
  EXPECT_EQ(testing::ListDir(out), std::vector<std::string>{"VARS.TXT"});

  // Filled by someone else meanwhile: nothing of the import is left.
  std::string busy = dir / "busy";
  fs::create_directory(busy);
  {
    StagingDir staging(busy);
    staging.Write("VARS.TXT", "x");
    testing::WriteFile(busy + "/theirs.txt", "t");
    EXPECT_THROW(staging.Commit(), ImportError);
  }
  EXPECT_EQ(testing::ListDir(busy), std::vector<std::string>{"theirs.txt"});
}

}  // namespace
}  // namespace survey_import
