/*
 * Runs the import as a command on small fixture surveys and judges it by its exit code, its
 * messages and the files it leaves. A test builds its input in a temporary directory, passes an
 * argument list to RunImportCommand, and reads the output back through CaseLines and the support
 * parsers. Exit code 0 means success, 1 a failed input or output, and 2 a usage error. The
 * table-driven tests that succeed number their output directories by row, and some checks after a
 * loop open such a directory by number, so the order of those rows matters.
 */
#include "import/importer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "import/test_support.h"
#include "testing/fake_platform.h"

namespace survey_import {
namespace {

using namespace testing;  // the fixture surveys and their cells

// Plain, case-sensitive substring search. An empty part is found in every text, so it cannot stand
// for "no message expected".
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The name is the short one from the variable list: "A1" reads KARTEA1. Entry k belongs to case k
// + 1, and a case without an answer is an empty string, so the entries stay aligned with the
// cases.
std::vector<std::string> CaseLines(const std::string& dir, const std::string& name) {
  return testing::CrLfLines(testing::ReadFile(dir + "/KARTE" + name));
}

// A small survey with one variable per rule: kept codes, a constant, a
// variable with too many values, strings, SPSS user-missing values.
std::vector<FixtureVariable> MixedSurvey() {
  // The order of these four variables decides the names the tests expect. By default respondent_id
  // is skipped for its 30 distinct values, so q1, wave and region become A1, A2 and A3; where an
  // option keeps respondent_id, it takes A1 and the others move up by one.
  std::vector<FixtureVariable> variables;
  variables.push_back(testing::NumberVariable("respondent_id", "Laufende Nummer", {}));
  variables.push_back(testing::NumberVariable("q1", "Zufriedenheit", {}));
  variables.push_back(testing::NumberVariable("wave", "Welle", {}));
  variables.push_back(testing::TextVariable("region", "Region", {}));
  for (int k = 0; k < 30; ++k) {
    variables[0].cells.push_back(Num(1000 + k));
    // Ten cases repeat as 1, 2, 3, 9, missing, 1, 2, 3, 4, 5. Over 30 cases the value 9 and the
    // missing value therefore occur three times each, and the codebook counts below rely on that.
    variables[1].cells.push_back(k % 10 == 3 ? Num(9) : k % 10 == 4 ? Miss() : Num(k % 5 + 1));
    variables[2].cells.push_back(Num(2));
    variables[3].cells.push_back(Str(k % 3 == 0 ? "Nord" : k % 3 == 1 ? "Sued" : "West"));
  }
  // Declaring 9 missing takes it out of the categories, so the highest category is 5 and 9 is
  // recoded to the special code 6. The label below stays tied to the original value 9.
  variables[1].missingValues = {9};
  variables[1].numberLabels = {{1, "sehr zufrieden"}, {9, "keine Angabe"}};
  return variables;
}

TEST(ImportRunTest, WritesEveryFileForASurvey) {
  testing::TempDir dir;
  std::string input = dir / "survey.sav";
  std::string out = dir / "out";
  testing::WriteFixture(input, FixtureFormat::kSav, MixedSurvey());
  testing::RunResult run = testing::RunImportCommand({input, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The listing is compared as a whole, so an additional file fails the test just as a missing one
  // does.
  EXPECT_EQ(testing::ListDir(out),
            (std::vector<std::string>{"CODEBOOK.csv", "KARTEA1", "KARTEA2", "KARTEA3",
                                      "LABELS.TXT", "VARS.TXT", "answers.txt"}));
  EXPECT_TRUE(Contains(run.err, "skipped respondent_id: 30 distinct values, more than 20"))
      << run.err;
  EXPECT_TRUE(Contains(run.err, "wave is constant")) << run.err;
  EXPECT_TRUE(Contains(run.err, "3 of 4 variables, 30 cases")) << run.err;

  // The numbers are the imported variables and the cases: the skipped respondent_id is not
  // counted, which leaves 3 variables and 30 cases.
  EXPECT_EQ(testing::ReadFile(out + "/answers.txt"), "d:VARS.TXT\r\n3\r\n30\r\n1\r\n");
  auto records = testing::ReadListRecords(testing::ReadFile(out + "/VARS.TXT"));
  // Asserted rather than expected, because the lines below index the records without a bounds
  // check.
  ASSERT_EQ(records.size(), 3u);
  // The fourth field is the first special code and the fifth the highest category code: q1 has
  // categories up to 5 and its special code at 6. The two records below have no special code and
  // carry 9 there. The 2 for wave is its single value, not a count of its categories.
  EXPECT_EQ(records[0], (std::array<std::string, 6>{"A1", "1", "1", "6", "5",
                                                    "q1: Zufriedenheit"}));
  EXPECT_EQ(records[1], (std::array<std::string, 6>{"A2", "1", "1", "9", "2", "wave: Welle"}));
  EXPECT_EQ(records[2], (std::array<std::string, 6>{"A3", "1", "1", "9", "3", "region: Region"}));

  std::vector<std::string> q1 = CaseLines(out, "A1");
  ASSERT_EQ(q1.size(), 30u);
  for (std::size_t k = 0; k < q1.size(); ++k) {
    // Worked through: k = 3 held 9 and becomes 6, k = 4 is missing and becomes an empty line, and
    // k = 8 gives 8 % 5 + 1 = 4.
    std::string expected = k % 10 == 3 ? "6" : k % 10 == 4 ? "" : std::to_string(k % 5 + 1);
    EXPECT_EQ(q1[k], expected) << "case " << k + 1;
  }
  // The constant keeps its own code 2; whole numbers are not renumbered from 1.
  EXPECT_EQ(CaseLines(out, "A2"), std::vector<std::string>(30, "2"));
  std::vector<std::string> region = CaseLines(out, "A3");
  // Texts have no code of their own and are numbered from 1: Nord, Sued and West, the first three
  // cases, become 1, 2 and 3.
  EXPECT_EQ(region[0], "1");
  EXPECT_EQ(region[1], "2");
  EXPECT_EQ(region[2], "3");

  EXPECT_EQ(testing::CrLfLines(testing::ReadFile(out + "/LABELS.TXT")),
            (std::vector<std::string>{"V A1 Zufriedenheit", "V A2 Welle", "V A3 Region"}));

  std::string codebook = testing::ReadFile(out + "/CODEBOOK.csv");
  auto id = testing::CodebookRows(codebook, "respondent_id");
  // A skipped variable has just its own row, with no rows for the 30 values it was skipped for.
  ASSERT_EQ(id.size(), 1u);
  EXPECT_EQ(id[0][3], "skipped");
  auto q1Rows = testing::CodebookRows(codebook, "q1");
  ASSERT_EQ(q1Rows.size(), 8u);  // the variable, codes 1..5, special 6, no answer
  EXPECT_EQ(q1Rows[0][5], "variable");
  EXPECT_EQ(q1Rows[1][7], "1");
  EXPECT_EQ(q1Rows[1][8], "sehr zufrieden");
  // From the sixth field on, a row gives its kind, the new code, the original value, the label and
  // the number of cases. Here 9 became 6 in the three cases k = 3, 13 and 23.
  EXPECT_EQ(q1Rows[6], (std::vector<std::string>{"A1", "q1", "", "", "", "special", "6", "9",
                                                 "keine Angabe", "3"}));
  EXPECT_EQ(q1Rows[7][5], "no answer");
  // The missing cells are k = 4, 14 and 24.
  EXPECT_EQ(q1Rows[7][9], "3");
  auto wave = testing::CodebookRows(codebook, "wave");
  EXPECT_TRUE(Contains(wave.at(0)[4], "constant"));
  auto region_rows = testing::CodebookRows(codebook, "region");
  // Row 0 describes the variable itself, so categories start at row 1. The call to at() throws on
  // a missing row, where plain indexing would read past the end.
  EXPECT_EQ(region_rows.at(1)[7], "Nord");
  EXPECT_EQ(region_rows.at(3)[7], "West");
  // The status column holds a variable's status and nothing else.
  for (const auto& row : testing::ParseCsv(codebook)) {
    // The heading row is part of the parsed table and has "kind" in this column, so it is exempt
    // along with the variable rows.
    if (row.at(5) != "variable" && row.at(5) != "kind") {
      EXPECT_EQ(row.at(3), "") << row.at(5);
    }
  }
}

TEST(ImportRunTest, OptionsShapeTheImport) {
  testing::TempDir dir;
  std::string input = dir / "survey.sav";
  testing::WriteFixture(input, FixtureFormat::kSav, MixedSurvey());
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> files;  // the case files written
    std::vector<std::string> inErr;
  };
  // Row n writes to the directory "out" + n, and the checks after the loop open out1 and out5. Add
  // new rows at the end, or adjust those names.
  const Case cases[] = {
      {"bands instead of skipping", {"--bands", "3"}, {"KARTEA1", "KARTEA2", "KARTEA3", "KARTEA4"},
       {"4 of 4 variables"}},
      {"select with a pattern", {"--select", "q*,reg*"}, {"KARTEA1", "KARTEA2"},
       {"2 of 4 variables"}},
      {"exclude", {"--exclude", "wave", "--max-categories", "40"},
       {"KARTEA1", "KARTEA2", "KARTEA3"}, {"3 of 4 variables"}},
      {"original names", {"--names", "original", "--exclude", "resp*"},
       {"KARTEq1", "KARTEregion", "KARTEwave"},
       {"name region is longer than two characters"}},
      // Seven cases leave the identifier seven values: within the limit.
      {"fewer cases", {"--cases", "7"}, {"KARTEA1", "KARTEA2", "KARTEA3", "KARTEA4"},
       {"4 of 4 variables, 7 cases"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The increment comes first, so the first row writes to out1 and not out0.
    std::string out = dir / ("out" + std::to_string(++n));
    std::vector<std::string> args = c.options;
    args.push_back(input);
    args.push_back(out);
    testing::RunResult run = testing::RunImportCommand(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> files;
    for (const std::string& name : testing::ListDir(out)) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. It drops the four files that do not depend on the variables' names.
      if (name.rfind("KARTE", 0) == 0) files.push_back(name);
    }
    EXPECT_EQ(files, c.files);
    for (const std::string& part : c.inErr) EXPECT_TRUE(Contains(run.err, part)) << run.err;
  }

  // Banded identifiers: three bands of ten cases each, in input order.
  std::vector<std::string> banded = CaseLines(dir / "out1", "A1");
  // respondent_id runs from 1000 to 1029 and comes first in the survey, so its bands are in A1.
  // Cases 1 to 10 fall in band 1, 11 to 20 in band 2 and 21 to 30 in band 3; the checks sit on the
  // edges of the bands.
  ASSERT_EQ(banded.size(), 30u);
  EXPECT_EQ(banded[0], "1");
  EXPECT_EQ(banded[9], "1");
  EXPECT_EQ(banded[10], "2");
  EXPECT_EQ(banded[29], "3");
  // The limit shortens the case files as well as the count in answers.txt, so the two must agree
  // on seven.
  EXPECT_EQ(CaseLines(dir / "out5", "A1").size(), 7u);
  EXPECT_EQ(testing::ReadFile(dir / "out5/answers.txt"), "d:VARS.TXT\r\n4\r\n7\r\n1\r\n");
}

TEST(ImportRunTest, ExtendedMissingAsSpecialCodesOrDropped) {
  testing::TempDir dir;
  std::string input = dir / "extended.dta";
  FixtureVariable q = testing::NumberVariable(
      "q1", "Frage", {Num(1), Tag('a'), Num(3), Tag('b'), Miss(), Num(2), Tag('a')});
  // The second variable is there because an import with fewer than two usable variables is
  // refused.
  FixtureVariable r = testing::NumberVariable("q2", "", {Num(1), Num(2), Num(1), Num(2), Num(1),
                                                          Num(2), Num(1)});
  testing::WriteFixture(input, FixtureFormat::kDta, {q, r});

  ASSERT_EQ(testing::RunImportCommand({input, dir / "special"}).exitCode, 0);
  // The highest category is 3, so .a becomes 4 and .b becomes 5, the same code at both places
  // where .a occurs. The plain missing value in the fifth case has no tag and stays an empty line.
  EXPECT_EQ(CaseLines(dir / "special", "A1"),
            (std::vector<std::string>{"1", "4", "3", "5", "", "2", "4"}));
  auto special = testing::ReadListRecords(testing::ReadFile(dir / "special/VARS.TXT"));
  // The first special code, followed by the highest category code.
  EXPECT_EQ(special.at(0)[3], "4");
  EXPECT_EQ(special.at(0)[4], "3");

  ASSERT_EQ(testing::RunImportCommand({"--missing", "drop", input, dir / "drop"}).exitCode, 0);
  // With "drop" the tagged values become empty lines like the plain missing one, so the cases keep
  // their positions and the file still has seven lines.
  EXPECT_EQ(CaseLines(dir / "drop", "A1"),
            (std::vector<std::string>{"1", "", "3", "", "", "2", ""}));
  auto dropped = testing::CodebookRows(testing::ReadFile(dir / "drop/CODEBOOK.csv"), "q1");
  // Rows 1 to 3 are the categories 1, 2 and 3, so the first dropped value is in row 4. It is
  // listed under its original tag although no code was given to it.
  EXPECT_EQ(dropped.at(4)[5], "dropped");
  EXPECT_EQ(dropped.at(4)[7], ".a");
}

TEST(ImportRunTest, OutputIsAllOrNothing) {
  testing::TempDir dir;
  std::string input = dir / "s.csv";
  testing::WriteFile(input, "a,b\n1,2\n2,1\n");

  // An existing directory with a file in it is left alone.
  std::string full = dir / "full";
  std::filesystem::create_directory(full);
  testing::WriteFile(full + "/keep.txt", "mine");
  testing::RunResult refused = testing::RunImportCommand({input, full});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(Contains(refused.err, full + ": exists and is not empty")) << refused.err;
  // Comparing the full listing shows both that the old file survived and that nothing was added
  // beside it.
  EXPECT_EQ(testing::ListDir(full), std::vector<std::string>{"keep.txt"});

  // An empty one is filled, under either spelling.
  std::string empty = dir / "empty";
  std::filesystem::create_directory(empty);
  EXPECT_EQ(testing::RunImportCommand({input, empty + "/"}).exitCode, 0);
  EXPECT_TRUE(testing::Exists(empty + "/VARS.TXT"));

  // Neither run left a temporary directory behind.
  EXPECT_EQ(testing::ListDir(dir.path()),
            (std::vector<std::string>{"empty", "full", "s.csv"}));

  testing::RunResult noParent = testing::RunImportCommand({input, dir / "no/such/out"});
  // A missing parent is a failure of the output, hence 1; the empty name below is caught as a
  // usage error, hence 2.
  EXPECT_EQ(noParent.exitCode, 1);
  EXPECT_TRUE(Contains(noParent.err, "does not exist")) << noParent.err;

  // An empty OUTDIR name is a usage error, not a crash.
  EXPECT_EQ(testing::RunImportCommand({input, ""}).exitCode, 2);

  // "." in an empty current directory: the files arrive in that very
  // directory, which is not replaced.
  std::string here = dir / "here";
  std::filesystem::create_directory(here);
  // The inode number tells the directory itself from another one put in its place under the same
  // path, which a check of the path could not do.
  struct stat before {};
  stat(here.c_str(), &before);
  // The current directory belongs to the whole process. It is put back before anything is checked,
  // so that later tests and the removal of the temporary directory do not run from inside it.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(here);
  testing::RunResult dot = testing::RunImportCommand({input, "."});
  // Listed while "." still means the output directory; after the change back it would name another
  // one.
  std::vector<std::string> seen = testing::ListDir(".");
  std::filesystem::current_path(previous);
  EXPECT_EQ(dot.exitCode, 0) << dot.err;
  // Two case files, for a and b, and the four fixed files.
  EXPECT_EQ(seen.size(), 6u);
  struct stat after {};
  stat(here.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);

  // A place no directory can be made in is refused before the input is
  // looked at (the input here does not even exist).
  testing::RunResult unwritable =
      testing::RunImportCommand({dir / "missing.sav", "/proc/merovant-import-out"});
  // This depends on the staging directory being made before the input is opened. If that order
  // changed, the message would be about missing.sav instead.
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_TRUE(Contains(unwritable.err, "/proc/merovant-import-out: cannot be made")) << unwritable.err;
  EXPECT_FALSE(Contains(unwritable.err, "missing.sav")) << unwritable.err;
}

TEST(ImportRunTest, ReadsFromAPipe) {
  // Writing to a pipe whose reader has closed raises SIGPIPE, which by default ends the whole test
  // process. Ignored, it makes the write fail, and the exit code of the import can still be
  // checked.
  signal(SIGPIPE, SIG_IGN);
  testing::TempDir dir;
  std::string sav = dir / "survey.sav";
  testing::WriteFixture(sav, FixtureFormat::kSav, MixedSurvey());
  const std::pair<std::string, std::string> inputs[] = {
      {"pipe.sav", testing::ReadFile(sav)}, {"pipe.csv", "a,b\n1,2\n2,1\n"}};
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    std::string fifo = dir / name;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a named pipe for writing waits until a reader opens it, so the writer needs a thread
    // of its own while the import runs in this one. The thread borrows fifo and bytes, which last
    // until the end of this pass through the loop.
    std::thread writer([&fifo, &bytes] {
      // Errors are the reader's to report; a writer left alone would block.
      if (std::FILE* pipe = std::fopen(fifo.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), pipe);
        std::fclose(pipe);
      }
    });
    testing::RunResult run = testing::RunImportCommand({fifo, dir / ("out-" + name)});
    // Has to come before the end of the loop body, and no assertion that returns early may stand
    // between the start of the thread and this line: destroying a thread that was not joined
    // terminates the process.
    writer.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(testing::Exists(dir / ("out-" + name) + "/VARS.TXT"));
  }
  // Standard input has no extension to tell its format: refused, and the
  // message says what works instead.
  testing::RunResult dash = testing::RunImportCommand({"-", dir / "out-dash"});
  EXPECT_EQ(dash.exitCode, 2);
  EXPECT_TRUE(Contains(dash.err, "standard input is not read")) << dash.err;
  EXPECT_TRUE(Contains(dash.err, "named pipe")) << dash.err;
  // The refusal comes before the staging directory is made, so there is nothing to clean up.
  EXPECT_FALSE(testing::Exists(dir / "out-dash"));
}

TEST(ImportRunTest, SurveyOptionsOnCsv) {
  testing::TempDir dir;
  // The rows are deliberately not sorted by code. The order has to come from the code column,
  // giving "stimme nicht zu" 1, "teils" 2 and "stimme zu" 3; by position in the file "stimme zu"
  // would be 1.
  testing::WriteFile(dir / "levels.csv", "code,text\n3,stimme zu\n1,stimme nicht zu\n2,teils\n");
  struct Case {
    const char* what;
    std::string csv;
    std::vector<std::string> options;
    std::vector<std::string> imported;  // original names, in list order
    std::string variable;               // whose case lines are checked
    std::vector<std::string> lines;
    std::vector<std::string> inErr;
  };
  // The answers in q5 are the same for the rows that use this text. With the order "stimme nicht
  // zu", "teils", "stimme zu" they become 2, 3, 4, 1, where 4 is the special code after the three
  // categories. In q6, declaring 8 and 9 missing leaves the categories 1 and 2 and moves 8 and 9
  // to the special codes 3 and 4.
  const std::string likert =
      "id,q5,q6\n1,teils,8\n2,stimme zu,9\n3,weiß nicht,1\n4,stimme nicht zu,2\n";
  // The row number names the output directory: the checks after the loop expect the weight in out5
  // and the banded dates in out7, so rows inserted before those shift them.
  const Case cases[] = {
      {"select keeps its order", "a,b,c\n1,1,1\n2,2,2\n", {"--select", "c,a"}, {"c", "a"}, "c",
       {"1", "2"}, {}},
      {"an order given inline, a text declared missing",
       likert, {"--order", "q5=stimme nicht zu,teils,stimme zu", "--missing-values",
                "q5=weiß nicht;q6=8,9", "--exclude", "id"},
       {"q5", "q6"}, "q5", {"2", "3", "4", "1"}, {}},
      {"an order from a value-label file", likert, {"--order", "q5=@" + dir / "levels.csv",
                                                    "--exclude", "id"},
       {"q5", "q6"}, "q5", {"2", "3", "4", "1"}, {"1 texts not in --order (such as 'weiß nicht')"}},
      {"missing values for every variable", likert, {"--missing-values", "8,9", "--exclude", "id"},
       {"q5", "q6"}, "q6", {"3", "4", "1", "2"}, {}},
      {"a weight named", "w,a,b\n1.5,1,2\n0.5,2,1\n", {"--weight", "w"}, {"a", "b"}, "a",
       {"1", "2"}, {"w is the weight variable", "merovant counts cases unweighted"}},
      {"a date column is skipped", "d,a,b\n2024-03-01,1,2\n2024-03-02,2,1\n", {}, {"a", "b"}, "a",
       {"1", "2"}, {"skipped d: dates (ISO date) are not categories"}},
      {"or cut into bands", "d,a\n2024-03-01,1\n2024-03-02,2\n", {"--bands", "2"}, {"d", "a"}, "d",
       {"1", "2"}, {}},
      {"selection by label patterns on a file whose columns have no labels",
       "a,b,c\n1,1,1\n2,2,2\n", {"--select-label", "*", "--select", "b"}, {"b", "a", "c"}, "b",
       {"1", "2"}, {}},
      {"a separator and decimal commas", "a|b\n1,5|1\n2,5|2\n", {"--separator", "|",
                                                                   "--decimal-comma"},
       {"a", "b"}, "a", {"1", "2"}, {}},
      // Without "k.A." the column holds numbers: their codes are kept.
      {"a text declared missing among numbers", "a,b\n1,1\n5,2\nk.A.,1\n",
       {"--missing-values", "k.A."}, {"a", "b"}, "a", {"1", "5", "6"}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string input = dir / ("in" + std::to_string(++n) + ".csv");
    testing::WriteFile(input, c.csv);
    std::string out = dir / ("out" + std::to_string(n));
    std::vector<std::string> args = c.options;
    args.push_back(input);
    args.push_back(out);
    testing::RunResult run = testing::RunImportCommand(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> imported;
    std::string name;
    auto records = testing::ReadListRecords(testing::ReadFile(out + "/VARS.TXT"));
    for (const auto& record : records) {
      // The last field is the original name, then a colon and the label. Without a colon find()
      // returns npos and substr() keeps the whole field, which covers columns that have no label.
      std::string original = record[5].substr(0, record[5].find(':'));
      imported.push_back(original);
      // The short name depends on the position in the list, so it is looked up here and not
      // written into the table: with "c,a" selected, c is A1.
      if (original == c.variable) name = record[0];
    }
    EXPECT_EQ(imported, c.imported);
    EXPECT_EQ(CaseLines(out, name), c.lines);
    for (const std::string& part : c.inErr) EXPECT_TRUE(Contains(run.err, part)) << run.err;
  }
  // The weight is in the codebook, with its status.
  auto weight = testing::CodebookRows(testing::ReadFile(dir / "out5/CODEBOOK.csv"), "w");
  // The weight is not among the imported variables, yet the codebook covers the columns of the
  // input and not just the imported ones.
  EXPECT_EQ(weight.at(0)[3], "weight");
  // Banded dates are listed as dates.
  auto dates = testing::CodebookRows(testing::ReadFile(dir / "out7/CODEBOOK.csv"), "d");
  EXPECT_EQ(dates.at(1)[7], "2024-03-01");
}

// An option naming a variable the survey does not have would do nothing:
// the run ends as a usage error naming the option, the name and the
// nearest names, and writes nothing. A declared missing value that never
// occurs is only a warning.
TEST(ImportRunTest, OptionNamesMatchingNoVariable) {
  testing::TempDir dir;
  std::string input = dir / "survey.sav";
  testing::WriteFixture(input, FixtureFormat::kSav, MixedSurvey());
  struct Case {
    std::vector<std::string> options;
    int exitCode;
    std::vector<std::string> inErr;
  };
  // Matching ignores case: the row that excludes "Q1" succeeds because the survey has q1. It
  // leaves wave and region, the two variables an import needs at least. Its empty message list
  // means that the messages are not checked there.
  const Case cases[] = {
      {{"--missing-values", "qq1=9"}, 2,
       {"merovant-import: --missing-values qq1: no variable has that name (nearest: q1)"}},
      {{"--order", "qq2=a,b"}, 2, {"--order qq2: no variable has that name"}},
      {{"--exclude", "qq1"}, 2, {"--exclude qq1: no variable has that name (nearest: q1)"}},
      {{"--select", "q1,wave,nosuch"}, 2, {"--select nosuch: no variable has that name"}},
      {{"--weight", "wave2"}, 2, {"--weight wave2: no variable has that name (nearest: wave)"}},
      // Every problem is told before the run ends.
      {{"--exclude", "regoin", "--missing-values", "q1=8;qq1=9"}, 2,
       {"--exclude regoin: no variable has that name (nearest: region)",
        "--missing-values qq1: no variable has that name",
        "warning: --missing-values q1=8: 8 never occurs in q1"}},
      {{"--missing-values", "q1=8,9", "--exclude", "Q1"}, 0, {}},
      {{"--missing-values", "q1=8,9"}, 0, {"warning: --missing-values q1=8: 8 never occurs in q1"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    std::string out = dir / ("out" + std::to_string(++n));
    std::vector<std::string> args = c.options;
    args.push_back(input);
    args.push_back(out);
    testing::RunResult run = testing::RunImportCommand(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    for (const std::string& part : c.inErr) EXPECT_TRUE(Contains(run.err, part)) << run.err;
    // One check for both outcomes: the directory must exist after a success and must not exist
    // after a usage error.
    EXPECT_EQ(testing::Exists(out), c.exitCode == 0);
  }
}

// A variable of fewer than three categories can form no three-step scale:
// one warning for it, and its codebook status says so; special codes are
// no categories.
TEST(ImportRunTest, FewCategoriesAreNamed) {
  testing::TempDir dir;
  testing::WriteFile(dir / "in.csv",
                     "one,two,two_and_missing,three\n"
                     "1,1,1,1\n1,2,2,2\n1,1,9,3\n1,2,9,1\n");
  testing::RunResult run = testing::RunImportCommand(
      {"--missing-values", "two_and_missing=9", dir / "in.csv", dir / "out"});
  // Declared missing, the two nines of two_and_missing become special codes, which leaves it the
  // categories 1 and 2. Without that option it would have three and get no warning.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string codebook = testing::ReadFile(dir / "out/CODEBOOK.csv");
  struct Case {
    const char* variable;
    const char* warning;  // empty: none
    const char* status;
  };
  for (const Case& c : {Case{"one", "one is constant (one value only): merovant can form no scale",
                             "imported, fewer than three categories"},
                        Case{"two", "two has only two categories",
                             "imported, fewer than three categories"},
                        Case{"two_and_missing", "two_and_missing has only two categories",
                             "imported, fewer than three categories"},
                        Case{"three", "", "imported"}}) {
    SCOPED_TRACE(c.variable);
    // The trailing space ends the name, so that a search for "two" does not also count the warning
    // about two_and_missing.
    const std::string name = std::string("warning: ") + c.variable + " ";
    std::size_t warnings = 0;
    // Counts the occurrences instead of testing for one, since a constant variable also has fewer
    // than three categories and must still be warned about just once.
    for (std::size_t at = run.err.find(name); at != std::string::npos; at = run.err.find(name, at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(warnings, *c.warning ? 1u : 0u) << run.err;
    if (*c.warning) {
      EXPECT_TRUE(Contains(run.err, c.warning)) << run.err;
    }
    EXPECT_EQ(testing::CodebookRows(codebook, c.variable).at(0)[3], c.status);
  }
}

TEST(ImportRunTest, BadInputsFailCleanly) {
  testing::TempDir dir;
  std::string good = dir / "good.sav";
  std::vector<FixtureVariable> survey = MixedSurvey();
  for (int k = 0; k < 2000; ++k) {
    // Appends 2000 copies of the variable's own first cell, which keeps the columns equally long
    // at 2030 cases and adds no new distinct values.
    for (FixtureVariable& variable : survey) variable.cells.push_back(variable.cells[0]);
  }
  testing::WriteFixture(good, FixtureFormat::kSav, survey);
  std::string sav = testing::ReadFile(good);

  struct Case {
    const char* what;
    const char* file;
    std::string bytes;  // not written when empty and the file must not exist
    // Needed beside bytes, because an empty text is also the content of the files that are meant
    // to exist and be empty.
    bool write;
    const char* reason;
  };
  FixtureVariable labelled = testing::NumberVariable("q1", "", {});
  FixtureVariable other = testing::NumberVariable("q2", "", {});
  for (int k = 0; k < 20; ++k) {
    labelled.cells.push_back(Num(k % 3 + 1));
    other.cells.push_back(Num(k % 2));
  }
  labelled.numberLabels = {{1, "stimme zu"}, {2, "teils"}, {3, "stimme nicht zu"}};
  testing::WriteFixture(dir / "labelled.dta", FixtureFormat::kDta, {labelled, other});
  std::string dta = testing::ReadFile(dir / "labelled.dta");
  // Versions before 117 have no end tag: their label tables are walked.
  FixtureVariable text = testing::TextVariable("t", "", {});
  for (int k = 0; k < 20; ++k) text.cells.push_back(Str(k % 2 ? "ja" : "nein, nie"));
  // Overwrites the file written above, whose bytes are already held in dta. The text variable
  // gives this file string data as well as numbers and value labels.
  testing::WriteFixture(dir / "labelled.dta", FixtureFormat::kDta, {labelled, text, other}, 113);
  std::string dta113 = testing::ReadFile(dir / "labelled.dta");
  // Shows that the uncut file is imported. Without this, the rows that cut it could pass because
  // the fixture itself was unreadable.
  testing::RunResult whole = testing::RunImportCommand({dir / "labelled.dta", dir / "whole"});
  EXPECT_EQ(whole.exitCode, 0) << whole.err;
  // Removed with the fixture below, since the listing after the loop expects good.sav to be the
  // only entry left.
  std::filesystem::remove_all(dir / "whole");
  std::filesystem::remove(dir / "labelled.dta");
  // Both columns of this text get 30 distinct values, more than the default limit of 20, so
  // nothing usable remains. In the other one a has the values 0 to 2 and id has 30 texts, so a
  // alone is usable.
  std::string wide = "id,q\n";
  std::string single = "a,id\n";
  for (int k = 0; k < 30; ++k) {
    wide += std::to_string(k) + "," + std::to_string(k) + "\n";
    single += std::to_string(k % 3) + ",x" + std::to_string(k) + "\n";
  }
  const Case cases[] = {
      {"a truncated .sav", "cut.sav", sav.substr(0, sav.size() * 2 / 3), true, "SPSS"},
      {"a .sav cut in its header", "head.sav", sav.substr(0, 64), true, "SPSS"},
      {"a CSV with ragged rows", "ragged.csv", "a,b\n1,2\n3\n", true,
       "row 3 has 1 field, the header has 2"},
      {"a CSV with a quote left open", "open.csv", "a,b\n1,\"2\n", true, "malformed CSV"},
      {"an empty file", "empty.csv", "", true, "is empty"},
      {"an empty .dta", "empty.dta", "", true, "is empty"},
      {"a header and no cases", "header.csv", "a,b\r\n", true, "has no cases"},
      {"an unknown format", "survey.xlsx", "PK\x03\x04", true, "unknown format '.xlsx'"},
      {"no extension", "survey", "a\n1\n", true, "unknown format (no extension)"},
      {"a missing file", "missing.sav", "", false, "cannot be read"},
      {"every variable skipped", "wide.csv", wide, true,
       "no usable variable: every selected one is skipped"},
      {"garbage named .dta", "garbage.dta", std::string(5000, '\x7f'), true, "Stata"},
      {"a .dta cut 34 bytes before its end", "cut34.dta", dta.substr(0, dta.size() - 34), true,
       "truncated or damaged"},
      {"a .dta cut 80 bytes before its end", "cut80.dta", dta.substr(0, dta.size() - 80), true,
       "truncated or damaged"},
      {"a version 113 .dta cut 34 bytes before its end", "old34.dta",
       dta113.substr(0, dta113.size() - 34), true, "truncated or damaged (value labels)"},
      {"a version 113 .dta cut in its data", "old-data.dta",
       dta113.substr(0, dta113.size() / 2), true, "Stata"},
      {"a single usable variable", "single.csv", single, true,
       "at least two variables are needed, and only a is usable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string input = dir / c.file;
    if (c.write) testing::WriteFile(input, c.bytes);
    // The same output name serves the whole table. That works because no run may create it; one
    // left behind would fail the check below.
    std::string out = dir / "out";
    testing::RunResult run = testing::RunImportCommand({input, out});
    EXPECT_EQ(run.exitCode, 1);
    // The message has to name the input, not the output directory, after the program's prefix.
    EXPECT_TRUE(Contains(run.err, "merovant-import: " + input + ": ")) << run.err;
    EXPECT_TRUE(Contains(run.err, c.reason)) << run.err;
    EXPECT_FALSE(testing::Exists(out));
    if (c.write) std::filesystem::remove(input);
  }
  // Nothing of any failed run is left.
  EXPECT_EQ(testing::ListDir(dir.path()), std::vector<std::string>{"good.sav"});

  testing::RunResult none =
      testing::RunImportCommand({"--select-label", "nosuch", good, dir / "out"});
  // A label pattern that matches nothing is not a misspelled variable name: the run gets as far as
  // counting the selected columns and ends with 1, where an unknown name in --select ends with 2.
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(Contains(none.err, "no usable variable: none is selected")) << none.err;
}

// A disk that fails while the files are written or put in place: the error
// names OUTDIR and the file, and nothing of the import is left, neither a
// staging directory nor a partial OUTDIR.
TEST(ImportRunTest, FailingDiskLeavesNothing) {
  using testing_support::FaultOp;
  struct Case {
    const char* what;
    bool existing;  // OUTDIR is there, empty, before the import
    FaultOp op;
    // Which matching call fails, counted from 1. A 3 with kRename lets two files be moved in
    // first, so that there is something to take back.
    int nth;
    int error;
    const char* pathPart;
    // Whether later matching calls fail too. Set in the last row, it also blocks the renames that
    // would move the files back.
    bool sticky;
    std::size_t keep;
    std::string reason;
  };
  // The three columns of the input give KARTEA1 to KARTEA3. Rows without an existing OUTDIR put
  // the staging directory in place with one rename, while rows with one move the files in singly,
  // which is why the third rename matters there.
  const Case cases[] = {
      {"a disk full in the middle of a case file", false, FaultOp::kWrite, 1, ENOSPC, "KARTEA2",
       false, 3, "cannot write KARTEA2: No space left on device"},
      {"a write error in the last file", true, FaultOp::kWrite, 1, EIO, "CODEBOOK.csv", false, 0,
       "cannot write CODEBOOK.csv: Input/output error"},
      {"a close that reports a failed write", false, FaultOp::kClose, 1, EIO, "VARS.TXT", false, 0,
       "cannot write VARS.TXT: Input/output error"},
      {"a failing close in an existing OUTDIR", true, FaultOp::kClose, 1, ENOSPC, "LABELS.TXT",
       false, 0, "cannot write LABELS.TXT: No space left on device"},
      {"the staging directory cannot become OUTDIR", false, FaultOp::kRename, 1, EIO, "out",
       false, 0, "cannot be put in place: Input/output error"},
      {"the third file cannot be moved in", true, FaultOp::kRename, 3, ENOSPC, "out", false, 0,
       "cannot be put in place: No space left on device"},
      {"nor can the files moved in go back", true, FaultOp::kRename, 3, EIO, "out", true, 0,
       "cannot be put in place: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, so that what a failed run left behind cannot be mistaken for the
    // work of the next.
    testing::TempDir dir;
    std::string input = dir / "s.csv";
    testing::WriteFile(input, "a,b,c\n1,2,1\n2,1,2\n");
    std::string out = dir / "out";
    if (c.existing) std::filesystem::create_directory(out);
    testing_support::FakePlatform platform;
    platform.Fail(c.op, c.nth, c.error, c.pathPart, c.sticky, c.keep);
    testing::RunResult run = testing::RunImportCommand({input, out}, &platform);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.err, "merovant-import: " + out + ": " + c.reason)) << run.err;
    // The closing line of a successful import contains these words, so a failed commit must not be
    // followed by it.
    EXPECT_FALSE(Contains(run.err, "written to")) << run.err;
    EXPECT_EQ(testing::ListDir(dir.path()),
              c.existing ? (std::vector<std::string>{"out", "s.csv"})
                         : std::vector<std::string>{"s.csv"});
    // An OUTDIR that was there before the run belongs to the user: it must remain, and be as empty
    // as it was.
    if (c.existing) {
      EXPECT_TRUE(testing::ListDir(out).empty());
    }
  }
}

}  // namespace
}  // namespace survey_import
