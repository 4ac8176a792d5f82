/*
 * Reads CSV texts, all but the last from memory, and compares the resulting columns cell by cell,
 * or checks the error that refuses them. The input is decoded to UTF-8, split at the separator
 * chosen from the header row and collected as text; only after the last row is a whole column
 * turned into numbers or dates. The tests therefore look at the textual flag as well as at the
 * cells, since "1" reads the same as a text and as a number. Refused input arrives as an
 * ImportError, of which only the telling part of the message is compared.
 */
#include "import/csv_reader.h"

#include <gtest/gtest.h>

#include "import/code_mapping.h"
#include "import/errors.h"
#include "import/test_support.h"

namespace survey_import {
namespace {

// A column's cells as text: the value's text, "-" for no value.
std::vector<std::string> CellTexts(const Column& column) {
  // Cells are indexes into the distinct values, and kNoValue is no such index, so it is tested
  // first. A numeric column shows its numbers and not the text of the file: 2.50 appears as 2.5.
  // No time scale is passed, so a date column needs ValueText called with its own.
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
  // Five line breaks outside and inside quotes make a header and four cases, as the break within
  // "two\r\nlines" ends no row. The last row is completed only when the parser is finished.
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
  // The CR LF inside quotes is kept byte for byte, and a doubled quote becomes one.
  EXPECT_EQ(CellTexts(data.columns[1]),
            (std::vector<std::string>{"a, b", "two\r\nlines", "say \"hi\"", "-"}));
  EXPECT_FALSE(data.columns[2].textual);
  // Blanks around an unquoted field are dropped, so " 4 " is a number. Quotes do not make a field
  // text either: "5" is numeric like the others.
  EXPECT_EQ(CellTexts(data.columns[2]), (std::vector<std::string>{"3", "-", "4", "5"}));
}

TEST(CsvReaderTest, NumericColumnsMergeEqualNumbers) {
  Dataset data = Read("a,b,c\n1,x,NA\n01,1,.\n1.0,2,2.50\n,3,-1e3\n");
  const Column& a = data.columns[0];
  EXPECT_FALSE(a.textual);
  // 1, 01 and 1.0 are three texts while reading; the conversion merges them into one value and
  // adds up their counts. The empty field in the last row has no part in it.
  EXPECT_EQ(a.values.size(), 1u);
  EXPECT_EQ(a.values[0].count, 3);
  EXPECT_EQ(CellTexts(a), (std::vector<std::string>{"1", "1", "1", "-"}));
  // One text among numbers makes the whole column text.
  EXPECT_TRUE(data.columns[1].textual);
  EXPECT_EQ(CellTexts(data.columns[1]), (std::vector<std::string>{"x", "1", "2", "3"}));
  // NA and "." are no answer in a numeric column.
  EXPECT_EQ(CellTexts(data.columns[2]), (std::vector<std::string>{"-", "-", "2.5", "-1000"}));

  // ... and in a text column.
  Dataset texts = Read("v,w\n\"A\",1\nNA,2\n\"B\",NA\n.,3\n");
  // Here NA and "." are left out while the fields are still text, before the type of the column is
  // known.
  EXPECT_TRUE(texts.columns[0].textual);
  EXPECT_EQ(CellTexts(texts.columns[0]), (std::vector<std::string>{"A", "-", "B", "-"}));
  EXPECT_EQ(CellTexts(texts.columns[1]), (std::vector<std::string>{"1", "2", "-", "3"}));
}

TEST(CsvReaderTest, DecimalCommasAndIsoDates) {
  struct Case {
    const char* what;
    std::string text;
    bool decimalComma;
    std::vector<std::string> first;  // the cells of the first column
    bool numeric;
  };
  // With a semicolon as separator both decimal marks are read, otherwise only the point, and
  // --decimal-comma allows only the comma. One cell that is no number under its rule keeps the
  // whole column as text: 1.500 leaves 2,5 unconverted as well.
  const Case cases[] = {
      {"semicolons bring decimal commas", "a;b\n1,5;x\n2,5;y\n10,5;z\n", false,
       {"1.5", "2.5", "10.5"}, true},
      {"and still read points", "a;b\n1.5;x\n2;y\n", false, {"1.5", "2"}, true},
      {"--decimal-comma with another separator", "a\tb\n1,5\tx\n-0,25\ty\n", true,
       {"1.5", "-0.25"}, true},
      {"--decimal-comma takes no point", "a;b\n1.500;x\n2,5;y\n", true, {"1.500", "2,5"}, false},
      {"commas separating fields are no decimal mark", "a,b\n1,5\n2,5\n", false, {"1", "2"},
       true},
      {"ISO dates become day numbers", "a,b\n2024-03-01,1\n1970-01-02,2\n", false,
       {"2024-03-01", "1970-01-02"}, true},
      {"no 31 February", "a,b\n2024-02-31,1\n2024-03-01,2\n", false,
       {"2024-02-31", "2024-03-01"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportOptions options;
    options.decimalComma = c.decimalComma;
    Dataset data = Read(c.text, CsvDialect::kComma, options);
    const Column& first = data.columns.at(0);
    // The texts alone cannot tell a date from an unconverted string, as both read 2024-03-01; this
    // flag does.
    EXPECT_EQ(first.textual, !c.numeric);
    std::vector<std::string> texts;
    for (std::uint32_t cell : first.cells) texts.push_back(ValueText(first.values[cell], first.time));
    EXPECT_EQ(texts, c.first);
  }
  Dataset dates = Read("d,b\n2024-03-01,1\n1970-01-02,2\n");
  EXPECT_EQ(dates.columns[0].time.kind, TimeKind::kDate);
  // Dates are stored as days since 1970-01-01, so 1970-01-02 is 1.
  EXPECT_EQ(dates.columns[0].values[dates.columns[0].cells[1]].number, 1.0);
}

TEST(CsvReaderTest, EncodingsAreConvertedOrRefused) {
  // "Größe" and "weiß" in Latin-1, UTF-16 with byte order marks, and UTF-8.
  const std::string latin1 = "Gr\xF6\xDF" "e,x\nwei\xDF,1\n";
  std::string utf16le = "\xFF\xFE";
  // Each Latin-1 byte equals its Unicode code point, so a zero byte beside it makes UTF-16; little
  // endian has the zero second. The literal is split before the "e" because a hex escape would
  // take that letter in as a digit.
  for (unsigned char c : std::string("Gr\xF6\xDF" "e,x\nwei\xDF,1\n")) {
    utf16le += static_cast<char>(c);
    utf16le += '\0';
  }
  std::string utf16be = "\xFE\xFF";
  for (unsigned char c : std::string("Gr\xF6\xDF" "e,x\nwei\xDF,1\n")) {
    // Big endian has the zero byte first.
    utf16be += '\0';
    utf16be += static_cast<char>(c);
  }
  struct Case {
    const char* what;
    std::string text;
    const char* encoding;
    const char* error;  // nullptr: read
  };
  // Offsets count from 0, so the byte after "Gr" is at offset 2. The cut character shows only once
  // the input has ended, because 0xC3 could still be followed by its second byte.
  const Case cases[] = {
      {"Latin-1 named", latin1, "latin1", nullptr},
      {"Windows-1252 named", latin1, "WINDOWS-1252", nullptr},
      {"UTF-16 LE by its mark", utf16le, "", nullptr},
      {"UTF-16 BE by its mark", utf16be, "", nullptr},
      {"UTF-8", "Gr\xC3\xB6\xC3\x9F" "e,x\nwei\xC3\x9F,1\n", "", nullptr},
      {"Latin-1 unnamed", latin1, "", "is not UTF-8 text (byte 0xF6 at offset 2); name its encoding"},
      {"UTF-8 cut inside a character", "a,b\nx,\xC3", "", "ends inside a character"},
      {"an unknown encoding", latin1, "klingon", "unknown encoding 'klingon'"},
      {"Latin-1 named ASCII", latin1, "ASCII", "is not ASCII text (byte 0xF6 at offset 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportOptions options;
    options.encoding = c.encoding;
    try {
      Dataset data = Read(c.text, CsvDialect::kComma, options);
      // Reached only when the text was read, so a row that expects an error fails here.
      EXPECT_EQ(c.error, nullptr);
      // Whatever the encoding of the input, names and values come out as the same UTF-8 bytes.
      EXPECT_EQ(data.columns.at(0).name, "Gr\xC3\xB6\xC3\x9F" "e");
      EXPECT_EQ(CellTexts(data.columns.at(0)), std::vector<std::string>{"wei\xC3\x9F"});
    } catch (const ImportError& error) {
      ASSERT_NE(c.error, nullptr) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
    }
  }
}

TEST(CsvReaderTest, DialectsByteOrderMarkAndLineEnds) {
  struct Case {
    const char* what;
    std::string text;
    CsvDialect dialect;
  };
  // Every row spells the same table of two columns and two cases, so one set of checks serves them
  // all. The comma in the quoted header is not counted, which leaves one semicolon against no
  // commas.
  const Case cases[] = {
      {"LF", "x,y\n1,a b\n2,c\n", CsvDialect::kComma},
      {"CR LF", "x,y\r\n1,a b\r\n2,c\r\n", CsvDialect::kComma},
      {"CR", "x,y\r1,a b\r2,c\r", CsvDialect::kComma},
      {"byte order mark", "\xEF\xBB\xBFx,y\n1,a b\n2,c\n", CsvDialect::kComma},
      {"semicolons", "x;y\n1;a b\n2;c\n", CsvDialect::kComma},
      {"semicolons with a comma inside a quoted header", "\"x, Jahre\";y\n1;a b\n2;c\n",
       CsvDialect::kComma},
      {"tabs in a .csv", "x\ty\n1\ta b\n2\tc\n", CsvDialect::kComma},
      {"blank lines between rows", "x,y\n\n1,a b\n\n2,c\n\n", CsvDialect::kComma},
      {"tabs", "x\ty\n1\ta b\n2\tc\n", CsvDialect::kTab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dataset data = Read(c.text, c.dialect);
    ASSERT_EQ(data.columns.size(), 2u);
    // Only the first letter is compared, as one row names the column "x, Jahre". A byte order mark
    // left in place would come before the x and fail here.
    EXPECT_EQ(data.columns[0].name.substr(0, 1), "x");
    EXPECT_EQ(data.columns[1].name, "y");
    // Blank lines are not rows; counted as such they would be refused for having too few fields.
    EXPECT_EQ(data.caseCount, 2);
    EXPECT_EQ(CellTexts(data.columns[0]), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(CellTexts(data.columns[1]), (std::vector<std::string>{"a b", "c"}));
  }
}

TEST(CsvReaderTest, SeparatorGivenOrFoundOutsideQuotes) {
  struct Case {
    const char* start;
    char given;
    char found;
  };
  // Only the header row is counted, so the four commas in the second line do not outweigh two
  // semicolons in the first. A line break inside quotes does not end that row, a header without
  // separators gives a comma, and a given separator is returned without counting.
  const Case cases[] = {
      {"a,b,c\n1;2", 0, ','},          {"a;b;c\n1,2,3,4,5", 0, ';'},
      {"\"a,b\";\"c,d\"\n", 0, ';'},  {"\"a;b\",c\n", 0, ','},
      {"a\tb\tc,d\n", 0, '\t'},       {"a|b\n", '|', '|'},
      {"single\n", 0, ','},            {"\"two\nlines\";b\n", 0, ';'},
  };
  for (const Case& c : cases) EXPECT_EQ(DelimiterFor(c.start, CsvDialect::kComma, c.given), c.found) << c.start;
  ImportOptions pipes;
  pipes.separator = '|';
  Dataset data = Read("a|b\n1,5|x\n", CsvDialect::kComma, pipes);
  ASSERT_EQ(data.columns.size(), 2u);
  // The comma is neither separator nor decimal mark here, so 1,5 stays one text.
  EXPECT_EQ(CellTexts(data.columns[0]), std::vector<std::string>{"1,5"});
}

TEST(CsvReaderTest, SelectionCasesAndNamelessColumns) {
  ImportOptions options;
  options.exclude = {"id"};
  options.maxCases = 2;
  // The excluded column keeps its place, as rows are checked against the full header, but collects
  // no cells. The nameless one is numbered by its position among all columns, counted from 1.
  // Reading stops after two cases, so the third row is never counted.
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
  // Row numbers include the header, so "4,5" in the first text is row 3. The short last row and
  // the open quote come to light only when the parser is finished. Line ends alone complete no row
  // and so give no header.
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
      // Records the failure without throwing, so the remaining rows still run.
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
  // The remainders give 7 distinct numbers and 3 distinct texts; bytes lost or doubled between two
  // reads would add values or make a row ragged.
  for (int k = 0; k < 200000; ++k) {
    text += std::to_string(k % 7) + ",\"row\n" + std::to_string(k % 3) + "\"\n";
  }
  testing::TempDir dir;
  std::string path = dir / "chunks.csv";
  testing::WriteFile(path, text);
  // Guards the purpose of the test: a text that fits the buffer of 1 << 20 bytes would be read in
  // one go. Each row has 10 bytes, so the text is about 2,000,000 bytes long.
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  Dataset data = ReadCsvFile(path, CsvDialect::kComma, {}, nullptr);
  EXPECT_EQ(data.caseCount, 200000);
  EXPECT_EQ(data.columns[0].values.size(), 7u);
  EXPECT_EQ(data.columns[1].values.size(), 3u);
  // The last case checks that the second read arrived in full: 199999 % 3 is 1.
  EXPECT_EQ(ValueText(data.columns[1].values[data.columns[1].cells[199999]]), "row\n1");
}

}  // namespace
}  // namespace survey_import
