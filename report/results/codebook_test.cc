/*
 * Runs small codebook and label texts through the parsers and compares names, codes and error
 * messages with what is written in the strings. Parsing is tested from memory, with the path
 * passed only so that messages can name it. One full codebook string serves several tests, which
 * edit copies of it to make a spreadsheet version or one that does not fit. The fit tests parse a
 * codebook first and then hand it to the results reader as handlers, so a mismatch surfaces as a
 * ReportError while the run is being read.
 */
#include "report/results/codebook.h"

#include <gtest/gtest.h>

#include <string>

#include "report/report_error.h"
#include "report/results/results_reader.h"
#include "report/test_support.h"

namespace report {
namespace {

// As merovant-import writes it: a row per variable, then one per code.
const char* kCodebook =
    "name,original_name,label,status,reason,code,value,value_label,cases\r\n"
    "A,q1,Vertrauen,imported,codes kept,,,,12\r\n"
    "A,q1,,code,,1,1,stimme zu,3\r\n"
    "A,q1,,code,,2,2,\"stimme eher zu, etwas\",3\r\n"
    "A,q1,,code,,3,3,,3\r\n"
    "A,q1,,code,,4,4,lehne ab,2\r\n"
    "A,q1,,special,,9,-9,weiss nicht,1\r\n"
    "A,q1,,missing,,,,,1\r\n"
    "B,q2,Zufriedenheit,imported,codes kept,,,,12\r\n"
    "B,q2,,code,,1,10,,4\r\n"
    "B,q2,,code,,2,20,,4\r\n"
    "B,q2,,code,,3,30,,2\r\n"
    "B,q2,,code,,4,40,,1\r\n"
    "B,q2,,special,,9,99,,1\r\n"
    "B,q2,,dropped,,,-1,refused,1\r\n"
    "C,q3,,imported,codes kept,,,,12\r\n"
    "C,q3,,code,,1,1,,4\r\n"
    "C,q3,,code,,2,2,,4\r\n"
    "C,q3,,code,,3,3,,3\r\n"
    "C,q3,,special,,9,9,,1\r\n"
    "D,weight,,skipped,weight,,,,\r\n";

// D counts among the four variables although its status is "skipped": having a name is enough for
// an entry.
TEST(Codebook, ReadsVariablesAndCodesByColumnName) {
  Codebook codebook = ParseCodebook(kCodebook, "CODEBOOK.csv");
  ASSERT_EQ(codebook.variables.size(), 4u);
  const CodebookVariable* a = codebook.Find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->originalName, "q1");
  EXPECT_EQ(a->label, "Vertrauen");
  // Four plain codes, one special and one missing row; the variable's own row is not among them.
  ASSERT_EQ(a->codes.size(), 6u);
  EXPECT_EQ(a->FindCode(2)->valueLabel, "stimme eher zu, etwas");
  EXPECT_EQ(a->FindCode(9)->status, CodeStatus::kSpecial);
  // The code and its original value differ here: the row is looked up by 9, while the value keeps
  // the text "-9".
  EXPECT_EQ(a->FindCode(9)->value, "-9");
  EXPECT_EQ(a->codes.back().status, CodeStatus::kMissing);
  // B ends with its dropped row, which has an original value of -1 but an empty code field. An
  // empty code is therefore no value at all, not 0.
  EXPECT_FALSE(codebook.Find("B")->codes.back().code.has_value());
}

// With a "kind" column the status field of code rows is empty, so the row type has to come from
// "kind". The weight row has an original name but no name, which puts it in unnamedOriginalNames
// instead of the variables.
TEST(Codebook, ReadsTheKindColumn) {
  // The row's kind in its own column, the variable's status in "status".
  const char* withKinds =
      "name,original_name,label,status,reason,kind,code,value,value_label,cases\r\n"
      "A,q1,Vertrauen,imported,codes kept,variable,,,,4\r\n"
      "A,q1,,,,code,1,1,stimme zu,3\r\n"
      "A,q1,,,,special,9,-9,weiss nicht,1\r\n"
      "A,q1,,,,unused label,,8,verweigert,0\r\n"
      "A,q1,,,,no answer,,,,1\r\n"
      ",w,Gewicht,weight,merovant counts cases unweighted,variable,,,,\r\n";
  Codebook codebook = ParseCodebook(withKinds, "CODEBOOK.csv");
  ASSERT_EQ(codebook.variables.size(), 1u);  // the weight has no name: not imported
  EXPECT_EQ(codebook.unnamedOriginalNames, std::vector<std::string>{"w"});
  const CodebookVariable* a = codebook.Find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->status, "imported");
  // Four rows follow A's variable row, but the "unused label" one is left out: code 1, special 9
  // and "no answer" remain. The last of these reads as kMissing, like "missing" in the older
  // layout.
  ASSERT_EQ(a->codes.size(), 3u);
  EXPECT_EQ(a->FindCode(9)->status, CodeStatus::kSpecial);
  EXPECT_EQ(a->codes.back().status, CodeStatus::kMissing);
}

