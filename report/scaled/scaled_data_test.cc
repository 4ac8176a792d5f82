/*
 * Tests the scaled copy at three levels: single cells against the planned columns, whole CSV and
 * TSV files compared as text, and Stata files written by the import's test helpers, damaged at
 * known bytes and read back with ReadStat. Most tests put a survey into a scratch directory, run
 * WriteScaledFile into a MemoryStage and look at the stored output. The surveys that should pass
 * have twelve cases and the variables q1, q2 and q3, because the fixture's codebook is checked
 * against both.
 */
#include "report/scaled/scaled_data.h"

#include <gtest/gtest.h>
#include <readstat.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/test_support.h"
#include "report/report_error.h"
#include "report/scaled/scaled_writers.h"
#include "report/test_support.h"

namespace report {
namespace {

using testing::FixtureModel;
using testing::ScratchDir;
using testing::WriteText;

// Reports an unknown name as a failure but still returns a column, so that the test can go on.
// `columns` must not be empty, as front() is what it falls back on.
const ScaledColumn& Column(const std::vector<ScaledColumn>& columns, const std::string& name) {
  for (const ScaledColumn& column : columns) {
    if (column.name == name) return column;
  }
  ADD_FAILURE() << "no new column " << name;
  return columns.front();
}

CellValue Number(double number) {
  CellValue cell;
  cell.kind = CellValue::Kind::kNumber;
  cell.number = number;
  return cell;
}

CellValue Tagged(char tag) {
  CellValue cell;
  cell.kind = CellValue::Kind::kTagged;
  cell.tag = tag;
  return cell;
}

// The cell only views the text, so the caller's characters must outlive it; string literals do.
CellValue Text(std::string_view text) {
  CellValue cell;
  cell.kind = CellValue::Kind::kText;
  cell.text = text;
  return cell;
}

struct ValueCase {
  const char* label;
  const char* column;
  CellValue cell;
  std::optional<int> expected;
};

// GoogleTest finds this by argument lookup and prints the label of a failing case instead of the
// bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class ScaledValue : public ::testing::TestWithParam<ValueCase> {};

// The fixture's codebook: q1 keeps its codes with ".a" as a special code;
// q2 has a band 0.5..1.5, 2.5, the user-missing 99 scaled as a category and
// -1 dropped.
TEST_P(ScaledValue, IsWhatTheRecodeGives) {
  const std::vector<ScaledColumn> columns = PlanScaledColumns(FixtureModel(true));
  const ValueCase& c = GetParam();
  EXPECT_EQ(Column(columns, c.column).ValueOf(c.cell), c.expected);
}

// The pairs of neighbouring cases mark the borders: 0.5 is still in the band 0.5..1.5 and gives
// step 0, while 1.5000001 is outside and gives nothing. The text "3" gives nothing in a number
// variable, because the kinds differ before any value is compared.
INSTANTIATE_TEST_SUITE_P(
    Fixture, ScaledValue,
    ::testing::Values(
        ValueCase{"a kept code", "m1_q1_1", Number(4), 0},
        ValueCase{"another step", "m1_q1_1", Number(1), 2},
        ValueCase{"tagged missing value of its code", "m1_q1_1", Tagged('a'), 0},
        ValueCase{"another tag", "m1_q1_1", Tagged('b'), std::nullopt},
        ValueCase{"a value the pair never met", "m1_q1_1", Number(5), std::nullopt},
        ValueCase{"no answer", "m1_q1_1", CellValue{}, std::nullopt},
        ValueCase{"low end of a band", "m1_q2_1", Number(0.5), 0},
        ValueCase{"inside a band", "m1_q2_1", Number(1.25), 0},
        ValueCase{"just above a band", "m1_q2_1", Number(1.5000001), std::nullopt},
        ValueCase{"a fraction", "m1_q2_1", Number(2.5), 1},
        ValueCase{"user-missing value scaled as a category", "m1_q2_1", Number(99), 1},
        ValueCase{"a dropped value", "m1_q2_1", Number(-1), std::nullopt},
        ValueCase{"a text in a number variable", "m1_q2_1", Text("3"), std::nullopt}));

TEST(ScaledValue, TextsMatchWithoutTheirTrailingBlanks) {
  ScaledColumn column;
  // The braces fill kind, low, high, text, tag and value in the order of their declaration, so the
  // last number is the step: 2 for the quoted text and 1 for "4".
  column.matches.push_back({CellValue::Kind::kText, 0, 0, "sag \"nie\"", 0, 2});
  column.matches.push_back({CellValue::Kind::kText, 0, 0, "4", 0, 1});
  EXPECT_EQ(column.ValueOf(Text("sag \"nie\"   ")), 2);
  // A leading blank is part of the text, so this cell must not match although its trailing form
  // does.
  EXPECT_EQ(column.ValueOf(Text(" sag \"nie\"")), std::nullopt);
  EXPECT_EQ(column.ValueOf(Text("4")), 1);
  EXPECT_EQ(column.ValueOf(Number(4)), std::nullopt);
}

TEST(ScaledColumns, CarryTheSyntaxNamesAndLabels) {
  const std::vector<ScaledColumn> columns = PlanScaledColumns(FixtureModel(true));
  // One pair with two variables and three scales of each makes six columns; q3 is in no retained
  // pair and gets none.
  ASSERT_EQ(columns.size(), 6u);
  const ScaledColumn& first = Column(columns, "m1_q1_1");
  EXPECT_EQ(first.source, "q1");
  EXPECT_EQ(first.label, "q1 x q2: first scale of q1 (pass 2)");
  ASSERT_EQ(first.steps.size(), 3u);
  // Step 0 holds two codes of q1, the value 4 and the tagged missing value .a, so their captions
  // are joined into one value label.
  EXPECT_EQ(first.steps[0].label, "4: lehne 'ab', .a: weiß nicht");
}

struct NumberCase {
  const char* text;
  bool commaDecimals;
  std::optional<double> expected;
};

TEST(CsvNumber, ReadsNumbersAsTheImportDoes) {
  // "2,5" appears twice to show that the comma counts only with decimal commas on, whereas "2.5"
  // passes under both settings. "3 4" and "-" are refused because the parse stops early or finds
  // no digits.
  const NumberCase cases[] = {
      {"3", false, 3.0},       {" 2.5 ", false, 2.5},     {"+4", false, 4.0},
      {"-1", false, -1.0},     {"03", false, 3.0},        {"2,5", true, 2.5},
      {"2.5", true, 2.5},      {"2,5", false, std::nullopt}, {"1.5,2", true, std::nullopt},
      {"inf", false, std::nullopt}, {"nan", false, std::nullopt}, {"", false, std::nullopt},
      {"3 4", false, std::nullopt}, {"-", false, std::nullopt},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(CsvNumber(c.text, c.commaDecimals), c.expected) << '"' << c.text << '"';
  }
}

// Twelve cases, as the fixture's codebook counted: ";" between fields, a
// byte order mark, CRLF, decimal commas, a quoted text with the separator
// and quotes, no answer empty, as NA and as ".".
const char kSurvey[] =
    "\xEF\xBB\xBFq1;q2;q3\r\n"
    "4;1,25;ja\r\n"
    "1;2,5;\"sag \"\"nie\"\"\"\r\n"
    "3;99;\"a; b\"\r\n"
    "2;-1;nein\r\n"
    ";3;ja\r\n"
    "NA;4;ja\r\n"
    ".;0,5;ja\r\n"
    "5;1.5;ja\r\n"
    "1;7;ja\r\n"
    "1;3;ja\r\n"
    "2;3;ja\r\n"
    "3;3;ja\r\n";

// Runs a survey through WriteScaledFile and returns the output split at CRLF, so the input must
// use CRLF line ends too.
std::vector<std::string> WrittenLines(const std::string& csv, const std::string& name = "survey.csv") {
  ScratchDir dir;
  WriteText(dir / name, csv);
  MemoryStage stage;
  WriteScaledFile(FixtureModel(true), dir / name, stage);
  EXPECT_EQ(stage.files.size(), 1u);
  return testing::Lines(stage.files.at("scaled.csv"), "\r\n");
}

TEST(ScaledCsv, KeepsEveryFieldAndAppendsTheScales) {
  const std::vector<std::string> lines = WrittenLines(kSurvey);
  // The header and twelve cases.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0],
            "\xEF\xBB\xBFq1;q2;q3;m1_q1_1;m1_q1_2;m1_q1_3;m1_q2_1;m1_q2_2;m1_q2_3");
  // The original fields as they were, then the six new ones.
  const std::vector<std::string> rows = testing::Lines(kSurvey, "\r\n");
  for (std::size_t k = 1; k < lines.size(); ++k) {
    // The row with its separator must be the start of the written line, which shows that quotes,
    // decimal commas and missing marks were not rewritten on the way.
    EXPECT_EQ(lines[k].substr(0, rows[k].size() + 1), rows[k] + ";") << "row " << k;
  }
  // Cuts off the original row, leaving the six new fields, each with its separator in front.
  auto scales = [&](std::size_t k) { return lines[k].substr(rows[k].size()); };
  EXPECT_EQ(scales(1), ";0;0;0;0;0;0");   // q1 4, q2 in the band
  EXPECT_EQ(scales(3), ";1;1;1;1;1;1");   // q2 99, user missing but a category
  // The expected tail is ";2;2;2;;;": three filled fields for q1 and three empty ones for q2. The
  // first seven characters and those from the sixth on overlap in one separator and cover it
  // whole.
  EXPECT_EQ(scales(4).substr(0, 7), ";2;2;2;");  // q2 -1 dropped: missing
  EXPECT_EQ(scales(4).substr(6), ";;;");
  // These rows have q1 empty, as NA and as ".". Three empty fields give three separators, and the
  // fourth belongs to the first q2 field.
  for (std::size_t k : {5u, 6u, 7u}) EXPECT_EQ(scales(k).substr(0, 4), ";;;;") << "row " << k;
  EXPECT_EQ(scales(8).substr(0, 4), ";;;;");  // q1 5 never met
}

// The copy is the input byte for byte, with only the new fields put in
// before each row's line end, quoted where the row quotes all its fields.
struct QuotingCase {
  const char* label;
  std::string start;   // before the header: a byte order mark, or nothing
  std::string header;
  std::vector<std::string> rows;  // twelve, cycled
  std::string lineEnd;
  std::string between;  // after a row's line end, e.g. a blank line
  bool lastLineEnd;
  std::string newHeader;
  std::string newRow;  // what each row gets: every row scales the same
};

TEST(ScaledCsv, TheInputIsCopiedByteForByteOutsideTheNewFields) {
  const std::string names = "m1_q1_1;m1_q1_2;m1_q1_3;m1_q2_1;m1_q2_2;m1_q2_3";
  // Takes the names or values joined by ";" and puts `separator` in front of each, with quotes on
  // request: "0;0" with a comma and quotes gives ,"0","0". The result can be appended straight to
  // a row.
  auto fields = [](const std::string& text, char separator, bool quoted) {
    std::string out;
    std::size_t start = 0;
    // The comparison includes the end of the text, so an empty last field would still be written.
    // The loop ends because the last field sets `start` one past the end.
    while (start <= text.size()) {
      std::size_t stop = std::min(text.find(';', start), text.size());
      out += separator;
      if (quoted) out += '"';
      out += text.substr(start, stop - start);
      if (quoted) out += '"';
      start = stop + 1;
    }
    return out;
  };
  const std::string zeros = "0;0;0;0;0;0";
  // All the rows used here have 4 in q1, also written as "004", and a q2 within 0.5..1.5, so both
  // variables fall on step 0 throughout and the one string of zeros fits every row.
  const QuotingCase cases[] = {
      {"quoted everywhere", "", "\"q1\",\"q2\",\"q3\"", {"\"004\",\"1.25\",\"a, b\""}, "\n", "",
       true, fields(names, ',', true), fields(zeros, ',', true)},
      {"quoted everywhere, ; and decimal commas", "", "\"q1\";\"q2\";\"q3\"",
       {"\"004\";\"1,25\";\"a; b\""}, "\r\n", "", true, fields(names, ';', true),
       fields(zeros, ';', true)},
      {"quoted where needed", "", "q1;q2;q3", {"\"004\";1,25;\"a; b\"", "4;1,25;ja"}, "\r\n", "",
       true, fields(names, ';', false), fields(zeros, ';', false)},
      {"a byte order mark and CRLF", "\xEF\xBB\xBF", "q1;q2;q3", {"4;0,5;ja"}, "\r\n", "", true,
       fields(names, ';', false), fields(zeros, ';', false)},
      {"blank lines, no line end at the end", "", "q1,q2,q3", {"4,1.5,ja"}, "\n", "\n", false,
       fields(names, ',', false), fields(zeros, ',', false)},
      {"a line break and quotes in a quoted field", "", "q1,q2,q3",
       {"4,1.25,\"Zeile 1\r\nZeile \"\"2\"\"\""}, "\r\n", "", true, fields(names, ',', false),
       fields(zeros, ',', false)},
      {"blanks around a field", "", "q1,q2,q3", {" 4 , 1.25 , \"ja\" "}, "\n", "", true,
       fields(names, ',', false), fields(zeros, ',', false)},
  };
  for (const QuotingCase& c : cases) {
    // Input and expected output grow side by side from the same pieces and differ in nothing but
    // newHeader and newRow.
    std::string input = c.start + c.header + c.lineEnd + c.between;
    std::string expected = c.start + c.header + c.newHeader + c.lineEnd + c.between;
    // Twelve rows satisfy the codebook's case count; a case with fewer rows repeats them in turn.
    for (std::size_t k = 0; k < 12; ++k) {
      const std::string& row = c.rows[k % c.rows.size()];
      // For a file without a final line end, the last row also goes without the blank line that
      // would follow it.
      const std::string end = k == 11 && !c.lastLineEnd ? "" : c.lineEnd + c.between;
      input += row + end;
      expected += row + c.newRow + end;
    }
    ScratchDir dir;
    WriteText(dir / "survey.csv", input);
    MemoryStage stage;
    try {
      WriteScaledFile(FixtureModel(true), dir / "survey.csv", stage);
    } catch (const ReportError& error) {
      // A refusal is recorded with the case's label and the loop moves on, so that one bad case
      // does not hide the others.
      ADD_FAILURE() << c.label << ": " << error.what();
      continue;
    }
    EXPECT_EQ(stage.files.at("scaled.csv"), expected) << c.label;
  }
}

TEST(ScaledCsv, TheRowEndsOfTheFileAreKept) {
  std::string unix(kSurvey);
  // Removes the carriage return of each CRLF and keeps the line feed; the text loses one pair per
  // round, so the loop ends.
  for (std::size_t at; (at = unix.find("\r\n")) != std::string::npos;) unix.erase(at, 1);
  ScratchDir dir;
  WriteText(dir / "survey.csv", unix);
  MemoryStage stage;
  WriteScaledFile(FixtureModel(true), dir / "survey.csv", stage);
  const std::string& written = stage.files.at("scaled.csv");
  EXPECT_EQ(written.find('\r'), std::string::npos);
  EXPECT_EQ(testing::Lines(written, "\n").size(), 13u);
}

TEST(ScaledCsv, ATsvFileGivesATsvFile) {
  // The ";" within a field of the first row must pass through as plain text, since only tabs
  // separate fields in this format. Eleven more rows bring the cases to twelve.
  std::string tsv = "q1\tq2\tq3\n4\t1.25\tja ; nein\n";
  for (int k = 0; k < 11; ++k) tsv += "1\t3\tja\n";
  ScratchDir dir;
  WriteText(dir / "survey.tsv", tsv);
  MemoryStage stage;
  WriteScaledFile(FixtureModel(true), dir / "survey.tsv", stage);
  const std::vector<std::string> lines = testing::Lines(stage.files.at("scaled.tsv"), "\n");
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "q1\tq2\tq3\tm1_q1_1\tm1_q1_2\tm1_q1_3\tm1_q2_1\tm1_q2_2\tm1_q2_3");
  EXPECT_EQ(lines[1], "4\t1.25\tja ; nein\t0\t0\t0\t0\t0\t0");
}

