#include "import/code_mapping.h"

#include <gtest/gtest.h>

#include <optional>

namespace survey_import {
namespace {

// A cell of a test column: a number, a string, no value, a user-missing
// number or a tagged value.
struct TestCell {
  enum Kind { kNone, kNumber, kText, kMissing, kTagged };
  TestCell(std::nullopt_t) {}
  TestCell(double n) : kind(kNumber), number(n) {}
  TestCell(std::string t) : kind(kText), text(std::move(t)) {}
  TestCell(const char* t) : kind(kText), text(t) {}
  Kind kind = kNone;
  double number = 0.0;
  std::string text;
  char tag = 0;
};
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

std::vector<int> Codes(const Column& column, const VariableCodes& codes) {
  std::vector<int> result;
  for (std::size_t k = 0; k < column.cells.size(); ++k) {
    result.push_back(CaseCode(column, codes, k));
  }
  return result;
}

VariableCodes Map(const Column& column, MappingRules rules = {}) {
  return MapCodes(column, static_cast<std::int64_t>(column.cells.size()), rules);
}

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
  const Case cases[] = {
      {"whole numbers 0..9 are kept", {3.0, 0.0, 7.0, std::nullopt, 3.0}, false,
       {3, 0, 7, -1, 3}, 1, 7, 9},
      {"three-digit codes are kept and widen", {5.0, 999.0, 120.0}, false, {5, 999, 120}, 3,
       999, 9999},
      {"a top code of 9 moves the special code to 99", {9.0, 1.0}, false, {9, 1}, 1, 9, 99},
      {"negative values are ranked", {-1.0, 2.0, -9.0, 2.0}, false, {2, 3, 1, 3}, 1, 3, 9},
      {"fractions are ranked", {2.5, 1.0, 0.25}, false, {3, 2, 1}, 1, 3, 9},
      {"values above 999 are ranked", {1000.0, 5.0, 70000.0}, false, {2, 1, 3}, 1, 3, 9},
      {"strings in byte order, upper case first", {std::string("b"), std::string("B"),
       std::string("a"), std::string("\xC3\xA4"), std::string("")}, true, {3, 1, 2, 4, -1}, 1, 4,
       9},
      {"numbers written as strings stay strings here", {std::string("10"), std::string("9")},
       true, {1, 2}, 1, 2, 9},
      {"-0 is 0", {-0.0, 0.0, 1.0}, false, {0, 0, 1}, 1, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Column column = MakeColumn(c.cells, c.textual);
    VariableCodes codes = Map(column);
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
  VariableCodes codes = Map(column);
  ASSERT_EQ(codes.outcome, Outcome::kImported);
  EXPECT_EQ(Codes(column, codes), (std::vector<int>{1, 7, 5, 9, 6, 8, -1, 3, 7}));
  EXPECT_EQ(codes.topCode, 5);
  EXPECT_EQ(codes.specialCode, 6);
  EXPECT_EQ(codes.width, 1);
  EXPECT_EQ(codes.missingCases, 1);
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
  EXPECT_EQ(dropped.specialCode, 9);
  EXPECT_EQ(dropped.codes.back().kind, CodeKind::kDropped);
  EXPECT_EQ(dropped.codes.back().code, -1);
}

TEST(CodeMappingTest, KeptCodesGiveWayWhenSpecialCodesWouldPass999) {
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
  EXPECT_EQ(skipped.reason, "30 distinct values, more than 20");

  MappingRules wider;
  wider.maxCategories = 30;
  EXPECT_EQ(Map(column, wider).outcome, Outcome::kImported);

  MappingRules banded;
  banded.bands = 5;
  VariableCodes bands = Map(column, banded);
  ASSERT_EQ(bands.outcome, Outcome::kImported);
  std::vector<int> expected;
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
  for (std::size_t k = 51; k < got.size(); ++k) EXPECT_GE(got[k], got[k - 1]);
  EXPECT_EQ(codes.codes[0].value, "100");
}

TEST(CodeMappingTest, ConstantAndEmptyVariables) {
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

TEST(ValueTextTest, ShortestExactForm) {
  Value number;
  const std::pair<double, const char*> cases[] = {
      {3.0, "3"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {1e21, "1e+21"}, {123456.0, "123456"}};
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
