/*
 * Checks the reading of variable lists from small files written into a fixture's directory. A load
 * must fill the entries from 1 on or stop with a RunTimeFailure, whose number and detail say what
 * went wrong and in which record. Counting goes through the same record reader, so its tests also
 * load as many records as were counted.
 */
#include "workbench/variable_list.h"

#include <gtest/gtest.h>

#include "testing/stage_fixture.h"
#include "text/run_time_error.h"

namespace workbench {
namespace {

TEST(VariableListTest, ReadsRecordsOnOneOrSeveralLines) {
  testing_support::StageFixture f;
  // Record 2 runs over three lines: a line end separates items as a comma does, and the comma that
  // opens its last line leaves specialCode empty. The quotes keep the comma inside the remark.
  // Only two records are asked for, so EF stays unread.
  f.WriteFile("VARS.TXT", "AB,12,2,9,8,Alter\r\nCD\r\n14,1\r\n,5,\"Ge, schlecht\"\r\nEF,1,3,,0,x\r\n");
  VariableList list(3);
  LoadVariableList(f.files, "d:VARS.TXT", 2, &list);
  EXPECT_EQ(list[1].name, "AB");
  EXPECT_EQ(list[1].startColumn, 12.0f);
  EXPECT_EQ(list[1].width, 2.0f);
  EXPECT_EQ(list[1].specialCode, "9");
  EXPECT_EQ(list[1].topCode, 8.0f);
  EXPECT_EQ(list[1].remark, "Alter");
  EXPECT_EQ(list[2].name, "CD");
  EXPECT_EQ(list[2].startColumn, 14.0f);
  EXPECT_EQ(list[2].width, 1.0f);
  EXPECT_EQ(list[2].specialCode, "");
  EXPECT_EQ(list[2].topCode, 5.0f);
  EXPECT_EQ(list[2].remark, "Ge, schlecht");
  EXPECT_TRUE(list[0].name.empty());  // entry 0 is never filled
  EXPECT_FALSE(f.files.IsOpen(1));
}

struct BadList {
  const char* what;
  const char* bytes;  // nullptr: no file at all
  int count;
  int error;
  const char* detail;
};
void PrintTo(const BadList& c, std::ostream* os) { *os << c.what; }

class BadListTest : public ::testing::TestWithParam<BadList> {};

TEST_P(BadListTest, StopsWithItsError) {
  const BadList& c = GetParam();
  testing_support::StageFixture f;
  if (c.bytes != nullptr) f.WriteFile("VARS.TXT", c.bytes);
  // One more than the count, because entry 0 is unused and the load does not resize the list.
  VariableList list(static_cast<std::size_t>(c.count) + 1);
  try {
    LoadVariableList(f.files, "d:VARS.TXT", c.count, &list);
    FAIL() << c.what << ": no error";
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, c.error) << c.what;
    EXPECT_EQ(failure.where.detail, c.detail) << c.what;
  }
}

// The detail is filled only by the range check, which runs after all six items of a record are
// read; a missing file or a record that runs out fails earlier and leaves it empty. With 40000 and
// 7 both out of range, the start column is tested first and is the one named.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadListTest,
    ::testing::Values(
        BadList{"missing list", nullptr, 1, text::kErrFileNotFound, ""},
        BadList{"fewer records than asked", "AB,12,2,9,8,x\r\n", 2, text::kErrInputPastEnd, ""},
        BadList{"record cut short", "AB,12,2,9\r\n", 1, text::kErrInputPastEnd, ""},
        BadList{"width 0", "AB,12,0,9,8,x\r\n", 1, text::kErrIllegalFunctionCall,
                "record 1, width"},
        BadList{"width 4", "AB,12,1,9,8,x\r\nCD,1,4,9,8,x\r\n", 2,
                text::kErrIllegalFunctionCall, "record 2, width"},
        BadList{"start column 0", "AB,0,1,9,8,x\r\n", 1, text::kErrIllegalFunctionCall,
                "record 1, startColumn"},
        BadList{"start column beyond 32767 and bad width name the column", "AB,40000,7,9,8,x\r\n",
                1, text::kErrIllegalFunctionCall, "record 1, startColumn"}));

TEST(VariableListTest, ListThatIsADirectoryIsAnAccessError) {
  testing_support::StageFixture f;
  std::filesystem::create_directory(f.dir + "/VARS.TXT");
  VariableList list(2);
  try {
    LoadVariableList(f.files, "d:VARS.TXT", 1, &list);
    FAIL();
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, text::kErrPathFileAccess);
  }
}

TEST(VariableListTest, NameFoundRegardlessOfCaseWhenUnique) {
  testing_support::StageFixture f;
  f.WriteFile("vars.txt", "AB,12,2,9,8,x\r\n");
  VariableList list(2);
  LoadVariableList(f.files, "d:VARS.TXT", 1, &list);
  EXPECT_EQ(list[1].name, "AB");
}

struct CountCase {
  const char* what;
  const char* bytes;
  int limit;
  int count;  // -1: error 62, as the load of that many records gives
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.what; }

class CountRecordsTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountRecordsTest, CountsWhatTheLoadWouldRead) {
  const CountCase& c = GetParam();
  testing_support::StageFixture f;
  f.WriteFile("VARS.TXT", c.bytes);
  try {
    // Where -1 is expected the call has to throw: a returned count is 0 or more and would fail
    // this comparison.
    EXPECT_EQ(CountVariableRecords(f.files, "d:VARS.TXT", c.limit), c.count) << c.what;
    EXPECT_FALSE(f.files.IsOpen(1));
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(c.count, -1) << c.what;
    EXPECT_EQ(failure.number, text::kErrInputPastEnd) << c.what;
  }
  if (c.count > 0) {
    VariableList list(static_cast<std::size_t>(c.count) + 1);
    LoadVariableList(f.files, "d:VARS.TXT", c.count, &list);
  }
}

// With limit 1 the loop still reads a record while the count is 1, so it returns 2 and leaves C
// unread; a result above the limit means the list is too long. CD,1,1 is not blank, so it is begun
// as a record and runs out of input after three items.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountRecordsTest,
    ::testing::Values(
        CountCase{"empty file", "", 10, 0},
        CountCase{"blank lines only", " \r\n\t\r\n", 10, 0},
        CountCase{"records spread over lines", "AB,12,2\r\n9,8,x\r\nCD,1,1,,5,y", 10, 2},
        CountCase{"blank lines after the last record", "AB,12,2,9,8,x\r\n\r\n  \r\n\x1a", 10, 1},
        CountCase{"a record cut short at the end", "AB,12,2,9,8,x\r\nCD,1,1\r\n", 10, -1},
        CountCase{"stops one past the limit", "A,1,1,,5,a\nB,1,1,,5,b\nC,1,1,,5,c\n", 1, 2}));

}  // namespace
}  // namespace workbench
