/*
 * Checks how a column's values become codes and how single values are written as text. Most tests
 * list their cases as TestCell literals, let MakeColumn feed them through a ColumnBuilder, run
 * MapCodes by way of Map with the rules under test, and read the result back per case with Codes,
 * which goes through CaseCode. Flags such as selected, weight and time, value labels and missing
 * declarations are put on the finished column before mapping. The ValueTextTest cases need no
 * column and call ValueText directly.
 */
#include "import/code_mapping.h"

#include <gtest/gtest.h>

#include <optional>

namespace survey_import {
namespace {

// A cell of a test column: a number, a string, no value, a user-missing
// number or a tagged value.
struct TestCell {
  enum Kind { kNone, kNumber, kText, kMissing, kTagged };
  // The constructors are implicit so that one brace list can mix numbers, texts and std::nullopt.
  // This one sets nothing: the default kind kNone already means a case with no value.
  TestCell(std::nullopt_t) {}
  TestCell(double n) : kind(kNumber), number(n) {}
  TestCell(std::string t) : kind(kText), text(std::move(t)) {}
  // Needed beside the std::string constructor: a literal in a brace list would otherwise take two
  // user-defined conversions, to std::string and then to TestCell, and C++ applies only one
  // implicitly.
  TestCell(const char* t) : kind(kText), text(t) {}
  Kind kind = kNone;
  double number = 0.0;
  std::string text;
  char tag = 0;
};
// The constructor marks the cell as a plain number; overwriting the kind makes MakeColumn pass
// true for the user-missing flag of AddNumber.
TestCell Missing(double number) {
  TestCell cell(number);
  cell.kind = TestCell::kMissing;
  return cell;
}
TestCell Tagged(char tag) {
  TestCell cell(std::nullopt);
  cell.kind = TestCell::kTagged;
  cell.tag = tag;
  return cell;
}

Column MakeColumn(const std::vector<TestCell>& cells, bool textual = false) {
  Column column;
  column.name = "v";
  column.textual = textual;
  ColumnBuilder builder(&column);
  for (const TestCell& cell : cells) {
    switch (cell.kind) {
      case TestCell::kNone:
        builder.AddMissing();
        break;
      case TestCell::kNumber:
        builder.AddNumber(cell.number, false);
        break;
      case TestCell::kText:
        builder.AddText(cell.text, false);
        break;
      case TestCell::kMissing:
        builder.AddNumber(cell.number, true);
        break;
      case TestCell::kTagged:
        builder.AddTagged(cell.tag);
        break;
    }
  }
  return column;
}

// One code per case in case order. An expected -1 can stand for a case with no value or for a
// dropped user-missing value, so tests that need to tell them apart also look at the entries in
// codes.codes.
std::vector<int> Codes(const Column& column, const VariableCodes& codes) {
  std::vector<int> result;
  for (std::size_t k = 0; k < column.cells.size(); ++k) {
    result.push_back(CaseCode(column, codes, k));
  }
  return result;
}

// Takes the case count from the cells, so it suits only columns that still have them. A column
// that was given up has none and must go to MapCodes with its own count.
VariableCodes Map(const Column& column, MappingRules rules = {}) {
  return MapCodes(column, static_cast<std::int64_t>(column.cells.size()), rules);
}

// Without user-missing values the special code is a run of nines as wide as the field. Top code 7
// leaves 9 free; top code 9 does not, so the field grows to two digits and the special code
// becomes 99.
TEST(CodeMappingTest, CodesPerValueSet) {
  struct Case {
    const char* what;
    std::vector<TestCell> cells;
    bool textual;
    std::vector<int> codes;  // -1: empty line
    int width;
    int topCode;
    int specialCode;
  };
  // For the ranked rows, sort the distinct values and count from 1: -1, 2, -9, 2 sorts to -9, -1,
  // 2, so the cases get 2, 3, 1, 3.
  const Case cases[] = {
      {"whole numbers 0..9 are kept", {3.0, 0.0, 7.0, std::nullopt, 3.0}, false,
       {3, 0, 7, -1, 3}, 1, 7, 9},
      {"three-digit codes are kept and widen", {5.0, 998.0, 120.0}, false, {5, 998, 120}, 3,
       998, 999},
      // No special code above 999 fits a three-digit field.
      {"a top code of 999 gives way to ranks", {5.0, 999.0, 120.0, std::nullopt}, false,
       {1, 3, 2, -1}, 1, 3, 9},
      {"a top code of 9 widens the field for special code 99", {9.0, 1.0}, false, {9, 1}, 2, 9,
       99},
      {"a top code of 99 widens the field for special code 999", {99.0, 1.0}, false, {99, 1}, 3,
       99, 999},
      {"negative values are ranked", {-1.0, 2.0, -9.0, 2.0}, false, {2, 3, 1, 3}, 1, 3, 9},
      {"fractions are ranked", {2.5, 1.0, 0.25}, false, {3, 2, 1}, 1, 3, 9},
      {"values above 999 are ranked", {1000.0, 5.0, 70000.0}, false, {2, 1, 3}, 1, 3, 9},
      {"strings in byte order, upper case first", {std::string("b"), std::string("B"),
       std::string("a"), std::string("\xC3\xA4"), std::string("")}, true, {3, 1, 2, 4, -1}, 1, 4,
       9},
      {"numbers written as strings sort as numbers", {std::string("10"), std::string("9")},
       true, {2, 1}, 1, 2, 9},
      {"texts after the numbers", {std::string("1"), std::string("2"), std::string("10"),
       std::string("k.A."), std::string("2")}, true, {1, 2, 3, 4, 2}, 1, 4, 9},
      {"-0 is 0", {-0.0, 0.0, 1.0}, false, {0, 0, 1}, 1, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Column column = MakeColumn(c.cells, c.textual);
    VariableCodes codes = Map(column);
    // ASSERT leaves the whole test, so a row that is not imported also keeps the later rows from
    // running; the EXPECT lines below let them go on.
    ASSERT_EQ(codes.outcome, Outcome::kImported) << codes.reason;
    EXPECT_EQ(Codes(column, codes), c.codes);
    EXPECT_EQ(codes.width, c.width);
    EXPECT_EQ(codes.topCode, c.topCode);
    EXPECT_EQ(codes.specialCode, c.specialCode);
  }
}

TEST(CodeMappingTest, UserMissingValuesBecomeSpecialCodesAboveTheTop) {
  // 8 and 9 as SPSS missing values, .a/.b as extended missing, mixed with
  // kept codes 1..5: specials follow in value order, then tags.
  Column column = MakeColumn({1.0, Missing(9.0), 5.0, Tagged('b'), Missing(8.0), Tagged('a'),
                              std::nullopt, 3.0, Missing(9.0)});
  // The top code is 5, so 8 gets 6, 9 gets 7, .a gets 8 and .b gets 9, whatever order the cases
  // came in.
  VariableCodes codes = Map(column);
  ASSERT_EQ(codes.outcome, Outcome::kImported);
  EXPECT_EQ(Codes(column, codes), (std::vector<int>{1, 7, 5, 9, 6, 8, -1, 3, 7}));
  EXPECT_EQ(codes.topCode, 5);
  // With user-missing values present, the special code is the first of their codes, not a run of
  // nines.
  EXPECT_EQ(codes.specialCode, 6);
  EXPECT_EQ(codes.width, 1);
  // Counts only the std::nullopt case; the five user-missing cases have codes of their own.
  EXPECT_EQ(codes.missingCases, 1);
  // Three valid entries (1, 3, 5) and four special ones. Kept codes 2 and 4 do not occur and get
  // no entry, which is why the specials start at index 3.
  ASSERT_EQ(codes.codes.size(), 7u);
  EXPECT_EQ(codes.codes[3].kind, CodeKind::kSpecial);
  EXPECT_EQ(codes.codes[3].value, "8");
  EXPECT_EQ(codes.codes[4].value, "9");
  EXPECT_EQ(codes.codes[4].cases, 2);
  EXPECT_EQ(codes.codes[5].value, ".a");
  EXPECT_EQ(codes.codes[6].code, 9);

  // A special code past 9 widens the field.
  Column wide = MakeColumn({9.0, 1.0, Missing(-1.0)});
  VariableCodes wideCodes = Map(wide);
  EXPECT_EQ(Codes(wide, wideCodes), (std::vector<int>{9, 1, 10}));
  EXPECT_EQ(wideCodes.width, 2);

  // --missing drop: the same cases become empty lines, and the top code
  // and special code are those of the valid codes alone.
  MappingRules drop;
  drop.missing = MissingRule::kDrop;
  VariableCodes dropped = Map(column, drop);
  EXPECT_EQ(Codes(column, dropped), (std::vector<int>{1, -1, 5, -1, -1, -1, -1, 3, -1}));
  EXPECT_EQ(dropped.topCode, 5);
  // No special codes are left above 5, so the run of nines applies again.
  EXPECT_EQ(dropped.specialCode, 9);
  // Dropped values keep their entry at the end of the list, although no case carries a code for
  // them.
  EXPECT_EQ(dropped.codes.back().kind, CodeKind::kDropped);
  EXPECT_EQ(dropped.codes.back().code, -1);
}

TEST(CodeMappingTest, KeptCodesGiveWayWhenSpecialCodesWouldPass999) {
  // Keeping 998 would leave only 999 for two special codes. Ranked instead, 1 and 998 become 1 and
  // 2, then -9 and -8 follow as 3 and 4.
  Column column = MakeColumn({998.0, 1.0, Missing(-8.0), Missing(-9.0)});
  VariableCodes codes = Map(column);
  ASSERT_EQ(codes.outcome, Outcome::kImported);
  EXPECT_EQ(Codes(column, codes), (std::vector<int>{2, 1, 4, 3}));
  EXPECT_EQ(codes.topCode, 2);
}

TEST(CodeMappingTest, TooManyValuesAreSkippedOrBanded) {
  std::vector<TestCell> cells;
  for (int k = 0; k < 30; ++k) cells.push_back(static_cast<double>(k) * 1.5);
  Column column = MakeColumn(cells);

  VariableCodes skipped = Map(column);
  EXPECT_EQ(skipped.outcome, Outcome::kSkipped);
  EXPECT_EQ(skipped.reason,
            "30 distinct values, more than 20 (--max-categories 30 keeps it, or --bands K cuts "
            "it into K bands)");

  MappingRules wider;
  // The limit is inclusive: 30 distinct values pass a maximum of 30.
  wider.maxCategories = 30;
  EXPECT_EQ(Map(column, wider).outcome, Outcome::kImported);

  MappingRules banded;
  banded.bands = 5;
  VariableCodes bands = Map(column, banded);
  ASSERT_EQ(bands.outcome, Outcome::kImported);
  std::vector<int> expected;
  // 30 cases in 5 bands make 6 per band: k = 0..5 gives code 1, with values 0 to 7.5, and k =
  // 24..29 gives code 5, with values 36 to 43.5.
  for (int k = 0; k < 30; ++k) expected.push_back(k / 6 + 1);
  EXPECT_EQ(Codes(column, bands), expected);
  ASSERT_EQ(bands.codes.size(), 5u);
  EXPECT_EQ(bands.codes[0].value, "0..7.5");
  EXPECT_EQ(bands.codes[4].value, "36..43.5");
  EXPECT_EQ(bands.codes[4].cases, 6);

  // Text is never banded.
  std::vector<TestCell> words;
  for (int k = 0; k < 25; ++k) words.push_back("w" + std::to_string(k));
  VariableCodes text = Map(MakeColumn(words, true), banded);
  EXPECT_EQ(text.outcome, Outcome::kSkipped);
  EXPECT_NE(text.reason.find("25 distinct values"), std::string::npos);
}

TEST(CodeMappingTest, BandsFollowTheCasesAndNeverSplitTies) {
  // Half the cases hold one value: it fills its own band, and the bands
  // left empty beside it are closed up.
  std::vector<TestCell> cells;
  for (int k = 0; k < 50; ++k) cells.push_back(100.0);
  for (int k = 0; k < 50; ++k) cells.push_back(200.0 + k);
  MappingRules rules;
  // Four bands over 100 cases aim at 25 each. The 50 tied cases cover the first two quarters but
  // stay in one band, so three bands remain, numbered 1 to 3 without a gap.
  rules.bands = 4;
  rules.maxCategories = 10;
  Column column = MakeColumn(cells);
  VariableCodes codes = Map(column, rules);
  ASSERT_EQ(codes.outcome, Outcome::kImported);
  std::vector<int> got = Codes(column, codes);
  for (int k = 0; k < 50; ++k) EXPECT_EQ(got[static_cast<std::size_t>(k)], 1);
  EXPECT_EQ(got[50], 2);
  EXPECT_EQ(got[99], codes.topCode);
  EXPECT_EQ(codes.topCode, 3);  // 1: the tie; 2 and 3: the upper half
  // The cells were added in ascending order, so the codes may never fall. This checks the order
  // without fixing the exact case where band 2 ends.
  for (std::size_t k = 51; k < got.size(); ++k) EXPECT_GE(got[k], got[k - 1]);
  // A band holding a single distinct value is written as that value, without "..".
  EXPECT_EQ(codes.codes[0].value, "100");
}

TEST(CodeMappingTest, ConstantAndEmptyVariables) {
  // The user-missing 9 does not count as a second category: 4 is the only valid value, so the
  // variable is constant, yet still imported.
  VariableCodes constant = Map(MakeColumn({4.0, std::nullopt, 4.0, Missing(9.0)}));
  EXPECT_EQ(constant.outcome, Outcome::kImported);
  EXPECT_TRUE(constant.constant);
  EXPECT_NE(constant.reason.find("constant"), std::string::npos);

  EXPECT_EQ(Map(MakeColumn({std::nullopt, std::nullopt})).outcome, Outcome::kSkipped);
  VariableCodes onlyMissing = Map(MakeColumn({Missing(9.0), Tagged('a')}));
  EXPECT_EQ(onlyMissing.outcome, Outcome::kSkipped);
  EXPECT_EQ(onlyMissing.reason, "only missing values");

  Column unselected = MakeColumn({1.0});
  unselected.selected = false;
  EXPECT_EQ(Map(unselected).outcome, Outcome::kNotSelected);
}

TEST(CodeMappingTest, CodebookEntriesCarryValuesAndLabels) {
  Column column = MakeColumn({2.5, 1.0, Missing(-9.0), 2.5});
  // Labels belong to the distinct values, not to the cases, so setting one here covers both 2.5
  // cases. The loop variable has to be a reference, or the labels would go to copies.
  for (Value& value : column.values) {
    if (value.number == 2.5) value.label = "zweieinhalb";
    if (value.number == -9.0) value.label = "verweigert";
  }
  VariableCodes codes = Map(column);
  ASSERT_EQ(codes.codes.size(), 3u);
  EXPECT_EQ(codes.codes[0].code, 1);
  EXPECT_EQ(codes.codes[0].value, "1");
  EXPECT_EQ(codes.codes[1].code, 2);
  EXPECT_EQ(codes.codes[1].value, "2.5");
  EXPECT_EQ(codes.codes[1].label, "zweieinhalb");
  EXPECT_EQ(codes.codes[1].cases, 2);
  EXPECT_EQ(codes.codes[2].code, 3);
  EXPECT_EQ(codes.codes[2].kind, CodeKind::kSpecial);
  EXPECT_EQ(codes.codes[2].value, "-9");
  EXPECT_EQ(codes.codes[2].label, "verweigert");
}

TEST(CodeMappingTest, TextOrderAndTextsAmongNumbers) {
  Column likert = MakeColumn({"teils", "stimme zu", "weiss nicht", "stimme nicht zu", "teils"},
                             true);
  TextOrder order{{"stimme nicht zu", "teils", "stimme zu"}, ""};
  MappingRules ordered;
  // The rules hold only a pointer, so order must outlive every Map call made with ordered,
  // including the one after DeclareMissing.
  ordered.order = &order;
  VariableCodes codes = Map(likert, ordered);
  ASSERT_EQ(codes.outcome, Outcome::kImported);
  // Listed texts take their position; the unlisted one follows.
  EXPECT_EQ(Codes(likert, codes), (std::vector<int>{2, 3, 4, 1, 2}));
  EXPECT_EQ(codes.topCode, 4);
  ASSERT_EQ(codes.warnings.size(), 1u);
  EXPECT_NE(codes.warnings[0].find("weiss nicht"), std::string::npos);
  EXPECT_EQ(codes.codes.front().value, "stimme nicht zu");

  // Declared missing, the unlisted text becomes a special code instead.
  DeclareMissing({"weiss nicht"}, &likert);
  // The case codes are the same as before, since 4 is both the next rank and the first code above
  // top code 3. Only the top code, the entry's kind and the absent warning show the difference.
  VariableCodes declared = Map(likert, ordered);
  EXPECT_EQ(Codes(likert, declared), (std::vector<int>{2, 3, 4, 1, 2}));
  EXPECT_EQ(declared.topCode, 3);
  EXPECT_TRUE(declared.warnings.empty());
  EXPECT_EQ(declared.codes.back().kind, CodeKind::kSpecial);

  Column mixed = MakeColumn({"1", "2", "10", "k.A."}, true);
  VariableCodes mixedCodes = Map(mixed);
  ASSERT_EQ(mixedCodes.warnings.size(), 1u);
  EXPECT_NE(mixedCodes.warnings[0].find("'k.A.'"), std::string::npos);
  EXPECT_NE(mixedCodes.reason.find("numbers first"), std::string::npos);
}

TEST(CodeMappingTest, DatesWeightsAndColumnsGivenUp) {
  // All of these are whole numbers within 0..999 and few enough to keep, so it is the time scale
  // alone that makes the mapping refuse them.
  Column date = MakeColumn({0.0, 1.0, 1.0, 366.0});
  date.time = {TimeKind::kDate, 86400.0, -3653, "%td"};
  VariableCodes skipped = Map(date);
  EXPECT_EQ(skipped.outcome, Outcome::kSkipped);
  EXPECT_NE(skipped.reason.find("dates (%td) are not categories"), std::string::npos);
  MappingRules banded;
  banded.bands = 2;
  VariableCodes bands = Map(date, banded);
  ASSERT_EQ(bands.outcome, Outcome::kImported);
  // Two bands over four cases would cut between the two cases of value 1; the tie moves as a whole
  // into band 2, which then runs from day 1 to day 366.
  EXPECT_EQ(Codes(date, bands), (std::vector<int>{1, 2, 2, 2}));
  EXPECT_EQ(bands.codes[0].value, "1960-01-01");
  EXPECT_EQ(bands.codes[1].value, "1960-01-02..1961-01-01");

  Column weight = MakeColumn({1.5, 0.5});
  weight.weight = true;
  EXPECT_EQ(Map(weight).outcome, Outcome::kWeight);

  // A column with more distinct values than the reader keeps is given up
  // at once, whatever comes after.
  Column unique;
  ColumnBuilder builder(&unique, ValueLimit(20, 0, 0));
  for (int k = 0; k < 1000; ++k) builder.AddText("id" + std::to_string(k), false);
  // A value added after the limit was passed must not start filling the column again; the checks
  // below find it still empty.
  builder.AddNumber(1.0, false);
  EXPECT_TRUE(unique.tooManyValues);
  EXPECT_TRUE(unique.values.empty());
  EXPECT_TRUE(unique.cells.empty());
  // The cells are gone, so the count is passed by hand: 1000 texts and one number.
  VariableCodes given = MapCodes(unique, 1001, {});
  EXPECT_EQ(given.outcome, Outcome::kSkipped);
  EXPECT_NE(given.reason.find("more than 20"), std::string::npos);
  EXPECT_EQ(ValueLimit(20, 5, 0), SIZE_MAX);  // bands need every value
}

TEST(ValueTextTest, DatesAndTimesAsIsoTexts) {
  Value value;
  struct Case {
    TimeScale time;
    double number;
    const char* text;
  };
  // The scale's second field turns the number into seconds and the third is the starting day
  // counted from 1970-01-01. For the date-time row, 1000 days after 1960-01-01 is 1962-09-27, and
  // the remaining 3723000 milliseconds are 01:02:03.
  const Case cases[] = {
      {{TimeKind::kDate, 86400.0, -3653, ""}, 0.0, "1960-01-01"},
      {{TimeKind::kDate, 86400.0, -3653, ""}, -1.0, "1959-12-31"},
      {{TimeKind::kDate, 86400.0, -3653, ""}, 23436.0, "2024-03-01"},
      {{TimeKind::kDateTime, 0.001, -3653, ""}, 1000.0 * 86400000.0 + 3723000.0,
       "1962-09-27 01:02:03"},
      // SPSS counts seconds from 1582-10-14.
      {{TimeKind::kDate, 1.0, -141428, ""}, 86400.0, "1582-10-15"},
      {{TimeKind::kTime, 1.0, 0, ""}, 45296.0, "12:34:56"},
      {{TimeKind::kTime, 1.0, 0, ""}, 0.5, "0.5"},   // no whole second: the number
      {{TimeKind::kDate, 0.0, -3653, ""}, 700.0, "700"},  // a Stata period
  };
  for (const Case& c : cases) {
    value.number = c.number;
    EXPECT_EQ(ValueText(value, c.time), c.text) << c.number;
  }
}

TEST(ValueTextTest, PlainDecimalsNeverExponents) {
  Value number;
  // The last two numbers are ones that default stream output would write with an exponent, and 0.1
  // must come out without the digits of its inexact binary form.
  const std::pair<double, const char*> cases[] = {
      {3.0, "3"},         {0.1, "0.1"},           {-2.5, "-2.5"},
      {2e5, "200000"},    {123456.0, "123456"},   {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"}};
  for (const auto& [value, text] : cases) {
    number.number = value;
    EXPECT_EQ(ValueText(number), text);
  }
  Value tagged;
  tagged.kind = ValueKind::kTagged;
  tagged.tag = 'z';
  EXPECT_EQ(ValueText(tagged), ".z");
}

}  // namespace
}  // namespace survey_import