// The status is a quoted field with a comma in it. What follows "imported" is dropped, so code
// comparing the status with "imported" still matches.
TEST(Codebook, AnImportedStatusWithANoteIsImported) {
  const char* noted =
      "name,original_name,label,status,reason,kind,code,value,value_label,cases\r\n"
      "A,q1,ja/nein,\"imported, fewer than three categories\",codes kept,variable,,,,2\r\n"
      "A,q1,,,,code,1,1,ja,1\r\n"
      "A,q1,,,,code,2,2,nein,1\r\n";
  Codebook codebook = ParseCodebook(noted, "CODEBOOK.csv");
  ASSERT_NE(codebook.Find("A"), nullptr);
  EXPECT_EQ(codebook.Find("A")->status, "imported");
  EXPECT_EQ(codebook.Find("A")->codes.size(), 2u);
}

TEST(Codebook, TheSpreadsheetFlavourAndOtherColumnOrdersReadTheSame) {
  // The byte order mark comes before the first header name; were it kept, "name" would not be
  // found.
  std::string spreadsheet = "\xEF\xBB\xBF";
  for (char c : std::string(kCodebook)) spreadsheet += c == ',' ? ';' : c;
  // The quoted label holds a comma, which stays a comma.
  std::size_t at = spreadsheet.find("eher zu; etwas");
  // The loop above also turned the comma inside the quoted label into ";". This puts it back, and
  // 14 is the length of both texts.
  spreadsheet.replace(at, 14, "eher zu, etwas");
  const std::string reordered =
      "code,name,extra,status,original_name,value,value_label\r\n"
      ",A,x,imported,q1,,\r\n"
      "2,A,x,code,q1,2,\"stimme eher zu, etwas\"\r\n";
  // The reordered text has no label, reason or cases column and one unknown column, so those three
  // are optional and extra ones are ignored.
  for (const std::string& text : {spreadsheet, reordered}) {
    Codebook codebook = ParseCodebook(text, "CODEBOOK.csv");
    const CodebookVariable* a = codebook.Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->originalName, "q1");
    ASSERT_NE(a->FindCode(2), nullptr);
    EXPECT_EQ(a->FindCode(2)->valueLabel, "stimme eher zu, etwas");
  }
}