TEST(ScaledCsv, RefusesFilesThatAreNotTheCodebooks) {
  const std::string survey(kSurvey);
  struct Refused {
    const char* label;
    std::string csv;
    const char* reason;
  };
  // Some cases break more than one rule and so fix the order of the checks. With q3 renamed to q4,
  // the missing q3 is named, not the added q4; the file with a fourth column has a single case,
  // yet its unknown variable is what is reported. Rows are counted with the header, so the short
  // row after twelve cases is row 14.
  const Refused cases[] = {
      {"a case less", survey.substr(0, survey.rfind("3;3;ja")), "11 cases, the codebook counted 12"},
      {"a case more", survey + "1;3;ja\r\n", "13 cases"},
      {"another name", "\xEF\xBB\xBFq1;q2;q4" + survey.substr(survey.find("\r\n")), "no variable q3"},
      {"a column more", "\xEF\xBB\xBFq1;q2;q3;x\r\n1;2;3;4\r\n", "its variable x is not in the codebook"},
      {"a ragged row", survey + "1;3\r\n", "row 14 has 2 fields"},
      {"an open quote", survey + "1;3;\"ja\r\n", "malformed CSV"},
      {"UTF-16", "\xFF\xFEq\0001\000", "UTF-16"},
      {"empty", "", "no header row"},
  };
  for (const Refused& c : cases) {
    ScratchDir dir;
    WriteText(dir / "survey.csv", c.csv);
    MemoryStage stage;
    try {
      WriteScaledFile(FixtureModel(true), dir / "survey.csv", stage);
      ADD_FAILURE() << c.label << ": not refused";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.label << ": " << error.what();
      // The message must begin with the path of the survey, so that the user sees which file was
      // refused.
      EXPECT_EQ(std::string(error.what()).rfind(dir / "survey.csv", 0), 0u) << c.label;
    }
    // Holds also for faults that come to light at the last row, after the output stream was
    // opened: no file may be left in the stage.
    EXPECT_TRUE(stage.files.empty()) << c.label;
  }
}

