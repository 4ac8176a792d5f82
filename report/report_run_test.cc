// The program as a user runs it: exit codes, messages, and OUTDIR written
// whole or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <filesystem>
#include <string>

#include "report/results/input_file.h"
#include "report/options.h"
#include "report/output_writers.h"
#include "report/report_error.h"
#include "report/report_run.h"
#include "report/test_support.h"
#include "testing/fake_platform.h"

namespace report {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::ScratchDir;
using testing::TestData;
using testing::WriteText;

// An exitCode of -1 means the program did not exit by itself, for example because a signal ended
// it.
struct Outcome {
  int exitCode = -1;
  std::string err;
};

// The shell splits args at spaces, so a path in it must hold none. Stdout is discarded, and stderr
// goes to a file inside the scratch directory, which counts as an entry there.
Outcome RunProgram(const std::string& args, const ScratchDir& dir) {
  std::string errPath = dir / "stderr.txt";
  std::string command = std::string(REPORT_BINARY) + " " + args + " >/dev/null 2>" + errPath;
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errPath)};
}

TEST(ReportRun, WritesEveryOutputIntoANewDirectory) {
  ScratchDir dir;
  Outcome run = RunProgram(TestData("two_pairs.jsonl") + " " + (dir / "out"), dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& name : ReportFileNames()) {
    EXPECT_TRUE(fs::exists(dir / ("out/" + name))) << name;
  }
  // Nothing of the staging is left beside it.
  int entries = 0;
  // Only the top level is counted, so a staging directory left behind would raise the count to 3.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // out and stderr.txt
}

TEST(ReportRun, BadInputWritesNothing) {
  ScratchDir dir;
  WriteText(dir / "bad.jsonl", "{\"record\": \"pair\"}\n");
  WriteText(dir / "labels.txt", "V A x\nnot a label\n");
  // The last pair before the second: pairs.csv has begun when it is found.
  {
    std::vector<std::string> lines = testing::Lines(ReadText(TestData("two_pairs.jsonl")), "\n");
    std::swap(lines[2], lines[3]);
    std::string swapped;
    for (const std::string& line : lines) swapped += line + "\n";
    WriteText(dir / "swapped.jsonl", swapped);
  }
  // This directory exists before the run, so it is tried apart from the loop, which expects no
  // OUTDIR at all.
  fs::create_directory(dir / "full");
  WriteText(dir / "full/x", "x");
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {dir / "bad.jsonl", "bad.jsonl:1: not a merovant results file"},
      {dir / "missing.jsonl", "missing.jsonl: cannot be read: no such file"},
      {dir / "swapped.jsonl", "swapped.jsonl:3: pair record: pair 2, 3: pairs are missing before it"},
      {TestData("two_pairs.jsonl") + " --labels " + (dir / "none.txt"), "none.txt: cannot be read"},
      {TestData("two_pairs.jsonl") + " --labels " + (dir / "labels.txt"), "labels.txt:2: not a label line"},
      {TestData("two_pairs.jsonl") + " --codebook " + TestData("two_pairs.jsonl"),
       "two_pairs.jsonl:1: not a merovant-import codebook"},
      // Devices never end: the results file is read no further than its
      // longest record; files read whole are refused before they are read.
      {"/dev/zero", "/dev/zero:1: a record longer than 64 MiB: not a merovant results file"},
      {TestData("two_pairs.jsonl") + " --codebook /dev/zero",
       "/dev/zero: cannot be read: it is a device, not a file"},
      {TestData("two_pairs.jsonl") + " --labels /dev/zero",
       "/dev/zero: cannot be read: it is a device, not a file"},
      {TestData("two_pairs.jsonl") + " --codebook " + dir.path(), "cannot be read: is a directory"},
  };
  // The cases share one OUTDIR path, which must still be absent after each run; that also lets the
  // next case start without it.
  for (const Case& c : cases) {
    Outcome run = RunProgram(c.args + " " + (dir / "out"), dir);
    EXPECT_EQ(run.exitCode, 1) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << c.args;
  }
  Outcome full = RunProgram(TestData("two_pairs.jsonl") + " " + (dir / "full"), dir);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.err.find("exists and is not empty"), std::string::npos) << full.err;
}

