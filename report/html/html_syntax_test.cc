/*
 * Checks the blocks of SyntaxOfTheFiles against the whole generated texts of the same model. Each
 * block must start with its own pair's title and hold no second one, and the blocks joined in the
 * order of ComposeScales must reappear in the texts without a gap.
 */
#include "report/html/html_syntax.h"

#include <gtest/gtest.h>

#include "report/html/html_report_test_support.h"
#include "report/scales.h"
#include "report/syntax/syntax_files.h"

namespace report {
namespace {

using testing_html::MakePair;
using testing_html::MakeRun;

TEST(HtmlSyntaxTest, EachRetainedPairGetsExactlyItsOwnLinesOfTheFiles) {
  ReportModel model;
  model.results.path = "run.jsonl";
  model.results.run = MakeRun({"A", "B", "C"}, {});
  const RunRecord& run = model.results.run;
  // The pair in the middle is the one without a scale, so a lookup that went by list position
  // would be noticed.
  model.results.SetPairs({MakePair(run, 1, 2, 7, true), MakePair(run, 1, 3, 2, false),
                          MakePair(run, 2, 3, 7, true)});
  SyntaxSources syntax = SyntaxOfTheFiles(model);
  const std::string spss = SpssSyntaxText(model);
  const std::string r = RSyntaxText(model);
  const std::string stata = StataSyntaxText(model);
  std::vector<PairScales> scales = ComposeScales(model);
  ASSERT_EQ(scales.size(), 2u);
  std::string all_spss, all_r, all_stata;
  for (const PairScales& pair : scales) {
    std::string title = "Pair " + std::to_string(pair.number) + ": ";
    std::string spss_lines = syntax.spss(model, *pair.pair);
    std::string r_lines = syntax.r(model, *pair.pair);
    std::string stata_lines = syntax.stata(model, *pair.pair);
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    EXPECT_EQ(stata_lines.rfind("* " + title, 0), 0u) << stata_lines;
    // The search begins behind the pair's own title; 2 is the length of "* ", and 4 below that of
    // "  # ".
    EXPECT_EQ(stata_lines.find("Pair ", 2 + title.size()), std::string::npos) << "two pairs";
    all_stata += "\n" + stata_lines;
    EXPECT_EQ(spss_lines.rfind("* " + title, 0), 0u) << spss_lines;
    EXPECT_EQ(r_lines.rfind("  # " + title, 0), 0u) << r_lines;
    EXPECT_EQ(spss_lines.find("Pair ", 2 + title.size()), std::string::npos) << "two pairs";
    EXPECT_EQ(r_lines.find("# Pair ", 4 + title.size()), std::string::npos) << "two pairs";
    // The files put an empty line before each pair's title.
    all_spss += "\n" + spss_lines;
    // Joined as they are, because an R block still holds its separating lines.
    all_r += r_lines;
  }
  // Together the blocks are the files' pair parts, nothing left out.
  EXPECT_NE(spss.find(all_spss + "EXECUTE.\n"), std::string::npos);
  // The closing lines are part of the search, so a line lost after the last block would fail too.
  EXPECT_NE(r.find(all_r + "  data\n}\n"), std::string::npos);
  // The size is compared first, since the unsigned subtraction would wrap if the blocks were
  // longer than the text.
  EXPECT_TRUE(stata.size() >= all_stata.size() &&
              stata.compare(stata.size() - all_stata.size(), all_stata.size(), all_stata) == 0);
  EXPECT_EQ(syntax.spss(model, model.results.pairs[1]), "");
  EXPECT_EQ(syntax.stata(model, model.results.pairs[1]), "");
}

}  // namespace
}  // namespace report