TEST(ScaledData, RefusesFormatsItCannotWrite) {
  MemoryStage stage;
  // None of these files exists; the extension alone must be enough for the refusal. The .sav path
  // below has an accepted extension and fails because there is nothing to read.
  for (const char* name : {"survey.por", "survey.xpt", "survey.txt", "survey"}) {
    EXPECT_THROW(WriteScaledFile(FixtureModel(true), name, stage), ReportError) << name;
  }
  EXPECT_THROW(WriteScaledFile(FixtureModel(true), "/nonexistent/survey.sav", stage), ReportError);
  EXPECT_TRUE(stage.files.empty());
}

// A write that fails inside the parser's callbacks comes out as the
// report's error, not as a crash or a half file.
TEST(ScaledData, AFailingWriteIsTheReportsError) {
  // A stage whose streams open normally and throw at the first Append, as on a full disk.
  class FullStage : public OutputStage {
   public:
    void Write(const std::string&, std::string_view) override {}
    std::unique_ptr<OutputStream> OpenStream(const std::string&) override {
      class Full : public OutputStream {
        void Append(std::string_view) override { throw ReportError("scaled.csv", 0, "disk full"); }
        void Close() override {}
      };
      return std::make_unique<Full>();
    }
  };
  ScratchDir dir;
  WriteText(dir / "survey.csv", kSurvey);
  FullStage stage;
  try {
    WriteScaledFile(FixtureModel(true), dir / "survey.csv", stage);
    ADD_FAILURE() << "the write did not fail";
  } catch (const ReportError& error) {
    EXPECT_STREQ(error.what(), "scaled.csv: disk full");
  }
}