// A line longer than the bound is refused where it starts, and a pipe of
// any length is read no further than that.
TEST(InputLines, ALineLongerThanTheBoundIsRefused) {
  ScratchDir dir;
  WriteText(dir / "long.jsonl", "{}\n0123456789abc\n");
  // With a bound of 10 bytes the 2-byte first line passes and the 13-byte second line is refused.
  FileLines lines(dir / "long.jsonl", text::RealPlatform(), 10, "too long");
  std::string line;
  // Starts as true so that the check below shows Next has set it to false.
  bool cut = true;
  ASSERT_TRUE(lines.Next(&line, &cut));
  EXPECT_EQ(line, "{}");
  EXPECT_FALSE(cut);
  try {
    lines.Next(&line, &cut);
    ADD_FAILURE() << "a line of 13 bytes read with a bound of 10";
  } catch (const ReportError& error) {
    EXPECT_EQ(std::string(error.what()), dir / "long.jsonl" + ":2: too long");
  }
  // 100 MB of NUL bytes through a pipe as the results file.
  const std::string fifo = dir / "pipe.jsonl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing blocks until a reader opens it, so head runs in the background
  // while the program reads. Its 100,000,000 bytes exceed the bound of 64 MiB, 67,108,864 bytes.
  // Once the program stops reading, head may complain about the broken pipe, and that message is
  // thrown away.
  const std::string command = "(head -c 100000000 /dev/zero > " + fifo + " 2>/dev/null &); " +
                              REPORT_BINARY + " " + fifo + " " + (dir / "out") + " 2>" +
                              (dir / "stderr.txt");
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  const std::string err = ReadText(dir / "stderr.txt");
  EXPECT_NE(err.find(fifo + ":1: a record longer than 64 MiB: not a merovant results file"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(ReportRun, AFailingWriterLeavesNoOutput) {
  ScratchDir dir;
  ReportOptions options;
  options.resultsPath = TestData("two_pairs.jsonl");
  options.outDir = dir / "out";
  std::vector<std::string> notes;
  ReportModel model = LoadModel(options, &notes);
  {
    // The inner block ends the life of the stage without a Commit, so the checks after it see what
    // its destructor leaves.
    StagingDir stage(options.outDir);
    std::vector<OutputWriter> writers = OutputWriters();
    // The broken writer comes after the real ones, so their files are already staged when it
    // throws.
    writers.push_back({"broken", [](const ReportModel&, const ReportOptions&, OutputStage&) {
                         throw ReportError("broken", 0, "disk full");
                       }});
    EXPECT_THROW(WriteOutputs(model, options, writers, stage), ReportError);
  }
  EXPECT_FALSE(fs::exists(dir / "out"));
  // An iterator equal to the default one means the scratch directory is empty: neither the output
  // nor the staging directory remains.
  EXPECT_EQ(fs::directory_iterator(dir.path()), fs::directory_iterator());
}

// A portable or transport file, which the import reads, gets the report
// without its scaled copy; the message and the exit status say so.
TEST(ReportRun, APorOrXptOriginalGetsEverythingButTheScaledCopy) {
  // The upper-case name shows that the case of the extension makes no difference.
  for (const char* name : {"survey.por", "SURVEY.XPT"}) {
    ScratchDir dir;
    // This is no valid data file of either kind, so the run can reach its exit code only if the
    // content is not parsed.
    WriteText(dir / name, "not read");
    Outcome run = RunProgram(TestData("two_pairs.jsonl") + " " + (dir / "out") + " --codebook " +
                                 TestData("two_pairs_codebook.csv") + " --data " + (dir / name),
                             dir);
    EXPECT_EQ(run.exitCode, kExitWithoutScaledCopy) << name << ": " << run.err;
    EXPECT_NE(run.err.find(dir / name + ": no scaled copy written: "), std::string::npos) << run.err;
    for (const std::string& file : ReportFileNames()) {
      EXPECT_TRUE(fs::exists(dir / ("out/" + file))) << name << ": " << file;
    }
    EXPECT_FALSE(fs::exists(dir / "out/scaled.sav")) << name;
  }
}

TEST(ReportRun, UsageErrorsExitTwo) {
  ScratchDir dir;
  // In turn: no operand, one, three, an option without its value, an unknown option, and --data
  // without a codebook.
  for (const char* args : {"", "only-one", "a b c", "a b --codebook", "a b --frobnicate",
                           "a b --data survey.sav"}) {
    Outcome run = RunProgram(args, dir);
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_NE(run.err.find("Usage: merovant-report"), std::string::npos) << args;
  }
  // --help wins over the operand count: x alone would be a usage error.
  EXPECT_EQ(RunProgram("--help x", dir).exitCode, 0);
}

// Forced into a file the line comes as plain lines on the platform's
// stderr: the reading, then each file as it is begun, then the end; the
// messages stay on their own stream and the files are those of a quiet run.
TEST(ReportRun, ProgressLinesReadingThenWritingThenDone) {
  ScratchDir dir;
  ReportOptions options;
  options.resultsPath = TestData("two_pairs.jsonl");
  options.outDir = dir / "quiet";
  std::ostringstream quietErr;
  testing_support::FakePlatform quiet;
  ASSERT_EQ(RunReport(options, quietErr, quiet), 0) << quietErr.str();
  // The default progress choice shows nothing on this platform, so this run serves as the
  // reference for messages and files.
  EXPECT_EQ(quiet.errors, "");

  options.outDir = dir / "lines";
  options.progress = text::ProgressChoice::kOn;
  testing_support::FakePlatform platform;
  platform.steady_step_ns = std::int64_t{11} * 1'000'000'000;  // every reading is due
  std::ostringstream err;
  ASSERT_EQ(RunReport(options, err, platform), 0) << err.str();
  EXPECT_EQ(err.str(), quietErr.str());

  std::vector<std::string> lines;
  std::istringstream in(platform.errors);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u) << platform.errors;
  // Carriage returns and escape sequences belong to a line redrawn on a terminal and must not
  // reach a file.
  EXPECT_EQ(platform.errors.find_first_of("\r\x1b"), std::string::npos);
  EXPECT_EQ(lines.front(), "merovant-report: reading 0%");
  // The number of reading lines is not fixed, so k passes over them and then has to meet the
  // writers in order.
  std::size_t k = 0;
  while (k < lines.size() && lines[k].rfind("merovant-report: reading ", 0) == 0) ++k;
  const std::vector<OutputWriter>& writers = OutputWriters();
  for (std::size_t w = 0; w < writers.size(); ++w, ++k) {
    ASSERT_LT(k, lines.size());
    // The percentage is cut to a whole number: 1 of 3 files gives 100 / 3, shown as 33%.
    EXPECT_EQ(lines[k], "merovant-report: writing " + writers[w].name + ", " +
                            std::to_string(w + 1) + " of " + std::to_string(writers.size()) +
                            " files (" + std::to_string((w + 1) * 100 / writers.size()) + "%)");
  }
  // Only the closing line may be left, so no step for the scaled copy appears without a data path.
  ASSERT_EQ(k + 1, lines.size()) << platform.errors;
  EXPECT_EQ(lines[k].rfind("merovant-report: done, ", 0), 0u) << lines[k];
  for (const OutputWriter& writer : writers) {
    EXPECT_EQ(ReadText(dir / ("lines/" + writer.name)), ReadText(dir / ("quiet/" + writer.name)))
        << writer.name;
  }
}

TEST(ReportOptions, ReadsOperandsAndOptionsInAnyOrder) {
  // Covers both forms of giving a value, --codebook=c.csv and --labels l.txt, with operands
  // between the options.
  CommandLine a = ParseCommandLine(
      {"--codebook=c.csv", "r.jsonl", "--excel", "out", "--labels", "l.txt", "--data", "s.sav"});
  ASSERT_EQ(a.action, CommandAction::kRun) << a.problem;
  EXPECT_EQ(a.options.resultsPath, "r.jsonl");
  EXPECT_EQ(a.options.outDir, "out");
  EXPECT_EQ(a.options.codebookPath, "c.csv");
  EXPECT_EQ(a.options.labelsPath, "l.txt");
  EXPECT_EQ(a.options.dataPath, "s.sav");
  EXPECT_TRUE(a.options.excel);
  // After a bare -- even an argument that begins with dashes is an operand.
  CommandLine b = ParseCommandLine({"--", "--r.jsonl", "out"});
  EXPECT_EQ(b.options.resultsPath, "--r.jsonl");
  // A flag refuses a value, and an option that takes one refuses an empty one.
  EXPECT_EQ(ParseCommandLine({"x", "y", "--excel=1"}).action, CommandAction::kUsageError);
  EXPECT_EQ(ParseCommandLine({"x", "y", "--codebook="}).action, CommandAction::kUsageError);
  EXPECT_EQ(a.options.progress, text::ProgressChoice::kAuto);
  EXPECT_EQ(ParseCommandLine({"x", "--progress", "y"}).options.progress, text::ProgressChoice::kOn);
  // With --progress first and --no-progress after it, the result is off.
  EXPECT_EQ(ParseCommandLine({"--progress", "x", "y", "--no-progress"}).options.progress,
            text::ProgressChoice::kOff);
}

}  // namespace
}  // namespace report
