/*
 * Drives RunProgramBody and ShowText on a fake platform that records output and can be told to
 * fail its writes. The ending cases share one body, which writes a text, enters key mode and then
 * leaves in the case's own way, so differences in the results come from the ending and the console
 * fault alone.
 */
#include "text/program_body.h"

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "text/console.h"
#include "text/drives.h"
#include "text/file_table.h"
#include "text/run_time_error.h"

namespace text {
namespace {

// Every way out of a body: the exit code, what the console and stderr show,
// whether the abnormal-end step ran, and the terminal given back.
struct EndingCase {
  const char* what;
  std::function<void()> ending;  // after the body wrote "shown" and entered key mode
  int consoleFault;              // ENOSPC: the console fails from its first write
  int exitCode;
  std::string console;
  std::string errors;
  bool abnormal;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.what; }

class ProgramBodyTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ProgramBodyTest, EndsWithItsExitCode) {
  const EndingCase& c = GetParam();
  testing_support::FakePlatform platform;
  if (c.consoleFault != 0) platform.Fail(testing_support::FaultOp::kConsoleWrite, 1, c.consoleFault, "", true);
  Console console(&platform);
  FileTable files(&platform, DriveMap(".", "."));
  bool abnormal = false;
  const int code = RunProgramBody(
      console, files,
      [&] {
        console.writer().WriteItem("shown");
        // Entered before the ending runs, so that the key_mode check at the end proves it was left
        // again.
        platform.EnterKeyMode();
        if (c.ending) c.ending();
      },
      [&] { abnormal = true; });
  EXPECT_EQ(code, c.exitCode);
  EXPECT_EQ(platform.console, c.console);
  EXPECT_EQ(platform.errors, c.errors);
  EXPECT_EQ(abnormal, c.abnormal);
  EXPECT_FALSE(platform.key_mode);
}

// The report without line ends: the console adds CR LF, stderr a lone LF.
const std::string kReport = "Error 53 occurred while opening d:X (x): file not found";
const std::string kConsoleReport =
    "Error 61 occurred while writing standard output (stdout): disk full";

// After "shown" the report starts on a new console line. The two cases with an empty console and
// no fault show that "shown" was still pending when the exception came. With ENOSPC the flush
// fails, so even a plain return gives 255 and runs the abnormal-end step.
INSTANTIATE_TEST_SUITE_P(
    Endings, ProgramBodyTest,
    ::testing::Values(
        EndingCase{"returns", [] {}, 0, 0, "shown", "", false},
        EndingCase{"error report",
                   [] { RunTimeError(kErrFileNotFound, {FileAction::kOpening, "d:X", "x", ""}); },
                   0, 255, "shown\r\n" + kReport + "\r\n", kReport + "\n", true},
        EndingCase{"early end", [] { throw ProgramEnd{0}; }, 0, 0, "shown", "", true},
        EndingCase{"out of memory", [] { throw std::bad_alloc(); }, 0, 255, "", "out of memory\n",
                   true},
        EndingCase{"program fault", [] { throw std::logic_error("x"); }, 0, 255, "",
                   "internal error: x\n", true},
        EndingCase{"console full at the end", [] {}, ENOSPC, 255, "", kConsoleReport + "\n", true},
        EndingCase{"console full at an early end", [] { throw ProgramEnd{0}; }, ENOSPC, 255, "",
                   kConsoleReport + "\n", true}));

TEST(ShowTextTest, AFailingStandardOutputIsAnError) {
  testing_support::FakePlatform platform;
  EXPECT_EQ(ShowText(platform, "prog", "usage\n", 0), 0);
  EXPECT_EQ(platform.console, "usage\n");
  // Armed after one good write, so the same call gives first 0, then 255.
  platform.Fail(testing_support::FaultOp::kConsoleWrite, 1, ENOSPC);
  EXPECT_EQ(ShowText(platform, "prog", "usage\n", 0), 255);
  // The reason is strerror's text for ENOSPC, so this string depends on the C library's wording.
  EXPECT_EQ(platform.errors, "prog: cannot write to standard output: No space left on device\n");
}

}  // namespace
}  // namespace text