// What a written .sav or .dta declares: per variable, the name of its
// value labels (empty for none), and the sets' labelled values.
struct Declarations {
  std::vector<std::pair<std::string, std::string>> variables;
  std::map<std::string, int> labelCounts;
  // Stays -1 if the parser never reports metadata, which no real row count equals.
  long rows = -1;
};

// Writes the bytes to a scratch file, since the parser is given a path, and collects what its
// handlers report. The handlers are lambdas without captures, as a C function pointer requires;
// they reach the result through the context pointer, which is `declared`.
Declarations ReadDeclarationsBack(const std::string& bytes, bool stata) {
  ScratchDir dir;
  const std::string path = dir / (stata ? "back.dta" : "back.sav");
  WriteText(path, bytes);
  Declarations declared;
  readstat_parser_t* parser = readstat_parser_init();
  readstat_set_metadata_handler(parser, [](readstat_metadata_t* metadata, void* context) -> int {
    static_cast<Declarations*>(context)->rows = readstat_get_row_count(metadata);
    return READSTAT_HANDLER_OK;
  });
  readstat_set_variable_handler(
      parser, [](int, readstat_variable_t* variable, const char* labels, void* context) -> int {
        static_cast<Declarations*>(context)->variables.emplace_back(
            readstat_variable_get_name(variable), labels != nullptr ? labels : "");
        return READSTAT_HANDLER_OK;
      });
  readstat_set_value_label_handler(
      parser, [](const char* labels, readstat_value_t, const char*, void* context) -> int {
        // Called once per labelled value, so the count under a set's name is the number of its
        // labels.
        ++static_cast<Declarations*>(context)->labelCounts[labels];
        return READSTAT_HANDLER_OK;
      });
  const readstat_error_t error = stata ? readstat_parse_dta(parser, path.c_str(), &declared)
                                       : readstat_parse_sav(parser, path.c_str(), &declared);
  readstat_parser_free(parser);
  EXPECT_EQ(error, READSTAT_OK) << readstat_error_message(error);
  return declared;
}

