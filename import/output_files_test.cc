/*
 * Checks the generated texts by reading them back much as their consumers do: case lines by width,
 * list records and CSV rows through the parsers of the test support, label lines from their first
 * V. NumberColumn builds a Column from plain numbers, MapCodes derives its codes, and the pair
 * goes into the function under test. The expected strings therefore depend on MapCodes as well,
 * and a change to its widths, special codes or reasons shows up here too. CSV quoting is checked
 * by itself at the end.
 */
#include "import/output_files.h"

#include <gtest/gtest.h>

#include "import/test_support.h"

namespace survey_import {
namespace {

// Cells are added through a ColumnBuilder, as in the reader. An empty `present` means that every
// case has an answer; otherwise it needs one flag per number, and the number at a false flag is
// ignored.
Column NumberColumn(const std::string& name, const std::string& label,
                    const std::vector<double>& numbers, const std::vector<bool>& present = {}) {
  Column column;
  column.name = name;
  column.label = label;
  ColumnBuilder builder(&column);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (!present.empty() && !present[k]) {
      builder.AddMissing();
    } else {
      builder.AddNumber(numbers[k], false);
    }
  }
  return column;
}

// The three columns need widths 1, 2 and 3: beside 998, a 5 becomes two blanks and "5". The 0 at a
// missing case is a placeholder, while the 0 in the second column is an answer and must come out
// as " 0", not as an empty line.
TEST(CaseFileTest, CodesRightAlignedAndMissingAsEmptyLines) {
  struct Case {
    std::vector<double> numbers;
    std::vector<bool> present;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{1, 0, 7}, {true, false, true}, {"1", "", "7"}},
      {{10, 2, 0}, {}, {"10", " 2", " 0"}},
      {{998, 5, 40, 0}, {true, true, true, false}, {"998", "  5", " 40", ""}},
  };
  for (const Case& c : cases) {
    Column column = NumberColumn("v", "", c.numbers, c.present);
    VariableCodes codes = MapCodes(column, static_cast<std::int64_t>(c.numbers.size()), {});
    std::string text = CaseFileText(column, codes, static_cast<std::int64_t>(c.numbers.size()));
    std::vector<std::string> lines = testing::CrLfLines(text);
    EXPECT_EQ(lines, c.lines);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // merovant reads `width` characters from column 1; blanks before the
      // digits are skipped, an empty text is no answer.
      std::string field = lines[k].substr(0, static_cast<std::size_t>(codes.width));
      // Cutting at `width` must lose nothing: a longer line would mean a code wider than its
      // column.
      EXPECT_EQ(field.size(), lines[k].size());
      if (c.present.empty() || c.present[k]) {
        EXPECT_EQ(std::stoi(field), static_cast<int>(c.numbers[k]));
      } else {
        EXPECT_TRUE(field.empty());
      }
    }
  }
}

// Each label goes with the same numbers 1, 2, 12 and 1, so width 2, special code 99 and top code
// 12 are the same in each record and only name and remark vary.
TEST(VariableListTest, RemarksReadBackExactlyByTheListRules) {
  struct Case {
    const char* label;
    const char* expectedRemark;
  };
  const Case cases[] = {
      {"Zufriedenheit", "q: Zufriedenheit"},
      {"Alter, in Jahren", "q: Alter, in Jahren"},
      {"Sagt \"ja\"", "q: Sagt 'ja'"},
      {"zwei\r\nZeilen", "q: zwei  Zeilen"},
      {"Tab\tund \x1A Ende", "q: Tab und   Ende"},
      {"", "q"},
      {"  eingerückt  ", "q:   eingerückt  "},
  };
  std::vector<Column> columns;
  std::vector<VariableCodes> codes;
  // All columns and then all codes are added before any address is taken, because a later
  // push_back could move the elements and leave the pointers in `variables` dangling.
  for (const Case& c : cases) columns.push_back(NumberColumn("q", c.label, {1, 2, 12, 1}));
  for (const Column& column : columns) codes.push_back(MapCodes(column, 4, {}));
  std::vector<ImportedVariable> variables;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    variables.push_back({"A" + std::to_string(k + 1), &columns[k], &codes[k]});
  }
  std::string text = VariableListText(variables);
  EXPECT_EQ(text.find('\x1A'), std::string::npos);
  // As many lines as cases: the CR LF inside a label must not have made a line of its own.
  EXPECT_EQ(testing::CrLfLines(text).size(), std::size(cases));
  auto records = testing::ReadListRecords(text);
  ASSERT_EQ(records.size(), std::size(cases));
  for (std::size_t k = 0; k < records.size(); ++k) {
    EXPECT_EQ(records[k][0], variables[k].name);
    EXPECT_EQ(records[k][1], "1");
    EXPECT_EQ(records[k][2], "2");
    EXPECT_EQ(records[k][3], "99");
    EXPECT_EQ(records[k][4], "12");
    EXPECT_EQ(records[k][5], cases[k].expectedRemark) << cases[k].label;
  }
}

