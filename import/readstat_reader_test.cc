/*
 * Round-trip tests for reading statistics files: a test describes a small survey as fixture
 * variables, writes it into its own temporary directory, reads it back and compares the resulting
 * columns with literal texts. CellTexts flattens a column to one text per case and FindValue picks
 * a distinct value so that its label can be checked. The parameterized suite runs the behaviour
 * the formats share over six file types. The single tests after it cover what is peculiar to one
 * format, such as missing-value kinds, dates and encodings, and then the reservation limit and
 * damaged input.
 */
#include "import/readstat_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "import/code_mapping.h"
#include "import/errors.h"
#include "import/test_support.h"

namespace survey_import {
namespace {

using namespace testing;  // the fixture surveys and their cells

// Resolves each cell through the column's value table, since a cell holds an index into `values`
// and not the value itself. An empty cell becomes "-", and a value marked userMissing gets a
// trailing "!", so a 9 declared missing reads "9!" while a plain 9 reads "9".
std::vector<std::string> CellTexts(const Column& column) {
  std::vector<std::string> texts;
  for (std::uint32_t cell : column.cells) {
    // This test has to come before the lookup, because kNoValue marks an absent value and is not
    // an index.
    if (cell == kNoValue) {
      texts.push_back("-");
    } else {
      const Value& value = column.values[cell];
      texts.push_back(ValueText(value) + (value.userMissing ? "!" : ""));
    }
  }
  return texts;
}

// Linear search by printed text, so a number is looked up as "1" and a tagged missing value as
// ".a". The pointer refers into the column and is valid only as long as its values are; it is null
// when no value prints that way.
const Value* FindValue(const Column& column, const std::string& text) {
  for (const Value& value : column.values) {
    if (ValueText(value) == text) return &value;
  }
  return nullptr;
}

// Five cases of three variables that cover a repeated number, a fraction, a missing number and an
// empty string. The tests refer to the columns by position, so the order age, sat, city matters.
std::vector<FixtureVariable> CommonVariables() {
  FixtureVariable age = testing::NumberVariable("age", "Alter in Jahren",
                                                {Num(34), Num(71), Miss(), Num(34), Num(18.5)});
  FixtureVariable sat =
      testing::NumberVariable("sat", "Zufriedenheit", {Num(1), Num(2), Num(5), Num(2), Num(1)});
  // The value 2 occurs in the data but gets no label, which lets the tests check that unlabelled
  // values stay so.
  sat.numberLabels = {{1, "sehr zufrieden"}, {5, "gar nicht"}};
  FixtureVariable city = testing::TextVariable(
      "city", "Wohnort", {Str("Bonn"), Str(""), Str("Aachen"), Str("Bonn"), Str("Koeln")});
  return {age, sat, city};
}

// The writer takes its format from `format`, while the reader's is derived from the file name, so
// `extension` must include the dot and match the format.
struct FormatCase {
  FixtureFormat format;
  const char* extension;
  bool valueLabels;  // SAS keeps them in a separate catalog file
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of FormatCase. Adding 1 skips the dot: ".sav" prints as "sav".
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.extension + 1; }

class AllFormatsTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AllFormatsTest, ReadsNamesLabelsValuesAndValueLabels) {
  testing::TempDir dir;
  std::string path = dir / (std::string("survey") + GetParam().extension);
  testing::WriteFixture(path, GetParam().format, CommonVariables());
  Dataset data = ReadStatFile(path, *FormatFromName(path), {}, nullptr);
  ASSERT_EQ(data.columns.size(), 3u);
  EXPECT_EQ(data.caseCount, 5);
  const Column& age = data.columns[0];
  const Column& sat = data.columns[1];
  const Column& city = data.columns[2];
  // Portable files keep names in upper case.
  EXPECT_TRUE(age.name == "age" || age.name == "AGE") << age.name;
  EXPECT_EQ(age.label, "Alter in Jahren");
  EXPECT_FALSE(age.textual);
  EXPECT_EQ(CellTexts(age), (std::vector<std::string>{"34", "71", "-", "34", "18.5"}));
  EXPECT_EQ(CellTexts(sat), (std::vector<std::string>{"1", "2", "5", "2", "1"}));
  // ASSERT stops the test here if the value is absent, as the pointer is dereferenced next.
  ASSERT_NE(FindValue(sat, "1"), nullptr);
  if (GetParam().valueLabels) {
    EXPECT_EQ(FindValue(sat, "1")->label, "sehr zufrieden");
    EXPECT_EQ(FindValue(sat, "5")->label, "gar nicht");
  }
  // Holds for the SAS formats too, so it stays outside the condition.
  EXPECT_EQ(FindValue(sat, "2")->label, "");
  EXPECT_TRUE(city.textual);
  // The empty string of the second case comes back as no value, just like a missing number, and
  // not as a value with empty text.
  EXPECT_EQ(CellTexts(city), (std::vector<std::string>{"Bonn", "-", "Aachen", "Bonn", "Koeln"}));
}

// An excluded variable keeps its place among the columns, so city is still at index 2, but it is
// marked unselected and has no cells. The limit of 3 cuts the five cases and also shows in
// caseCount.
TEST_P(AllFormatsTest, SelectionAndCaseLimit) {
  testing::TempDir dir;
  std::string path = dir / (std::string("survey") + GetParam().extension);
  testing::WriteFixture(path, GetParam().format, CommonVariables());
  ImportOptions options;
  options.exclude = {"sat"};
  options.maxCases = 3;
  Dataset data = ReadStatFile(path, *FormatFromName(path), options, nullptr);
  ASSERT_EQ(data.columns.size(), 3u);
  EXPECT_EQ(data.caseCount, 3);
  EXPECT_FALSE(data.columns[1].selected);
  EXPECT_TRUE(data.columns[1].cells.empty());
  EXPECT_EQ(CellTexts(data.columns[2]), (std::vector<std::string>{"Bonn", "-", "Aachen"}));
}

// Two tests over six formats give twelve runs. The last field is false for the two SAS formats,
// which skips their value-label checks.
INSTANTIATE_TEST_SUITE_P(Formats, AllFormatsTest,
                         ::testing::Values(FormatCase{FixtureFormat::kSav, ".sav", true},
                                           FormatCase{FixtureFormat::kZsav, ".zsav", true},
                                           FormatCase{FixtureFormat::kPor, ".por", true},
                                           FormatCase{FixtureFormat::kDta, ".dta", true},
                                           FormatCase{FixtureFormat::kSas7bdat, ".sas7bdat",
                                                      false},
                                           FormatCase{FixtureFormat::kXpt, ".xpt", false}));

TEST(ReadStatReaderTest, SpssUserMissingValuesAndRanges) {
  testing::TempDir dir;
  std::string path = dir / "missing.sav";
  FixtureVariable q = testing::NumberVariable(
      "q1", "Frage 1", {Num(1), Num(8), Num(9), Miss(), Num(-3), Num(2), Num(-1), Num(9)});
  // Only q1 declares 8 and 9 as missing. Its system-missing fourth case has no value at all and so
  // reads "-", without the mark.
  q.missingValues = {8, 9};
  q.numberLabels = {{8, "weiss nicht"}, {9, "keine Angabe"}};
  FixtureVariable r = testing::NumberVariable(
      "q2", "Frage 2", {Num(-5), Num(-6), Num(99), Num(0), Num(-1), Num(98), Num(-0.5), Num(1)});
  r.missingValues = {99};
  // Both ends of the range count as missing: -5 and -1 are marked, while the neighbours -6 and
  // -0.5 are not. The single value 99 works alongside the range, and 98 stays valid.
  r.missingRanges = {{-5, -1}};
  FixtureVariable longName = testing::NumberVariable(
      "zufriedenheit_mit_der_arbeit_insgesamt", "",
      {Num(1), Num(2), Num(3), Num(1), Num(2), Num(3), Num(1), Num(2)});
  testing::WriteFixture(path, FixtureFormat::kSav, {q, r, longName});
  Dataset data = ReadStatFile(path, InputFormat::kSav, {}, nullptr);
  ASSERT_EQ(data.columns.size(), 3u);
  EXPECT_EQ(CellTexts(data.columns[0]),
            (std::vector<std::string>{"1", "8!", "9!", "-", "-3", "2", "-1", "9!"}));
  EXPECT_EQ(FindValue(data.columns[0], "9")->label, "keine Angabe");
  EXPECT_EQ(CellTexts(data.columns[1]),
            (std::vector<std::string>{"-5!", "-6", "99!", "0", "-1!", "98", "-0.5", "1"}));
  // The name has 38 characters, far beyond the 8 of a classic SPSS short name, and must come back
  // whole.
  EXPECT_EQ(data.columns[2].name, "zufriedenheit_mit_der_arbeit_insgesamt");
}

// Tagged missing values stay distinct from each other and from the plain missing value: they
// become values printed as ".a" and ".b", marked userMissing and able to carry labels, while the
// plain one leaves an empty cell.
TEST(ReadStatReaderTest, StataExtendedMissingValues) {
  testing::TempDir dir;
  std::string path = dir / "extended.dta";
  FixtureVariable q = testing::NumberVariable(
      "q1", "Frage 1", {Num(1), Tag('a'), Num(3), Tag('b'), Miss(), Tag('a')});
  q.numberLabels = {{1, "ja"}, {3, "nein"}};
  q.tagLabels = {{'a', "weiss nicht"}, {'b', "verweigert"}};
  testing::WriteFixture(path, FixtureFormat::kDta, {q});
  Dataset data = ReadStatFile(path, InputFormat::kDta, {}, nullptr);
  const Column& column = data.columns.at(0);
  EXPECT_EQ(CellTexts(column), (std::vector<std::string>{"1", ".a!", "3", ".b!", "-", ".a!"}));
  EXPECT_EQ(FindValue(column, ".a")->label, "weiss nicht");
  EXPECT_EQ(FindValue(column, ".b")->label, "verweigert");
  EXPECT_EQ(FindValue(column, "3")->label, "nein");
}

TEST(ReadStatReaderTest, SasSpecialMissingValues) {
  testing::TempDir dir;
  std::string path = dir / "special.sas7bdat";
  // SAS tags are upper-case letters or the underscore, so both ends of the alphabet and "_" are
  // tried.
  FixtureVariable q = testing::NumberVariable(
      "q1", "Frage 1", {Num(1), Tag('A'), Num(2), Tag('Z'), Miss(), Tag('_')});
  testing::WriteFixture(path, FixtureFormat::kSas7bdat, {q});
  Dataset data = ReadStatFile(path, InputFormat::kSas7bdat, {}, nullptr);
  EXPECT_EQ(CellTexts(data.columns.at(0)),
            (std::vector<std::string>{"1", ".A!", "2", ".Z!", "-", "._!"}));
}

TEST(ReadStatReaderTest, StataLabelNameFillingItsFieldIsReadWithinIt) {
  // Version 113 keeps label-set names in 33-byte fields; bytes 159..191
  // are the one variable's, overwritten to fill it without a NUL.
  testing::TempDir dir;
  std::string path = dir / "full_name.dta";
  FixtureVariable q = testing::NumberVariable("q", "", {Num(1)});
  q.numberLabels = {{1, "ja"}};
  testing::WriteFixture(path, FixtureFormat::kDta, {q}, 113);
  std::string bytes = testing::ReadFile(path);
  // The fixed offsets below hold only for this exact layout. The size and the old name are
  // asserted first, so a change in the fixture writer stops the test instead of letting it
  // overwrite other bytes.
  ASSERT_EQ(bytes.size(), 345u);
  // The explicit length 4 keeps the terminating NUL in the comparison.
  ASSERT_EQ(bytes.substr(159, 4), std::string("l_q\0", 4));
  bytes.replace(159, 33, std::string(33, 'L'));
  testing::WriteFile(path, bytes);
  // The same bytes go through both entry points, since the file on disk was just rewritten with
  // them.
  for (bool inMemory : {false, true}) {
    Dataset data = inMemory ? ReadStatBytes(bytes, InputFormat::kDta, {}, nullptr)
                            : ReadStatFile(path, InputFormat::kDta, {}, nullptr);
    ASSERT_EQ(data.columns.size(), 1u);
    // The set of that name does not exist: the values carry no labels.
    EXPECT_EQ(FindValue(data.columns[0], "1")->label, "");
    EXPECT_EQ(CellTexts(data.columns[0]), (std::vector<std::string>{"1"}));
  }
}

TEST(ReadStatReaderTest, WeightsAndDates) {
  testing::TempDir dir;
  struct Case {
    FixtureFormat format;
    const char* extension;
    const char* dateFormat;
    double day;  // 2024-03-01 in the format's unit
    double oneDay;
    const char* timeFormat;  // "" where the format has no time of day alone
    double time;             // 12:34:56
  };
  // SPSS counts seconds from 14 October 1582, so the date is 161211 days times 86400. Stata's %td
  // and SAS dates count days from 1 January 1960, giving 23436. The time is 12 * 3600 + 34 * 60 +
  // 56 = 45296 seconds.
  const Case cases[] = {
      {FixtureFormat::kSav, ".sav", "DATE11", 13928630400.0, 86400.0, "TIME8", 45296.0},
      {FixtureFormat::kDta, ".dta", "%td", 23436.0, 1.0, "", 0.0},
      {FixtureFormat::kSas7bdat, ".sas7bdat", "DATE9", 23436.0, 1.0, "TIME8", 45296.0},
      {FixtureFormat::kXpt, ".xpt", "DATE9", 23436.0, 1.0, "TIME8", 45296.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    std::string path = dir / (std::string("dated") + c.extension);
    FixtureVariable day = testing::NumberVariable("day", "", {Num(c.day), Num(c.day + c.oneDay)});
    day.format = c.dateFormat;
    // Written for Stata too, with zeros and no format, so that the weight column is at index 2 in
    // each case.
    FixtureVariable at = testing::NumberVariable("at", "", {Num(c.time), Num(c.time)});
    at.format = c.timeFormat;
    FixtureVariable w = testing::NumberVariable("w", "", {Num(1.5), Num(0.5)});
    // Only the .sav fixture declares a weight; the check at the end also makes sure that the other
    // formats report none.
    w.weight = c.format == FixtureFormat::kSav;
    testing::WriteFixture(path, c.format, {day, at, w});
    Dataset data = ReadStatFile(path, *FormatFromName(path), {}, nullptr);
    ASSERT_EQ(data.columns.size(), 3u);
    const Column& dayColumn = data.columns[0];
    EXPECT_EQ(dayColumn.time.kind, TimeKind::kDate);
    EXPECT_EQ(ValueText(dayColumn.values[dayColumn.cells[0]], dayColumn.time), "2024-03-01");
    EXPECT_EQ(ValueText(dayColumn.values[dayColumn.cells[1]], dayColumn.time), "2024-03-02");
    const Column& atColumn = data.columns[1];
    if (*c.timeFormat != '\0') {
      EXPECT_EQ(atColumn.time.kind, TimeKind::kTime);
      EXPECT_EQ(ValueText(atColumn.values[atColumn.cells[0]], atColumn.time), "12:34:56");
    }
    EXPECT_EQ(data.columns[2].weight, c.format == FixtureFormat::kSav);
  }
}

TEST(ReadStatReaderTest, TextsInAnotherEncodingAreConvertedOrRefused) {
  // Stata 118 files are UTF-8 by definition; one holding Latin-1 bytes
  // names no encoding, so its texts are refused unless --encoding says.
  testing::TempDir dir;
  // The literal is split because "e" is a hexadecimal digit and would otherwise be taken into the
  // \xDF escape.
  FixtureVariable q = testing::NumberVariable("q1", "Gr\xF6\xDF" "e", {Num(1), Num(2)});
  q.numberLabels = {{1, "wei\xDF"}};
  std::string modern = dir / "latin1.dta";
  testing::WriteFixture(modern, FixtureFormat::kDta, {q});
  try {
    ReadStatFile(modern, InputFormat::kDta, {}, nullptr);
    ADD_FAILURE() << "read without error";
  } catch (const ImportError& error) {
    EXPECT_NE(std::string(error.what()).find("not UTF-8 (the label of q1); name its encoding"),
              std::string::npos)
        << error.what();
  }
  // Before Stata 14 files are in the system's encoding, Windows-1252 here.
  std::string old = dir / "old.dta";
  testing::WriteFixture(old, FixtureFormat::kDta, {q}, 113);
  Dataset data = ReadStatFile(old, InputFormat::kDta, {}, nullptr);
  EXPECT_EQ(data.columns.at(0).label, "Gr\xC3\xB6\xC3\x9F" "e");
  EXPECT_EQ(FindValue(data.columns[0], "1")->label, "wei\xC3\x9F");
  // The given encoding replaces the default for the same file: in ISO-8859-7 the bytes F6 and DF
  // are the Greek letters phi and iota with tonos, not the German ones expected above.
  ImportOptions greek;
  greek.encoding = "ISO-8859-7";
  EXPECT_EQ(ReadStatFile(old, InputFormat::kDta, greek, nullptr).columns.at(0).label,
            "Gr\xCF\x86\xCE\xAF" "e");
}

TEST(ReadStatReaderTest, ReservesNoMoreThanTheFileCanHold) {
  struct Case {
    std::int64_t declared, maxCases, fileBytes, variables;
    std::size_t reserved;
  };
  // A maxCases of 0 sets no limit. In the second row 4000 bytes shared by 2 variables allow 2000
  // cells, and in the third the limit of 50 is smaller still. A negative count reserves nothing,
  // and with no variables there is nothing to divide by, so the declared 10 stands.
  const Case cases[] = {
      {1000, 0, 100000, 10, 1000},
      {2147483647, 0, 4000, 2, 2000},  // a damaged count
      {2147483647, 50, 4000, 2, 50},
      {-1, 0, 4000, 2, 0},
      {10, 0, 4000, 0, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellsToReserve(c.declared, c.maxCases, c.fileBytes, c.variables), c.reserved)
        << c.declared << " cases in " << c.fileBytes << " bytes";
  }
}

TEST(ReadStatReaderTest, RefusesDamagedFiles) {
  testing::TempDir dir;
  std::string good = dir / "good.sav";
  std::vector<FixtureVariable> variables;
  FixtureVariable wide = testing::NumberVariable("w", "", {});
  for (int k = 0; k < 2000; ++k) wide.cells.push_back(Num(k % 5));
  variables.push_back(wide);
  testing::WriteFixture(good, FixtureFormat::kSav, variables);
  std::string bytes = testing::ReadFile(good);

  struct Case {
    const char* what;
    std::string bytes;
    const char* extension;
  };
  const Case cases[] = {
      {"cut in the data", bytes.substr(0, bytes.size() / 2), ".sav"},
      {"cut in the header", bytes.substr(0, 100), ".sav"},
      {"text named .sav", "id,q1\n1,2\n", ".sav"},
      {"text named .dta", "id,q1\n1,2\n", ".dta"},
      {"text named .sas7bdat", std::string(4096, 'x'), ".sas7bdat"},
      {"text named .por", "hello\n", ".por"},
  };
  std::string portable = dir / "good.por";
  testing::WriteFixture(portable, FixtureFormat::kPor, variables);
  std::string por = testing::ReadFile(portable);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"a .por cut short", por.substr(0, por.size() / 2), ".por"});
  std::string scrambled = por;
  // Overwrites up to 200 bytes from offset 500; the size check keeps the loop inside a shorter
  // file.
  for (std::size_t k = 500; k < scrambled.size() && k < 700; ++k) scrambled[k] = '\x9f';
  all.push_back({"a .por with bytes no portable file has", scrambled, ".por"});
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    std::string path = dir / (std::string("bad") + c.extension);
    testing::WriteFile(path, c.bytes);
    // The message is readable text, the same on every run.
    std::string first, second;
    // Reads the same file twice, so that a message built from stray memory would show up as a
    // difference. If a read succeeds its message stays empty and passes the checks below, which is
    // why ADD_FAILURE has to record it.
    for (std::string* message : {&first, &second}) {
      try {
        ReadStatFile(path, *FormatFromName(path), {}, nullptr);
        ADD_FAILURE() << "read without error";
      } catch (const ImportError& error) {
        *message = error.what();
      }
    }
    EXPECT_EQ(first, second);
    for (char byte : first) {
      // Accepts printable ASCII only. Where char is signed, bytes from 0x80 up are negative and
      // fail the lower bound.
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << first;
    }
  }
}

}  // namespace
}  // namespace survey_import