// A Stata 113 file keeps label-set names in 33-byte fields without a NUL
// where the name fills its field; such a name is read within its field (the
// set of that name does not exist, so the values go unlabelled) and every
// other declaration is copied.
TEST(ScaledReadStat, AStataLabelNameFillingItsFieldIsReadWithinIt) {
  using survey_import::testing::Cell;
  using survey_import::testing::FixtureVariable;
  // Twelve cases again, with numbers running 1, 2, 3, 4 and repeating, to satisfy the codebook's
  // case count.
  std::vector<Cell> numbers, texts;
  for (int k = 0; k < 12; ++k) {
    numbers.push_back(survey_import::testing::Num(1 + k % 4));
    texts.push_back(survey_import::testing::Str(k % 2 == 0 ? "ja" : "nein"));
  }
  FixtureVariable q3 = survey_import::testing::TextVariable("q3", "", texts);
  FixtureVariable q2 = survey_import::testing::NumberVariable("q2", "Zufriedenheit", numbers);
  q2.numberLabels = {{1, "nie"}};
  FixtureVariable q1 = survey_import::testing::NumberVariable("q1", "Vertrauen", numbers);
  q1.numberLabels = {{1, "stimme zu"}, {4, "lehne ab"}};
  ScratchDir dir;
  const std::string path = dir / "full_name.dta";
  // q1 goes last so that its label-set name is the last of the table, with other header data right
  // behind it. The order differs from the codebook's, which the name check allows.
  survey_import::testing::WriteFixture(path, survey_import::testing::FixtureFormat::kDta,
                                       {q3, q2, q1}, 113);
  std::string bytes = testing::ReadText(path);
  // Header 109 bytes, 3 types, 3 names of 33, the sort list of 8, 3
  // formats of 12: the label-set names from byte 255, q1's last.
  ASSERT_EQ(bytes.substr(255 + 33, 5), std::string("l_q2\0", 5));
  // The sum 109 + 3 + 99 + 8 + 36 is 255, and q1 is the third name, 66 bytes further. Finding the
  // known names at these places first makes sure that the next step overwrites the intended field.
  ASSERT_EQ(bytes.substr(255 + 66, 5), std::string("l_q1\0", 5));
  // Fills the 33 bytes without a terminating NUL; the length is unchanged, so nothing after the
  // field moves.
  bytes.replace(255 + 66, 33, std::string(33, 'L'));
  WriteText(path, bytes);
  MemoryStage stage;
  WriteScaledFile(FixtureModel(true), path, stage);
  const Declarations back = ReadDeclarationsBack(stage.files.at("scaled.dta"), true);
  EXPECT_EQ(back.rows, 12);
  // The three variables of the survey and the six new columns.
  ASSERT_EQ(back.variables.size(), 9u);
  EXPECT_EQ(back.variables[0], (std::pair<std::string, std::string>("q3", "")));
  EXPECT_EQ(back.variables[1], (std::pair<std::string, std::string>("q2", "l_q2")));
  // The name of 33 letters matches no label set, so q1 comes out unlabelled, while q2 beside it
  // keeps its set and the one label in it.
  EXPECT_EQ(back.variables[2], (std::pair<std::string, std::string>("q1", "")));
  EXPECT_EQ(back.labelCounts.at("l_q2"), 1);
}


