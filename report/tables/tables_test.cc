#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/results/codebook.h"
#include "report/tables/pairs_table.h"
#include "report/results/results_reader.h"
#include "report/tables/scales_table.h"
#include "report/test_support.h"

namespace report {
namespace {

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test must come first: for a shorter text the unsigned subtraction would wrap and
  // compare would throw std::out_of_range.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// pairs.csv as merovant-report writes it: a row per pair as it is read.
std::string StreamedPairsTable(bool withCodebook, bool spreadsheet) {
  ReportModel model = testing::FixtureModel(withCodebook);
  PairsTable table(model, spreadsheet);
  ResultsHandlers handlers;
  // The handler holds table and model by reference and runs inside ReadResults, so both must exist
  // before the read, and Take comes after it.
  handlers.pair = [&](const Results&, const PairRecord& pair) { table.Add(model, pair); };
  ReadResults(testing::TestData("two_pairs.jsonl"), nullptr, handlers);
  return table.Take();
}

TEST(PairsTable, OneRowPerPairWithDecisionAndReason) {
  std::vector<std::string> lines = testing::Lines(StreamedPairsTable(true, false), "\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_PRED2(StartsWith, lines[0], "pair,i,j,name_i,name_j,original_name_i,original_name_j,label_i,label_j,deepest_pass,decision,r");
  EXPECT_PRED2(StartsWith, lines[1], "1,1,2,A,B,q1,q2,Vertrauen,Zufriedenheit,6,retained,six passes and the correlation check "
            "passed,passed,20.5,4,8,passed,20.5,4,8");
  EXPECT_PRED2(EndsWith, lines[1], ",-.5000,-.5000,-.5000,yes");
  EXPECT_PRED2(StartsWith, lines[2], "2,1,3,A,C,q1,q3,Vertrauen,,2,dropped,pass 2: chi-square below twice the degrees of "
            "freedom,passed,20.5,4,8,failed,3.25,4,8,");
  EXPECT_PRED2(EndsWith, lines[2], ",,,,no");
  EXPECT_PRED2(StartsWith, lines[3], "3,2,3,B,C,q2,q3,Zufriedenheit,,1,dropped,pass 1: fewer than three "
            "categories were left: no structure,failed,1.5,4,8,,,,,");
}

TEST(PairsTable, TheSpreadsheetFlavourHasAByteOrderMarkSemicolonsAndDecimalCommas) {
  const std::string text = StreamedPairsTable(false, true);
  // The mark takes three bytes, so substr(3) below starts at the first column name.
  ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  std::vector<std::string> lines = testing::Lines(text.substr(3), "\r\n");
  EXPECT_PRED2(StartsWith, lines[0], "pair;i;j;name_i;name_j;");
  // The decimal point turns into a comma, 20.5 to 20,5, while the whole numbers 4 and 8 stay as
  // they are.
  EXPECT_NE(lines[1].find(";passed;20,5;4;8;"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(";-,5000;-,5000;-,5000;yes"), std::string::npos) << lines[1];
}

TEST(ScalesTable, CodesWithOriginalValuesLabelsAndTheirThreeScales) {
  std::vector<std::string> lines = testing::Lines(ScalesTableText(testing::FixtureModel(true), false), "\r\n");
  EXPECT_EQ(lines[0],
            "pair,name_i,name_j,variable,original_name,code,value,value_label,status,first,second,"
            "third,new_first,new_second,new_third,note");
  // A label holding a comma is quoted, so it stays one field.
  EXPECT_EQ(lines[2], "1,A,B,A,q1,2,2,\"stimme eher zu, etwas\",code,2,2,2,m1_q1_1,m1_q1_2,m1_q1_3,");
  EXPECT_EQ(lines[5], "1,A,B,A,q1,9,.a,weiß nicht,special,0,0,0,m1_q1_1,m1_q1_2,m1_q1_3,");
  // Code 5 is absent from the pair's cases: it keeps its row and new names, but its scale values
  // are empty, not 0 as for the special code 9.
  EXPECT_EQ(lines[10], "1,A,B,B,q2,5,5,nie gesehen,code,,,,m1_q2_1,m1_q2_2,m1_q2_3,not among the pair's cases");
}

}  // namespace
}  // namespace report