TEST(Codebook, RefusesWhatIsNotACodebook) {
  const std::string header = "name,original_name,label,status,reason,code,value,value_label,cases\r\n";
  // A hex escape takes in as many hex digits as follow it. The literal with \xE4 is split before
  // "bel" because the "b" and "e" would otherwise become part of the escape.
  struct Bad {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "CODEBOOK.csv: is empty"},
      {"a,b,c\r\n1,2,3\r\n", "CODEBOOK.csv:1: not a merovant-import codebook: no column \"name\""},
      {header + "A,q1,,imported,,,,,1\r\nA,q1,,code,,x,1,,1\r\n",
       "CODEBOOK.csv:3: code \"x\" is not a whole number"},
      {header + "A,q1,,code,,1,1,,1\r\n", "CODEBOOK.csv:2: a code of A before its variable row"},
      {header + "A,q1,,imported,,,,,1\r\nA,q1,,code,,1,1\r\n", "CODEBOOK.csv:3: has 7 fields"},
      {header + "A,q1,\"open,imported,,,,,1\r\n", "CODEBOOK.csv:2: not a readable CSV file"},
      // Saved as Latin-1: such bytes would reach pairs.csv and the page.
      {header + "A,q1,Vertrauen,imported,,,,,1\r\nA,q1,,code,,1,1,gro\xDF" ",1\r\n",
       "CODEBOOK.csv:3: its \"value_label\" is not UTF-8 text"},
      {"name,original_name,l\xE4" "bel,status,code,value\r\n", "CODEBOOK.csv:1: not a merovant-import codebook: its header is not UTF-8"},
  };
  for (const Bad& bad : cases) {
    try {
      ParseCodebook(bad.text, "CODEBOOK.csv");
      // ADD_FAILURE records the failure and goes on, so one accepted text does not hide the cases
      // after it.
      ADD_FAILURE() << bad.message << ": accepted";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos) << error.what();
    }
  }
}

// The run's variables and the codes of every pair, retained or not, as the
// results are read.
void CheckCodebookFits(const Codebook& codebook) {
  // The handlers throw from inside ReadResults, so the read itself is the check and its result is
  // not needed.
  ReadResults(testing::TestData("two_pairs.jsonl"), nullptr, CodebookChecks(codebook));
}

TEST(Codebook, MustFitTheRun) {
  EXPECT_NO_THROW(CheckCodebookFits(ParseCodebook(kCodebook, "CODEBOOK.csv")));
  std::string other = kCodebook;
  // The variable row and its code rows must all be renamed. A code row left under C would be
  // refused by the parser as coming before its variable row, and the fit check would not be
  // reached. The leading line break ties the match to the start of a row.
  other.replace(other.find("\r\nC,q3"), 6, "\r\nX,q3");
  for (std::size_t at; (at = other.find("\r\nC,q3")) != std::string::npos;) other.replace(at, 6, "\r\nX,q3");
  try {
    CheckCodebookFits(ParseCodebook(other, "CODEBOOK.csv"));
    FAIL();
  } catch (const ReportError& error) {
    EXPECT_NE(std::string(error.what()).find("CODEBOOK.csv: does not fit"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("no variable C"), std::string::npos);
  }
  std::string fewer = kCodebook;
  // The erased row is 20 bytes long with its line break, so the remaining text still parses. The
  // error then comes from the pairs of the run, which meet code 3 of C.
  fewer.erase(fewer.find("C,q3,,code,,3,3,,3\r\n"), 20);
  try {
    CheckCodebookFits(ParseCodebook(fewer, "CODEBOOK.csv"));
    FAIL();
  } catch (const ReportError& error) {
    EXPECT_NE(std::string(error.what()).find("C has no code 3"), std::string::npos) << error.what();
  }
}

// A blank line is skipped, a name without a label gives an empty label, and the "\r" of a line
// does not end up in the label. The second text shows that a line with no "V" is refused under its
// own number.
TEST(LabelTexts, ReadsNameAndLabelPerLine) {
  LabelTexts labels = ParseLabelTexts("V A Vertrauen in die Politik\r\n\r\nV B\r\n", "L.TXT");
  EXPECT_EQ(labels.byName.at("A"), "Vertrauen in die Politik");
  EXPECT_EQ(labels.byName.at("B"), "");
  try {
    ParseLabelTexts("V A x\r\nkein Label\r\n", "L.TXT");
    FAIL();
  } catch (const ReportError& error) {
    EXPECT_NE(std::string(error.what()).find("L.TXT:2: not a label line"), std::string::npos);
  }
}

}  // namespace
}  // namespace report
