#include "workbench/command_interpreter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/stage_fixture.h"
#include "text/run_time_error.h"

namespace workbench {
namespace {

using namespace std::string_literals;

constexpr const char* kSort = "sort /r/+45<e:\\summzeil.lst>e:\\summsort.lst";
constexpr const char* kCopy = "copy e:\\summsort.lst e:\\velk3.txt";

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A line whose text from column 45 is `key`: 44 characters of `lead`
// (repeated) in front of it.
std::string Keyed(char lead, const std::string& key) { return std::string(44, lead) + key; }

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

class CommandInterpreterTest : public ::testing::Test {
 protected:
  std::string Out(const std::string& name) { return ReadHostFile(f.dir + "/" + name); }
  testing_support::StageFixture f;
};

struct SortCase {
  const char* label;
  std::string input;
  std::vector<std::string> sorted;
};
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.label; }

// Enough lines that a sort which is not stable shows it: 60 lines with the
// three keys 0, 1 and 2 in turn, numbered in front of column 45.
SortCase ManyEqualKeys() {
  SortCase c{"StableOverManyLines", "", {}};
  std::vector<std::string> byKey[3];
  for (int k = 0; k < 60; ++k) {
    std::string number = std::to_string(100 + k);
    std::string line = number + std::string(41, '.') + std::to_string(k % 3);
    c.input += line + "\r\n";
    byKey[k % 3].push_back(line);
  }
  for (int key = 2; key >= 0; --key) {
    c.sorted.insert(c.sorted.end(), byKey[key].begin(), byKey[key].end());
  }
  return c;
}

class SortTest : public CommandInterpreterTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortTest, OrdersByTextFromColumn45Descending) {
  f.WriteFile("summzeil.lst", GetParam().input);
  RunCommandLine(f.files, kSort);
  EXPECT_EQ(Out("summsort.lst"), CrLfLines(GetParam().sorted));
  EXPECT_EQ(f.Console(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortTest,
    ::testing::Values(
        // The text before column 45 plays no part.
        SortCase{"KeyOnly",
                 CrLfLines({Keyed('z', ".3000+.1000"), Keyed('a', ".9000-.2000"),
                            Keyed('m', ".5000+.5000")}),
                 {Keyed('a', ".9000-.2000"), Keyed('m', ".5000+.5000"),
                  Keyed('z', ".3000+.1000")}},
        // Equal keys keep their input order.
        SortCase{"StableForEqualKeys",
                 CrLfLines({Keyed('a', ".5000"), Keyed('c', ".7000"), Keyed('b', ".5000"),
                            Keyed('d', ".5000")}),
                 {Keyed('c', ".7000"), Keyed('a', ".5000"), Keyed('b', ".5000"),
                  Keyed('d', ".5000")}},
        // A key that is a proper prefix of another sorts after it.
        SortCase{"PrefixAfterLongerKey",
                 CrLfLines({Keyed('a', ".5000"), Keyed('b', ".5000+.5000"), Keyed('c', ".50")}),
                 {Keyed('b', ".5000+.5000"), Keyed('a', ".5000"), Keyed('c', ".50")}},
        // Lines ending before column 45 have the empty key: last, in order.
        SortCase{"ShortLinesLast",
                 CrLfLines({"short", Keyed('a', "!"), std::string(44, 'y'), "", Keyed('b', " ")}),
                 {Keyed('a', "!"), Keyed('b', " "), "short", std::string(44, 'y'), ""}},
        // Bytes compare unsigned: 0x81 and 0xE1 above every ASCII byte.
        SortCase{"HighBytesAboveAscii",
                 CrLfLines({Keyed('a', "z"), Keyed('b', "\x81"), Keyed('c', "~"),
                            Keyed('d', "\xE1")}),
                 {Keyed('d', "\xE1"), Keyed('b', "\x81"), Keyed('c', "~"), Keyed('a', "z")}},
        // Input lines end at CR LF, lone CR or lone LF, the last may lack its
        // end and Ctrl-Z ends the data; the output has CR LF throughout.
        SortCase{"TextFileLineRules",
                 Keyed('a', "1") + "\n" + Keyed('b', "3") + "\r" + Keyed('c', "2") + "\r\n" +
                     Keyed('d', "4") + "\x1A" + Keyed('e', "9") + "\r\n",
                 {Keyed('d', "4"), Keyed('b', "3"), Keyed('c', "2"), Keyed('a', "1")}},
        SortCase{"EmptyInput", "", {}}, ManyEqualKeys()));

TEST_F(CommandInterpreterTest, SortReplacesAnExistingOutput) {
  f.WriteFile("summsort.lst", "old content that is longer than the new one\r\n");
  f.WriteFile("summzeil.lst", Keyed('a', "1") + "\r\n");
  RunCommandLine(f.files, kSort);
  EXPECT_EQ(Out("summsort.lst"), Keyed('a', "1") + "\r\n");
}

TEST_F(CommandInterpreterTest, CopyIsByteExact) {
  // Bytes a text read would change: a Ctrl-Z, lone CR and LF, NUL, high
  // bytes, no line end at the end.
  const std::string bytes = "a\r\nb\rc\nd\x1A" "e\0f\xFF\x81last"s;
  f.WriteFile("summsort.lst", bytes);
  f.WriteFile("velk3.txt", std::string(100, 'x'));
  RunCommandLine(f.files, kCopy);
  EXPECT_EQ(Out("velk3.txt"), bytes);
  EXPECT_EQ(Out("summsort.lst"), bytes);
  EXPECT_EQ(f.Console(), "");
}

TEST_F(CommandInterpreterTest, CopyOfAnEmptyFileIsEmpty) {
  f.WriteFile("summsort.lst", "");
  RunCommandLine(f.files, kCopy);
  EXPECT_TRUE(std::filesystem::exists(f.dir + "/velk3.txt"));
  EXPECT_EQ(Out("velk3.txt"), "");
}

struct FailureCase {
  const char* label;
  const char* command;
  const char* target;  // the output name as the command gives it
  const char* hostName;
  bool directory;      // a directory in its place; else a link to /dev/full
  int number;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class OutputFailureTest : public CommandInterpreterTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OutputFailureTest, ReportsTheOutputFile) {
  const FailureCase& c = GetParam();
  if (!c.directory && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  f.WriteFile("summzeil.lst", Keyed('a', "1") + "\r\n");
  f.WriteFile("summsort.lst", Keyed('a', "1") + "\r\n");
  const std::string host = f.dir + "/" + c.hostName;
  if (c.directory) {
    std::filesystem::remove(host);
    std::filesystem::create_directory(host);
  } else {
    std::filesystem::remove(host);
    ASSERT_EQ(symlink("/dev/full", host.c_str()), 0);
  }
  try {
    RunCommandLine(f.files, c.command);
    FAIL() << "no error";
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, c.number);
    EXPECT_EQ(failure.where.name, c.target);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFailureTest,
    ::testing::Values(
        FailureCase{"SortIntoDirectory", kSort, "e:\\summsort.lst", "summsort.lst", true,
                    text::kErrPathFileAccess},
        FailureCase{"SortIntoFullDevice", kSort, "e:\\summsort.lst", "summsort.lst", false,
                    text::kErrDiskFull},
        FailureCase{"CopyIntoDirectory", kCopy, "e:\\velk3.txt", "velk3.txt", true,
                    text::kErrPathFileAccess},
        FailureCase{"CopyIntoFullDevice", kCopy, "e:\\velk3.txt", "velk3.txt", false,
                    text::kErrDiskFull}));

class UnknownCommandTest : public CommandInterpreterTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(UnknownCommandTest, IsAnIllegalFunctionCall) {
  f.WriteFile("summzeil.lst", "x\r\n");
  f.WriteFile("summsort.lst", "x\r\n");
  try {
    RunCommandLine(f.files, GetParam());
    FAIL() << "no error";
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, text::kErrIllegalFunctionCall);
  }
  EXPECT_FALSE(std::filesystem::exists(f.dir + "/velk3.txt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnknownCommandTest,
                         ::testing::Values("", "del e:\\summsort.lst", "sorted <e:\\a>e:\\b",
                                           "sort /r/+45 e:\\summzeil.lst", "sort /q<e:\\a>e:\\b",
                                           "copy e:\\summsort.lst",
                                           "copy e:\\summsort.lst e:\\velk3.txt e:\\x"));

}  // namespace
}  // namespace workbench