// A Stata 113 header keeps its time stamp as text, which a damaged file can
// fill with a year of six digits. The copy is written, readable, with the
// stamp of its writing instead; a stamp in the usual years is kept.
struct StampCase {
  const char* label;
  std::string stamp;  // the header's 18 bytes
  int copiedYear;     // the copy's year, 0 for the year it is written
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.label; }

class ScaledStataStamp : public ::testing::TestWithParam<StampCase> {};

// Writes a valid file, swaps in the stamp under test, copies the file and reads the year out of
// the copy's own bytes.
TEST_P(ScaledStataStamp, IsKeptOnlyWhenItCanBeWritten) {
  using survey_import::testing::Cell;
  std::vector<Cell> numbers, texts;
  for (int k = 0; k < 12; ++k) {
    numbers.push_back(survey_import::testing::Num(1 + k % 4));
    texts.push_back(survey_import::testing::Str(k % 2 == 0 ? "ja" : "nein"));
  }
  ScratchDir dir;
  const std::string path = dir / "stamped.dta";
  survey_import::testing::WriteFixture(
      path, survey_import::testing::FixtureFormat::kDta,
      {survey_import::testing::TextVariable("q3", "", texts),
       survey_import::testing::NumberVariable("q2", "Zufriedenheit", numbers),
       survey_import::testing::NumberVariable("q1", "Vertrauen", numbers)},
      113);
  std::string bytes = testing::ReadText(path);
  // The stamp follows the 10 bytes of counts and the 81 of the file label.
  ASSERT_EQ(GetParam().stamp.size(), 18u);
  // 10 + 81 gives offset 91. Putting exactly 18 bytes in place of 18 keeps the rest of the header
  // where the parser expects it, which is why the size is asserted first.
  bytes.replace(91, 18, GetParam().stamp);
  WriteText(path, bytes);
  MemoryStage stage;
  WriteScaledFile(FixtureModel(true), path, stage);
  const std::string& copy = stage.files.at("scaled.dta");
  EXPECT_EQ(ReadDeclarationsBack(copy, true).rows, 12);
  // A format 118 copy holds its stamp as "<timestamp>", a length byte, text.
  const std::size_t at = copy.find("<timestamp>");
  ASSERT_NE(at, std::string::npos);
  // The tag is 11 characters long, so the length byte is at 11 and the text starts at 12; 17 is
  // the length of a stamp such as "04 Jan 2019 09:12".
  ASSERT_EQ(copy[at + 11], 17);
  // Day, month and their blanks take 7 characters, so the four digits of the year follow.
  const std::string year = copy.substr(at + 12 + 7, 4);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // A copiedYear of 0 expects the current local year; tm_year counts from 1900.
  const int expected = GetParam().copiedYear != 0 ? GetParam().copiedYear : 1900 + local.tm_year;
  EXPECT_EQ(year, std::to_string(expected)) << copy.substr(at + 12, 17);
}

// The explicit length of 18 keeps the closing NUL in the string. The longer years are balanced by
// a shorter time, "1:2" or "9:12", so that the text still has 17 characters.
INSTANTIATE_TEST_SUITE_P(
    Stamps, ScaledStataStamp,
    ::testing::Values(StampCase{"UsualYear", std::string("04 Jan 2019 09:12\0", 18), 2019},
                      StampCase{"SixDigitYear", std::string("04 Jan 202709 1:2\0", 18), 0},
                      StampCase{"FiveDigitYear", std::string("04 Jan 10000 9:12\0", 18), 0}));

}  // namespace
}  // namespace report
