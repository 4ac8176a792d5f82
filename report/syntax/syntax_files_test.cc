/*
 * Checks the recode syntax generated for SPSS, R and Stata as text, without running any of it.
 * Each test takes a fixture model, with or without a codebook, often alters it, and searches the
 * generated text for exact fragments; only the Stata output is also compared whole. The last test
 * ties the per-pair blocks to the full files.
 */
#include "report/syntax/syntax_files.h"

#include <gtest/gtest.h>

#include <string>

#include "report/results/codebook.h"
#include "report/results/results_reader.h"
#include "report/test_support.h"

namespace report {
namespace {

using testing::ReadText;
using testing::TestData;

// Matches byte for byte, line breaks and quotes included, but tells neither where nor how often
// the part occurs.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Stata is not at hand to run it, so the whole file is compared.
TEST(StataSyntax, GoldenFile) {
  EXPECT_EQ(StataSyntaxText(testing::FixtureModel(true)), ReadText(TestData("two_pairs.expected.do")));
}

// Every kind of original value, as each language must match it.
TEST(Syntax, MatchesEveryKindOfOriginalValue) {
  ReportModel model = testing::FixtureModel(true);
  const std::string sps = SpssSyntaxText(model);
  const std::string r = RSyntaxText(model);
  const std::string stata = StataSyntaxText(model);
  // `text` is a reference, so the three generated strings must outlive the table. In the R band,
  // !is.na(x) makes the test FALSE instead of NA for a missing x. Stata compares with float(2.5)
  // as well because a decimal stored as float, such as 0.1, may differ from the double literal.
  struct Case {
    const char* what;
    const std::string& text;
    std::string expected;
  } cases[] = {
      {"SPSS numbers and a band", sps, "RECODE q2 (0.5 THRU 1.5=0) (2.5 99=1) (3 4=2)\n   (ELSE=SYSMIS) INTO m1_q2_1."},
      {"SPSS has no tagged values", sps, "* The value .a of q1 has no SPSS form"},
      {"SPSS quotes", sps, "0 '4: lehne ''ab'', .a: weiß nicht'"},
      {"R band", r, "v[x %in% c(2.5, 99)] <- 1"},
      {"R range", r, "v[FALSE | (!is.na(x) & x >= 0.5 & x <= 1.5)] <- 0"},
      {"R tagged", r, "v[x %in% c(4) | merovant_tagged(raw, \"a\")] <- 0"},
      {"R labels", r, "c(\"4: lehne 'ab', .a: weiß nicht\" = 0,"},
      {"Stata decimal", stata, "replace m1_q2_1 = 1 if (q2 == 2.5 | q2 == float(2.5))"},
      {"Stata tagged", stata, "replace m1_q1_1 = 0 if q1 == .a"},
  };
  for (const Case& c : cases) EXPECT_TRUE(Has(c.text, c.expected)) << c.what << "\n" << c.text;
}

TEST(Syntax, TextValuesAreQuotedForEachLanguage) {
  ReportModel model = testing::FixtureModel(true);
  // Make the text variable C part of the retained pair, in B's place.
  model.results.run.variables[1].name = "C";
  model.results.pairs[0].nameJ = "C";
  // The name is held in the run's list, the pair and the passes, so all three must change
  // together. List index 2 marks the passes that scale this variable.
  for (PassRecord& pass : model.results.pairs[0].passes) {
    if (pass.scaled == 2) pass.scaledName = "C";
  }
  model.codebook->variables[1].originalName = "q2_unused";
  // C's codes 1..4 and 9 stand for texts, code 4 for the text "4".
  for (PassRecord* pass : {&model.results.pairs[0].passes[0], &model.results.pairs[0].passes[2]}) {
    // Passes 1 and 3 are the ones that read j's own codes; pass 5 reads second-scale values and
    // keeps its list.
    pass->codesBefore = {1, 2, 3, 4, 9};
  }
  const std::string sps = SpssSyntaxText(model);
  const std::string r = RSyntaxText(model);
  const std::string stata = StataSyntaxText(model);
  // Codes keep their grouping: 1 gives 0, 2 and 9 give 1, 3 and 4 give 2. SPSS leaves double
  // quotes alone inside single ones, R escapes them with a backslash, and Stata needs its compound
  // quotes.
  EXPECT_TRUE(Has(sps, "RECODE q3 ('ja'=0) ('nein' '?'=1) ('sag \"nie\"' '4'=2)")) << sps;
  EXPECT_TRUE(Has(r, "v[x %in% c(\"sag \\\"nie\\\"\", \"4\")] <- 2")) << r;
  EXPECT_TRUE(Has(stata, "replace m1_q3_1 = 2 if q3 == `\"sag \"nie\"\"'")) << stata;
}

TEST(Syntax, WithoutCodebookTheSyntaxSaysItWorksOnCodes) {
  ReportModel model = testing::FixtureModel(false);
  for (const std::string& text :
       {SpssSyntaxText(model), RSyntaxText(model), StataSyntaxText(model)}) {
    EXPECT_TRUE(Has(text, "Works on data holding the CASE-FILE CODES")) << text;
    EXPECT_FALSE(Has(text, "ORIGINAL")) << text;
  }
  // Without original names the run's name B serves both as the source and inside the new name.
  EXPECT_TRUE(Has(SpssSyntaxText(model), "RECODE B (1=0) (2 9=1) (3 4=2) (ELSE=SYSMIS) INTO m1_B_1."));
}

TEST(Syntax, AnEarlyEndIsSaidInTheHeader) {
  ReportModel model = testing::FixtureModel(false);
  model.results.end->kind = EndKind::kKey;
  model.results.end->ended = "key";
  EXPECT_TRUE(Has(SpssSyntaxText(model), "* The run ended early (key): only the pairs it finished"));
  // An absent end record is a case of its own, with different wording from a record that tells of
  // an early end. It comes second because the lines above write into the record.
  model.results.end.reset();
  EXPECT_TRUE(Has(RSyntaxText(model), "# The results file has no end record (the run was cut off)"));
}

TEST(Syntax, NoRetainedPairStillGivesRunnableFiles) {
  ReportModel model = testing::FixtureModel(false);
  // Removing the retained pair leaves the dropped one, so the list is not empty and the dropped
  // pair must yield no RECODE.
  model.results.pairs.erase(model.results.pairs.begin());
  const std::string sps = SpssSyntaxText(model);
  EXPECT_TRUE(Has(sps, "retained no pair"));
  EXPECT_FALSE(Has(sps, "RECODE"));
  EXPECT_TRUE(Has(RSyntaxText(model), "merovant_recode <- function(data) {\n  # The run retained no pair"));
}

}  // namespace
}  // namespace report

namespace report {
namespace {

TEST(Syntax, APairsBlockIsItsPartOfTheFile) {
  ReportModel model = testing::FixtureModel(true);
  const auto spss = SpssPairBlocks(model);
  const auto r = RPairBlocks(model);
  // Stops the test here if a block is missing, since at(1) would throw.
  ASSERT_EQ(spss.size(), 1u);
  ASSERT_EQ(r.size(), 1u);
  // The block brings its own final line break, so EXECUTE follows directly. This exact join holds
  // because the fixture retains a single pair.
  EXPECT_TRUE(Has(SpssSyntaxText(model), "\n\n" + spss.at(1) + "EXECUTE.\n"));
  EXPECT_TRUE(Has(RSyntaxText(model), "{\n" + r.at(1) + "  data\n}\n"));
  EXPECT_EQ(spss.at(1).substr(0, 14), "* Pair 1: q1 x");
}

}  // namespace
}  // namespace report
