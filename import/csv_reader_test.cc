#include "import/csv_reader.h"

#include <gtest/gtest.h>

#include "import/code_mapping.h"
#include "import/errors.h"
#include "import/test_support.h"

namespace survey_import {
namespace {

// A column's cells as text: the value's text, "-" for no value.
std::vector<std::string> CellTexts(const Column& column) {
  std::vector<std::string> texts;
  for (std::uint32_t cell : column.cells) {
    texts.push_back(cell == kNoValue ? "-" : ValueText(column.values[cell]));
  }
  return texts;
}

Dataset Read(std::string_view text, CsvDialect dialect = CsvDialect::kComma,
             const ImportOptions& options = {}) {
  return ReadCsvText(text, dialect, options);
}

TEST(CsvReaderTest, QuotingAndLineBreaksAsTheFormatHasThem) {
  Dataset data = Read(
      "id,comment,\"Frage 2\"\r\n"
      "1,\"a, b\",3\r\n"
      "2,\"two\r\nlines\",\r\n"
      "3,\"say \"\"hi\"\"\", 4 \r\n"
      "4,,\"5\"");  // no line end after the last row
  ASSERT_EQ(data.columns.size(), 3u);
  EXPECT_EQ(data.caseCount, 4);
  EXPECT_EQ(data.columns[1].name, "comment");
  EXPECT_EQ(data.columns[2].name, "Frage 2");
  EXPECT_TRUE(data.columns[1].textual);
  EXPECT_EQ(CellTexts(data.columns[1]),
            (std::vector<std::string>{"a, b", "two\r\nlines", "say \"hi\"", "-"}));
  EXPECT_FALSE(data.columns[2].textual);
  EXPECT_EQ(CellTexts(data.columns[2]), (std::vector<std::string>{"3", "-", "4", "5"}));
}

TEST(CsvReaderTest, NumericColumnsMergeEqualNumbers) {
  Dataset data = Read("a,b,c\n1,x,NA\n01,1,.\n1.0,2,2.50\n,3,-1e3\n");
  const Column& a = data.columns[0];
  EXPECT_FALSE(a.textual);
  EXPECT_EQ(a.values.size(), 1u);
  EXPECT_EQ(a.values[0].count, 3);
  EXPECT_EQ(CellTexts(a), (std::vector<std::string>{"1", "1", "1", "-"}));
  // One text among numbers makes the whole column text.
  EXPECT_TRUE(data.columns[1].textual);
  EXPECT_EQ(CellTexts(data.columns[1]), (std::vector<std::string>{"x", "1", "2", "3"}));
  // NA and "." are no answer in a numeric column.
  EXPECT_EQ(CellTexts(data.columns[2]), (std::vector<std::string>{"-", "-", "2.5", "-1000"}));
}

TEST(CsvReaderTest, DialectsByteOrderMarkAndLineEnds) {
  struct Case {
    const char* what;
    std::string text;
    CsvDialect dialect;
  };
  const Case cases[] = {
      {"LF", "x,y\n1,a b\n2,c\n", CsvDialect::kComma},
      {"CR LF", "x,y\r\n1,a b\r\n2,c\r\n", CsvDialect::kComma},
      {"CR", "x,y\r1,a b\r2,c\r", CsvDialect::kComma},
      {"byte order mark", "\xEF\xBB\xBFx,y\n1,a b\n2,c\n", CsvDialect::kComma},
      {"semicolons", "x;y\n1;a b\n2;c\n", CsvDialect::kComma},
      {"blank lines between rows", "x,y\n\n1,a b\n\n2,c\n\n", CsvDialect::kComma},
      {"tabs", "x\ty\n1\ta b\n2\tc\n", CsvDialect::kTab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dataset data = Read(c.text, c.dialect);
    ASSERT_EQ(data.columns.size(), 2u);
    EXPECT_EQ(data.columns[0].name, "x");
    EXPECT_EQ(data.columns[1].name, "y");
    EXPECT_EQ(data.caseCount, 2);
    EXPECT_EQ(CellTexts(data.columns[0]), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(CellTexts(data.columns[1]), (std::vector<std::string>{"a b", "c"}));
  }
}

TEST(CsvReaderTest, SelectionCasesAndNamelessColumns) {
  ImportOptions options;
  options.exclude = {"id"};
  options.maxCases = 2;
  Dataset data = Read("id,,q\n1,5,7\n2,6,8\n3,9,9\n", CsvDialect::kComma, options);
  ASSERT_EQ(data.columns.size(), 3u);
  EXPECT_FALSE(data.columns[0].selected);
  EXPECT_TRUE(data.columns[0].cells.empty());
  EXPECT_EQ(data.columns[1].name, "column2");
  EXPECT_EQ(data.caseCount, 2);
  EXPECT_EQ(CellTexts(data.columns[2]), (std::vector<std::string>{"7", "8"}));
}

TEST(CsvReaderTest, RefusesMalformedText) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"a short row", "a,b,c\n1,2,3\n4,5\n", "row 3 has 2 fields, the header has 3"},
      {"a long row", "a,b\n1,2\n3,4,5\n", "row 3 has 3 fields, the header has 2"},
      {"a short last row without line end", "a,b\n1,2\n3", "row 3 has 1 field"},
      {"a quote left open", "a,b\n1,\"open\n", "malformed CSV"},
      {"text after a closing quote", "a,b\n1,\"x\"y\n", "malformed CSV"},
      {"nothing at all", "", "no header row"},
      {"only line ends", "\r\n\r\n", "no header row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Read(c.text);
      ADD_FAILURE() << "no error";
    } catch (const ImportError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

TEST(CsvReaderTest, LargeTextAcrossChunks) {
  // More than one read buffer, with a quoted line break on every row, so
  // fields straddle the chunk boundaries.
  std::string text = "n,t\n";
  for (int k = 0; k < 200000; ++k) {
    text += std::to_string(k % 7) + ",\"row\n" + std::to_string(k % 3) + "\"\n";
  }
  testing::TempDir dir;
  std::string path = dir / "chunks.csv";
  testing::WriteFile(path, text);
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  Dataset data = ReadCsvFile(path, CsvDialect::kComma, {}, nullptr);
  EXPECT_EQ(data.caseCount, 200000);
  EXPECT_EQ(data.columns[0].values.size(), 7u);
  EXPECT_EQ(data.columns[1].values.size(), 3u);
  EXPECT_EQ(ValueText(data.columns[1].values[data.columns[1].cells[199999]]), "row\n1");
}

}  // namespace
}  // namespace survey_import