TEST(AnswersAndLabelsTest, FourAnswersAndOneLabelLinePerVariable) {
  EXPECT_EQ(AnswersText(12, 100000), "d:VARS.TXT\r\n12\r\n100000\r\n1\r\n");

  Column labelled = NumberColumn("q1", "Vertrauen in Verbände", {1});
  Column bare = NumberColumn("vote", "", {1});
  Column broken = NumberColumn("x", "zwei\nZeilen", {1});
  VariableCodes codes = MapCodes(labelled, 1, {});
  std::string text = LabelsText({{"A1", &labelled, &codes}, {"A2", &bare, &codes},
                                 {"A3", &broken, &codes}});
  std::vector<std::string> lines = testing::CrLfLines(text);
  EXPECT_EQ(lines, (std::vector<std::string>{"V A1 Vertrauen in Verbände", "V A2 vote",
                                             "V A3 zwei Zeilen"}));
  // quillon takes each line from its first capital V.
  for (const std::string& line : lines) EXPECT_EQ(line.find('V'), 0u);

  // A label longer than the record is cut before the character that would
  // not fit whole: 5 bytes of "V A1 " leave 111, room for 55 two-byte
  // characters.
  std::string umlauts;
  // Sixty two-byte characters are 120 bytes, more than the 111 that are left. Fifty-five of them
  // end the line at 5 + 110 = 115 bytes; one more byte would be half a character.
  for (int k = 0; k < 60; ++k) umlauts += "\xC3\xA4";
  struct Case {
    std::string label;
    std::size_t lineBytes;
  };
  const Case cases[] = {
      {umlauts, 115},
      {"x" + umlauts, 116},                      // 1 + 55 * 2 bytes
      {std::string(200, 'a'), 116},
      {"\xE2\x82\xAC" + std::string(120, 'b'), 116},  // a euro sign, then ASCII
  };
  for (const Case& c : cases) {
    Column longer = NumberColumn("q", c.label, {1});
    std::string line = testing::CrLfLines(LabelsText({{"A1", &longer, &codes}})).at(0);
    EXPECT_EQ(line.size(), c.lineBytes);
    // What follows the 5 bytes of the prefix must be an unchanged beginning of the label.
    EXPECT_EQ(c.label.compare(0, line.size() - 5, line, 5), 0);
    // 0xC3 is the first byte of the two-byte character and must not end a line alone.
    EXPECT_NE(static_cast<unsigned char>(line.back()), 0xC3);
  }
}

// Nine rows are expected: the header, five for the imported variable (itself, codes 1 and 2, the
// unused label, the case without an answer) and one each for the skipped, unselected and weight
// columns. The count of 3 is the one case of 1 and the two of 2.5; the missing fourth case is
// listed apart.
TEST(CodebookTest, ListsEveryVariableAndEveryCode) {
  Column imported = NumberColumn("sat", "Zufriedenheit, \"allgemein\"", {2.5, 1, 2.5, 0},
                                 {true, true, true, false});
  imported.values[0].label = "mittel, eher";
  ValueLabels labels;
  labels.numbers = {{2.5, "mittel, eher"}, {200000, "sehr viel"}};
  AttachValueLabels(labels, &imported);
  Column skipped;
  skipped.name = "income";
  Column unselected;
  unselected.name = "id";
  unselected.selected = false;
  Column weight = NumberColumn("w", "Gewicht", {1.5});
  weight.weight = true;
  std::vector<Column> columns = {imported, skipped, unselected, weight};
  std::vector<VariableCodes> codes;
  for (const Column& column : columns) codes.push_back(MapCodes(column, 4, {}));
  std::string text = CodebookText(columns, codes, {"A1", "", "", ""});
  testing::CrLfLines(text);
  auto rows = testing::ParseCsv(text);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"name", "original_name", "label", "status",
                                               "reason", "kind", "code", "value", "value_label",
                                               "cases"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"A1", "sat", "Zufriedenheit, \"allgemein\"",
                                               "imported, fewer than three categories",
                                               "values coded 1..2 in ascending order",
                                               "variable", "", "", "", "3"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"A1", "sat", "", "", "", "code", "1", "1", "", "1"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"A1", "sat", "", "", "", "code", "2", "2.5",
                                               "mittel, eher", "2"}));
  // A labelled value no case holds is listed, in plain decimals.
  EXPECT_EQ(rows[4], (std::vector<std::string>{"A1", "sat", "", "", "", "unused label", "",
                                               "200000", "sehr viel", "0"}));
  EXPECT_EQ(rows[5], (std::vector<std::string>{"A1", "sat", "", "", "", "no answer", "", "", "",
                                               "1"}));
  EXPECT_EQ(rows[6], (std::vector<std::string>{"", "income", "", "skipped", "no values",
                                               "variable", "", "", "", ""}));
  EXPECT_EQ(rows[7][3], "not selected");
  EXPECT_EQ(rows[8][3], "weight");
  EXPECT_NE(rows[8][4].find("unweighted"), std::string::npos);

  // The spreadsheet flavour: the same rows behind a byte order mark, with
  // semicolons, quoting what holds one.
  std::string sheet = CodebookText(columns, codes, {"A1", "", "", ""},
                                   CodebookFlavour::kSpreadsheet);
  ASSERT_EQ(sheet.substr(0, 3), "\xEF\xBB\xBF");
  std::vector<std::string> lines = testing::CrLfLines(sheet.substr(3));
  EXPECT_EQ(lines[0], "name;original_name;label;status;reason;kind;code;value;value_label;cases");
  // The comma in the label needs no quotes here, since the separator is now the semicolon.
  EXPECT_EQ(lines[3], "A1;sat;;;;code;2;2.5;mittel, eher;2");
  EXPECT_EQ(CsvField("a;b", ';'), "\"a;b\"");
}

// Inner quotes are doubled. A blank forces quoting at the edge of a field but not inside it, and
// an empty text stays empty rather than becoming a pair of quotes.
TEST(CodebookTest, CsvFieldQuotesOnlyWhereNeeded) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},       {"", ""},
      {"a,b", "\"a,b\""},       {"say \"x\"", "\"say \"\"x\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {" padded", "\" padded\""},
      {"in ner", "in ner"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

}  // namespace
}  // namespace survey_import
