/*
 * Checks that the text of a stability file is parsed into a StabilityTable, that damaged text is
 * refused with a message naming file and row, and that the table is matched against a run's
 * variables before the report shows it. Inputs are built as strings from one header and a row
 * helper, so no test touches the disk. The last test carries a parsed table on through
 * WriteStabilitySection and inspects the HTML, where head and tail are the parts before and after
 * the second heading.
 */
#include "report/results/stability_file.h"

#include <gtest/gtest.h>

#include "report/html/html_stability.h"
#include "report/html/markup.h"
#include "report/report_error.h"
#include "report/results/results_model.h"

namespace report {
namespace {

// Row() fills these columns by position, so a column added, dropped or moved here needs the same
// change there.
const std::string kHeader =
    "i,j,name_i,name_j,original_name_i,original_name_j,label_i,label_j,base_retained,replicates,"
    "retained,retained_share,retained_low,retained_high,base_r12,base_r34,base_r56,checked,"
    "r12_abs_median,r12_abs_low,r12_abs_high,r34_abs_median,r34_abs_low,r34_abs_high,"
    "r56_abs_median,r56_abs_low,r56_abs_high,second_scales_same,pass1_share,pass2_share,"
    "pass3_share,pass4_share,pass5_share,pass6_share,check_share\n";

// A row of the file with the fields the reader needs; the others plausible.
std::string Row(const std::string& ij, const std::string& names, const std::string& base,
                const std::string& counts, const std::string& r34) {
  // The five commas after the names leave the four original-name and label columns empty. `counts`
  // must bring five fields (replicates, retained, share, low, high) and `r34` three, with ",,"
  // standing for three empty ones; otherwise the later values slide under the wrong header.
  return ij + "," + names + ",,,,," + base + "," + counts + ",0.5,-0.5,-0.5,9,0.5,0.4,0.6," +
         r34 + ",0.5,0.4,0.6,1.0000,1,1,1,1,1,1,1\n";
}

TEST(StabilityFileTest, ReadsTheRowsByTheirColumnNames) {
  // The three rows cover the states of base_retained (1, 0, empty) and r34 columns that are
  // filled, empty and written with fewer decimals.
  const std::string text =
      kHeader + Row("1,2", "A1,B2", "1", "20,19,0.9500,0.7639,0.9911", "0.6000,0.5500,0.6500") +
      Row("1,3", "A1,C3", "0", "20,12,0.6000,0.3866,0.7812", ",,") +
      Row("2,3", "B2,C3", "", "20,3,0.1500,0.0524,0.3604", "0.1,0.05,0.2");
  StabilityTable table = ParseStabilityFile(text, "s.csv");
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.replicates, 20);
  const StabilityRow& first = table.rows[0];
  EXPECT_EQ(first.nameJ, "B2");
  EXPECT_EQ(first.baseRetained, true);
  EXPECT_EQ(first.retained, 19);
  EXPECT_DOUBLE_EQ(first.share, 0.95);
  EXPECT_DOUBLE_EQ(*first.r34High, 0.65);
  // baseRetained is an optional: comparing with false demands a stored false, while the
  // EXPECT_FALSE on the third row demands that nothing is stored, for a pair with an empty
  // base_retained.
  EXPECT_EQ(table.rows[1].baseRetained, false);
  EXPECT_FALSE(table.rows[1].r34Median);
  EXPECT_FALSE(table.rows[2].baseRetained);

