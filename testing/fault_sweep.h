// A driver for the tests that fail every file operation of a program in
// turn: the first call of a kind, then the second, and so on until the
// program no longer reaches that call. Whichever fails, the program either
// leaves exactly the files of an undisturbed run (a failure it may pass
// over, such as closing an input) or ends with exit 1, a last line naming
// a file under its directory, and nothing of its own left behind.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "testing/fake_platform.h"

namespace testing_support {

using FileTree = std::map<std::string, std::string>;

// Every file under `root` by its path below it, with its bytes. With
// `rootAsDir`, `root` itself, where the outputs name it, is written "DIR".
inline FileTree Tree(const std::string& root, bool rootAsDir = false) {
  namespace fs = std::filesystem;
  FileTree files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      files[name + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (rootAsDir) {
      for (std::size_t at = bytes.find(root); at != std::string::npos; at = bytes.find(root, at)) {
        bytes.replace(at, root.size(), "DIR");
      }
    }
    files[name] = std::move(bytes);
  }
  return files;
}

inline const char* OpName(FaultOp op) {
  switch (op) {
    case FaultOp::kOpen: return "open";
    case FaultOp::kRead: return "read";
    case FaultOp::kWrite: return "write";
    case FaultOp::kClose: return "close";
    case FaultOp::kRename: return "rename";
    case FaultOp::kRemove: return "remove";
    case FaultOp::kMakeDirectory: return "make directory";
    case FaultOp::kConsoleWrite: break;
  }
  return "console";
}

// One run of the program on fresh inputs, with the platform given.
struct SweepRun {
  int exitCode = 0;
  std::string err;
  std::string dir;  // the run's work directory
  FileTree after;   // Tree of `dir` once the run ended
};

struct SweepExpect {
  FileTree before;    // the work directory before an undisturbed run
  FileTree complete;  // and after it
  std::string program;  // the first word of its error line, "merovant-import"
  int callBound = 1000;  // no kind of call is made this often: the sweep ends
  // Further checks on each run that failed; may be empty.
  std::function<void(const SweepRun&)> onFailure;
};

inline void SweepFileFaults(const std::function<SweepRun(FakePlatform&)>& attempt,
                            const SweepExpect& expect) {
  std::map<std::string, int> failedRuns;  // by operation
  for (FaultOp op : kFileFaultOps) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(OpName(op)) + " call " + std::to_string(nth));
      FakePlatform platform;
      platform.Fail(op, nth, EIO);
      const SweepRun run = attempt(platform);
      if (platform.faults_hit == 0) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        break;
      }
      if (run.exitCode == 0) {
        EXPECT_EQ(run.after, expect.complete) << run.err;
        continue;
      }
      ++failedRuns[OpName(op)];
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.after, expect.before) << run.err;
      // The error is the last line, after any warnings about the inputs.
      const std::string lastLine =
          run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);  // npos + 1 == 0
      EXPECT_TRUE(lastLine.starts_with(expect.program + ": " + run.dir + "/")) << run.err;
      if (expect.onFailure) expect.onFailure(run);
      ASSERT_LT(nth, expect.callBound) << "the sweep does not end";
    }
  }
  // Each kind of call the program makes on its files is one the platform
  // sees: a file opened, read or written around it would not be here.
  for (const char* op : {"open", "read", "write", "close", "rename", "make directory"}) {
    EXPECT_GT(failedRuns[op], 0) << op;
  }
}

}  // namespace testing_support