  // Columns in another order, and one more, read the same.
  StabilityTable swapped = ParseStabilityFile(
      "extra,j,i,name_j,name_i,base_retained,replicates,retained,retained_share,retained_low,"
      "retained_high,r34_abs_median,r34_abs_low,r34_abs_high\n"
      "x,2,1,B2,A1,1,20,19,0.95,0.76,0.99,0.6,0.55,0.65\n",
      "s.csv");
  EXPECT_EQ(swapped.rows[0].i, 1);
  EXPECT_EQ(swapped.rows[0].nameI, "A1");
}

TEST(StabilityFileTest, RefusesWhatIsNotAStabilityFileNamingFileAndRow) {
  const std::string good = Row("1,2", "A1,B2", "1", "20,19,0.9500,0.7639,0.9911", "0.6,0.5,0.7");
  struct Case {
    std::string text;
    std::string message;
  };
  // Apart from the fault under test a row is kept plausible, so that the expected message is the
  // one that comes. For example 21 retained of 20 replicates breaks the upper bound, which is the
  // row's own replicate count, and the same good row twice is out of order because pairs must
  // strictly ascend.
  const std::vector<Case> cases = {
      {"", "s.csv: empty; not a stability.csv of merovant-stability"},
      {"i,j\n1,2\n", "s.csv: not a stability.csv of merovant-stability: no column name_i"},
      {kHeader + "1,2,\"A1\n", "s.csv: not a readable CSV file"},
      {kHeader + Row("2,2", "A1,B2", "1", "20,19,0.95,0.76,0.99", ",,"), "s.csv: row 1: j is not above i"},
      {kHeader + Row("1,2", "A1,B2", "yes", "20,19,0.95,0.76,0.99", ",,"),
       "s.csv: row 1: base_retained is 'yes', not 1, 0 or empty"},
      {kHeader + Row("1,2", "A1,B2", "1", "20,21,0.95,0.76,0.99", ",,"),
       "s.csv: row 1: retained is '21', not a whole number from 0 to 20"},
      {kHeader + Row("1,2", "A1,B2", "1", "20,19,1.5,0.76,0.99", ",,"),
       "s.csv: row 1: retained_share is '1.5', not a number from 0 to 1"},
      {kHeader + Row("1,2", "A1,B2", "1", "20,19,0.5,0.76,0.99", ",,"),
       "s.csv: row 1: retained_share lies outside its interval"},
      {kHeader + Row("1,2", "A1,B2", "1", "20,19,0.95,0.76,0.99", "0.5,,0.6"),
       "s.csv: row 1: the r34 columns are given in part"},
      {kHeader + Row("1,2", "A1,B2", "1", "20,19,0.95,0.76,0.99", "nan,0.1,0.2"),
       "s.csv: row 1: r34_abs_median is 'nan', not a number from 0 to 1"},
      {kHeader + good + Row("1,3", "A1,C3", "1", "19,1,0.05,0.01,0.25", ",,"),
       "s.csv: row 2: counts 19 replicates, the rows before 20"},
      {kHeader + good + good, "s.csv: row 2: out of order"},
      {kHeader + "1,2\n", "s.csv: row 1: has no field name_i"},
  };
  for (const Case& c : cases) {
    try {
      ParseStabilityFile(c.text, "s.csv");
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const ReportError& error) {
      // rfind with position 0 tests for a prefix, so a message may go on after the expected words
      // but must start with the file name.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

// Builds a run that has just variables, numbered from 1 in the order given; a pair's i and j refer
// to these numbers.
Results RunOf(std::vector<std::string> names) {
  Results results;
  for (std::size_t k = 0; k < names.size(); ++k) {
    results.run.variables.push_back({static_cast<int>(k + 1), names[k], 1, 1, "", 3, ""});
  }
  return results;
}

TEST(StabilityFileTest, FitsOnlyTheRunsOwnVariables) {
  StabilityTable table = ParseStabilityFile(
      kHeader + Row("1,3", "A1,C3", "1", "20,19,0.95,0.76,0.99", ",,"), "s.csv");
  // Pair (1, 3) needs number 1 to be A1 and number 3 to be C3. In the second run C3 is number 2
  // and there is no number 3; in the third, number 3 exists under another name. Both must be
  // refused.
  EXPECT_NO_THROW(CheckStabilityFits(table, RunOf({"A1", "B2", "C3"})));
  EXPECT_THROW(CheckStabilityFits(table, RunOf({"A1", "C3"})), ReportError);
  EXPECT_THROW(CheckStabilityFits(table, RunOf({"A1", "B2", "X3"})), ReportError);
}

TEST(StabilitySectionTest, ShowsBaseRetainedPairsThenOftenRetainedOthersByShare) {
  ReportModel model;
  model.results = RunOf({"A1", "B2", "C3", "D4"});
  // Shares of 0.55 and 0.45 lie on either side of what counts as often retained, and 0.80 stands
  // after 0.55 in the file, so the section has to sort by share to pass.
  model.stability = ParseStabilityFile(
      kHeader + Row("1,2", "A1,B2", "1", "20,19,0.9500,0.7639,0.9911", "0.6,0.55,0.65") +
          Row("1,3", "A1,C3", "0", "20,11,0.5500,0.3421,0.7418", ",,") +
          Row("1,4", "A1,D4", "0", "20,9,0.4500,0.2582,0.6579", ",,") +
          Row("2,3", "B2,C3", "", "20,16,0.8000,0.5840,0.9193", ",,"),
      "s.csv");
  Markup markup;
  WriteStabilitySection(model, &markup);
  const std::string html = markup.Finish();
  const std::size_t often = html.find("Often retained in the replicates, not in this run");
  ASSERT_NE(often, std::string::npos);
  const std::string head = html.substr(0, often), tail = html.substr(often);
  EXPECT_NE(head.find("<a href=\"#pair-1-2\">B2 \xC3\x97 A1</a>"), std::string::npos) << head;
  // The literals are split after \x93 because a hex escape takes in all hex digits that follow,
  // and the 9 or 0 of the next number would become part of it.
  EXPECT_NE(head.find("19 of 20, 95\xC2\xA0% (76\xC2\xA0%\xE2\x80\x93" "99\xC2\xA0%)"),
            std::string::npos);
  EXPECT_NE(head.find("width=\"152.0\""), std::string::npos);  // 0.95 of the 160 px bar
  EXPECT_NE(head.find("|r34| 0.60 (0.55\xE2\x80\x93" "0.65)"), std::string::npos);
  // (2, 3), which the base run never examined, before (1, 3); (1, 4) is
  // retained too seldom.
  const std::size_t c3b2 = tail.find("C3 \xC3\x97 B2"), c3a1 = tail.find("C3 \xC3\x97 A1");
  ASSERT_NE(c3b2, std::string::npos);
  ASSERT_NE(c3a1, std::string::npos);
  EXPECT_LT(c3b2, c3a1);
  EXPECT_EQ(html.find("D4 \xC3\x97 A1"), std::string::npos);
  EXPECT_EQ(tail.find("<a "), std::string::npos);  // these pairs have no section

  // A model without a stability table must leave the markup untouched, not even a heading.
  ReportModel none;
  Markup empty;
  WriteStabilitySection(none, &empty);
  EXPECT_EQ(empty.Finish(), "");
}

}  // namespace
}  // namespace report
