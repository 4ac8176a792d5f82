/*
 * Checks the finished page from the outside: small runs are built in memory, rendered with
 * HtmlReport, and the result is parsed by CheckHtml and searched for expected pieces of markup.
 * The models come from the support header, and FourVariableRun is the base that several tests copy
 * and then alter. Its pair order, stages and result lines are therefore shared expectations, and a
 * change to them shifts the counts and positions asserted further down. The account test is the
 * exception, as it calls EndReasonOf and AccountOf directly and renders nothing.
 */
#include "report/html/html_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "report/html/html_check.h"
#include "report/html/html_report_parts.h"
#include "report/html/html_report_test_support.h"

namespace report {
namespace {

using testing_html::CollatedLine;
using testing_html::MakePair;
using testing_html::MakeRun;

// The search resumes one character after each hit, so overlapping matches count separately.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Compares whole text entries, not parts of them: "completed" is found only where it stands as an
// entry by itself.
bool HasText(const HtmlCheck& check, const std::string& text) {
  return std::find(check.texts.begin(), check.texts.end(), text) != check.texts.end();
}

// Four variables, one pair of every kind, two retained; the sorted result
// lines put the later retained pair first.
ReportModel FourVariableRun() {
  ReportModel model;
  model.results.path = "run.jsonl";
  model.results.run = MakeRun({"A", "B2", "C", "D4"}, {"Alter", "Beruf", "", "Dauer"});
  const RunRecord& run = model.results.run;
  // Later tests address these by position: 0 stops in pass 1, 1 in pass 3, 2 and 4 are retained, 3
  // is dropped by the check and 5 stops in pass 6.
  model.results.SetPairs({MakePair(run, 1, 2, 1, false), MakePair(run, 1, 3, 3, false),
                          MakePair(run, 1, 4, 7, true),  MakePair(run, 2, 3, 7, false),
                          MakePair(run, 2, 4, 7, true),  MakePair(run, 3, 4, 6, false)});
  EndRecord end;
  end.kind = EndKind::kCompleted;
  end.ended = "completed";
  // The first line names no variable of this run and must be passed over without disturbing the
  // order. The other two have the same correlation part, so only the names tell them apart: B2
  // against A in the second place.
  end.collated = {"XY   1    1  ZW    2    1   30   30 +.9000 +.9000 +.9000",
                  CollatedLine(model.results.pairs[4]), CollatedLine(model.results.pairs[2])};
  model.results.end = end;
  return model;
}

// Covers both places where result order shows, the sections and the table links, so that the two
// cannot drift apart.
TEST(HtmlReportTest, PageHoldsOneCellPerPairAndOneSectionPerRetainedPairInResultOrder) {
  ReportModel model = FourVariableRun();
  std::string page = HtmlReport(model, {});
  HtmlCheck check = CheckHtml(page);
  ASSERT_TRUE(check.ok()) << check.error;
  EXPECT_EQ(Occurrences(page, "class=\"cell s"), 6u);
  // The closing quote in the pattern makes each class match exactly. One pair each stopped in pass
  // 1, 3 and 6 and one was dropped by the check (s7); the two retained ones are s8 and are counted
  // separately.
  for (const char* stage : {"s1", "s3", "s6", "s7"}) {
    EXPECT_EQ(Occurrences(page, std::string("class=\"cell ") + stage + "\""), 1u) << stage;
  }
  EXPECT_EQ(Occurrences(page, "class=\"cell s8\""), 2u);
  EXPECT_EQ(Occurrences(page, "<tr class=\"retained-row\">"), 2u);
  EXPECT_EQ(Occurrences(page, "<section class=\"pair\""), 2u);
  // D4 x B2 comes first in the result file although examined later.
  std::size_t first = page.find("<section class=\"pair\" id=\"pair-2-4\"");
  std::size_t second = page.find("<section class=\"pair\" id=\"pair-1-4\"");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(page.find("href=\"#pair-2-4\">D4 \xC3\x97 B2</a> <span class=\"run-name\">4-2.LST"),
            page.find("href=\"#pair-1-4\">D4 \xC3\x97 A</a> <span class=\"run-name\">4-1.LST"));
  // The funnel: 6 pairs in pass 1, 4 reached pass 3, 3 the check, 2 retained.
  EXPECT_TRUE(HasText(check, "How the run ended"));
  EXPECT_TRUE(HasText(check, "completed"));
  EXPECT_EQ(check.elements["script"], 1);
  EXPECT_NE(page.find("@page{size:A4"), std::string::npos);
}

// With no end record there are no collated lines, so the fallback loop of RetainedInResultOrder
// places every retained pair and 1-4 comes before 2-4, the reverse of the test above.
TEST(HtmlReportTest, RetainedPairsWithoutResultLinesFollowInTheOrderExamined) {
  ReportModel model = FourVariableRun();
  model.results.end.reset();  // a run cut off before its end
  std::string page = HtmlReport(model, {});
  ASSERT_TRUE(CheckHtml(page).ok());
  EXPECT_LT(page.find("id=\"pair-1-4\""), page.find("id=\"pair-2-4\""));
  EXPECT_NE(page.find("cut off: the results file has no end record"), std::string::npos);
}

// Each model ends in a different way, and each must still give a well-formed page with its own
// ending text.
TEST(HtmlReportTest, RunsWithoutPairsOrCutShortStillGiveAWholePage) {
  struct Case {
    const char* what;
    ReportModel model;
    const char* ending;
  };
  ReportModel no_list;  // ended before the variable list was read
  no_list.results.run.variableListPath.reset();
  EndRecord end_of_input;
  end_of_input.kind = EndKind::kEndOfInput;
  no_list.results.end = end_of_input;
  ReportModel error = FourVariableRun();
  // Only the first two pairs stay, neither of them retained, as in a run that failed early.
  error.results.SetPairs({error.results.pairs[0], error.results.pairs[1]});
  EndRecord failed;
  failed.kind = EndKind::kError;
  failed.error = 53;
  failed.report = "Error 53 occurred while opening d:KARTEC (data/KARTEC): file not found";
  error.results.end = failed;
  ReportModel key = FourVariableRun();
  EndRecord pressed;
  pressed.kind = EndKind::kKey;
  // The place gives i and j of the pair that was due next, which the page words as "before pair 2,
  // 3".
  pressed.beforePair = PairPlace{2, 3, 0};
  key.results.end = pressed;
  // The endings are searched as substrings, so the error text needs to be given only as far as it
  // identifies the case.
  Case cases[] = {
      {"no variable list", no_list, "ended at the end of the answers"},
      {"error", error, "ended by error 53: Error 53 occurred while opening d:KARTEC"},
      {"key", key, "ended by a key before pair 2, 3"},
  };
  for (Case& c : cases) {
    std::string page = HtmlReport(c.model, {});
    HtmlCheck check = CheckHtml(page);
    ASSERT_TRUE(check.ok()) << c.what << ": " << check.error;
    EXPECT_NE(page.find(c.ending), std::string::npos) << c.what;
  }
  EXPECT_NE(HtmlReport(no_list, {}).find("No pair was retained."), std::string::npos);
}

// Markup is planted in every kind of text the page takes over: path, names, remarks, reason text,
// codebook and syntax. The parsed page must show it as text and contain no element that came from
// it.
TEST(HtmlReportTest, HostileNamesLabelsAndSyntaxStayText) {
  const std::string script = "<script>alert(\"x\")</script>";
  const std::string breakout = "\"><img src=x onerror=alert(1)>";
  ReportModel model;
  model.results.path = "</title><script>1</script>";
  // The third name closes an attribute value and a tag, which tests attribute escaping as well as
  // text escaping. The second remark holds bytes of code page 437, which must arrive as UTF-8.
  model.results.run = MakeRun({"A<", "B&amp;", breakout}, {script, "\x84rger \x94l", "']]>"});
  const RunRecord& run = model.results.run;
  std::vector<PairRecord> pairs = {MakePair(run, 1, 2, 7, true), MakePair(run, 1, 3, 2, false),
                                   MakePair(run, 2, 3, 7, true)};
  // This pair stopped in pass 2, so the text of its last pass is the reason the page gives for it.
  pairs[1].passes.back().reasonText = "<b>bold</b>";
  model.results.SetPairs(std::move(pairs));
  Codebook codebook;
  CodebookVariable variable;
  variable.name = "A<";
  variable.originalName = "q1<svg onload=x>";
  variable.label = script;
  variable.codes = {{CodeStatus::kCode, 2, "2", "<i>stimme & zu</i>", 5}};
  codebook.variables.push_back(variable);
  // byName holds the position in variables, here 0 for the only entry.
  codebook.byName[variable.name] = 0;
  model.codebook = codebook;
  SyntaxSources syntax;
  // Only the SPSS source is set; the other two stay empty functions, which the page has to accept.
  // nameJ of pair 2-3 is the breakout string, hence the ending of the text expected below.
  syntax.spss = [](const ReportModel&, const PairRecord& pair) {
    return "VALUE LABELS x 1 '</pre><script>evil()</script>' " + pair.nameJ + ".";
  };
  std::string page = HtmlReport(model, syntax);
  HtmlCheck check = CheckHtml(page);
  ASSERT_TRUE(check.ok()) << check.error;
  // The one script is the page's own; a second would mean that a planted one was parsed as an
  // element.
  EXPECT_EQ(check.elements["script"], 1);
  EXPECT_EQ(check.elements["img"], 0);
  EXPECT_EQ(check.elements["i"], 0);
  EXPECT_EQ(check.elements["b"], 0);
  EXPECT_TRUE(HasText(check, script));
  EXPECT_TRUE(HasText(check, breakout));
  EXPECT_TRUE(HasText(check, "q1<svg onload=x>"));
  EXPECT_TRUE(HasText(check, "\xC3\xA4rger \xC3\xB6l"));  // code page 437 read as such
  EXPECT_TRUE(HasText(check,
                      "VALUE LABELS x 1 '</pre><script>evil()</script>' \"><img src=x "
                      "onerror=alert(1)>."));
  EXPECT_NE(page.find("2 = &lt;i&gt;stimme &amp; zu&lt;/i&gt;"), std::string::npos);
}

// The name comes from the first source that gives one. A data file yields its last path part, with
// slashes or backslashes. Without it, the directory and the list name combine as "beps
// (VARS.TXT)"; a directory of "." adds nothing, a missing list leaves the directory alone, and
// with neither the results path is used.
TEST(HtmlReportTest, ThePageIsNamedAfterTheSurvey) {
  struct Case {
    const char* data_file;
    const char* data_dir;
    std::optional<std::string> list;
    const char* title;
  };
  const Case cases[] = {
      {"/data/wave 3/survey.sav", "import", "d:VARS.TXT", "survey.sav"},
      {"C:\\daten\\beps.dta", "import", "d:VARS.TXT", "beps.dta"},
      {"", "surveys/beps/", "d:VARS.TXT", "beps (VARS.TXT)"},
      {"", ".", "d:LISTE.TXT", "LISTE.TXT"},
      {"", "data", std::nullopt, "data"},
      {"", "", std::nullopt, "run.jsonl"},
  };
  for (const Case& c : cases) {
    ReportModel model = FourVariableRun();
    model.results.run.dataDir = c.data_dir;
    model.results.run.variableListPath = c.list;
    std::string page = HtmlReport(model, {}, c.data_file);
    EXPECT_NE(page.find(std::string("<h1>") + c.title + "</h1>"), std::string::npos) << c.title;
  }
}

// All cases use the same two variables, because the account counts records and not distinct pairs.
TEST(PairAccountTest, EveryPairCountsOnceByItsReasonAndPass) {
  struct Case {
    const char* what;
    int deepest;
    bool retained;
    const char* last_reason;  // of the last pass; "" keeps MakePair's
    EndReason reason;
    int pass;
  };
  // A depth of 7 means that the pair went through the check; it is expected in pass 6, the last
  // column of the account. The unknown word must land in kOther instead of being lost.
  const Case cases[] = {
      {"below the threshold", 3, false, "", EndReason::kBelowThreshold, 3},
      {"no structure", 1, false, "no_structure", EndReason::kNoStructure, 1},
      {"dichotomy", 2, false, "dichotomy", EndReason::kDichotomy, 2},
      {"constant category", 4, false, "constant_category", EndReason::kConstantCategory, 4},
      {"scale rejected", 5, false, "scale_rejected", EndReason::kScaleRejected, 5},
      {"a word of a later version", 6, false, "new_reason", EndReason::kOther, 6},
      {"dropped by the check", 7, false, "", EndReason::kCheckDropped, 6},
      {"retained", 7, true, "", EndReason::kRetained, 6},
  };
  RunRecord run = testing_html::MakeRun({"A", "B"}, {});
  Results results;
  for (const Case& c : cases) {
    PairRecord pair = MakePair(run, 1, 2, c.deepest, c.retained);
    // The override is made before the pair is classified and added, so both calls below see the
    // same reason.
    if (*c.last_reason) pair.passes.back().reason = c.last_reason;
    EXPECT_EQ(EndReasonOf(pair), c.reason) << c.what;
    results.AddPair(pair, true);
  }
  PairAccount account = AccountOf(results);
  EXPECT_EQ(account.examined, static_cast<std::int64_t>(std::size(cases)));
  for (const Case& c : cases) {
    // The passes are stored from 0, so pass 3 is found at index 2. Each reason occurs in one case
    // only, which is why the cell and the total over all passes are both 1.
    EXPECT_EQ(account.ended[static_cast<std::size_t>(c.reason)][static_cast<std::size_t>(c.pass - 1)],
              1)
        << c.what;
    EXPECT_EQ(account.Total(c.reason), 1) << c.what;
  }
}

TEST(HtmlReportTest, WithNothingRetainedTheFindingsGiveTheReasonsAndWhatToDo) {
  ReportModel model = FourVariableRun();
  std::vector<PairRecord> pairs = model.results.pairs;
  for (PairRecord& pair : pairs) {
    // Pairs 1-4 and 2-4 are rebuilt as stopping in pass 2. With 1-3 and 3-4 they make the four
    // below the threshold.
    if (pair.retained) pair = MakePair(model.results.run, pair.i, pair.j, 2, false);
  }
  // Pair 1-2 changes its reason, so that a second and smaller group exists to be ordered after the
  // first.
  pairs[0].passes.back().reason = "no_structure";
  model.results.SetPairs(std::move(pairs));
  std::string page = HtmlReport(model, {});
  HtmlCheck check = CheckHtml(page);
  ASSERT_TRUE(check.ok()) << check.error;
  std::size_t findings = page.find("<section id=\"findings\">");
  std::size_t map = page.find("<section id=\"pair-map\">");
  // The findings must come before the pair map; the text between the two starts is then searched
  // alone, so a match elsewhere on the page cannot satisfy the checks.
  ASSERT_LT(findings, map);
  std::string first = page.substr(findings, map - findings);
  EXPECT_NE(first.find("6 pairs of 4 variables examined, none retained."), std::string::npos);
  EXPECT_NE(first.find("Why no pair was retained"), std::string::npos);
  EXPECT_NE(first.find("What you can do"), std::string::npos);
  // Most pairs first: 4 below the threshold, then 1 with no structure and
  // 1 dropped by the check.
  std::size_t below = first.find("<strong>chi-square sum below the threshold (4 pairs): ");
  std::size_t none = first.find("<strong>no structure (1 pair): ");
  ASSERT_NE(below, std::string::npos);
  ASSERT_NE(none, std::string::npos);
  EXPECT_LT(below, none);
  EXPECT_EQ(first.find("a dichotomy ("), std::string::npos) << "advice for a reason no pair had";
  EXPECT_EQ(check.elements["details"], 1);  // the run's settings, folded
}

// With a codebook the data's names lead and the run's names stand beside them; the expected
// strings fix both, and where the listing name appears.
TEST(HtmlReportTest, DataNamesAndLabelsReplaceRunNamesWhereAReaderMeetsThem) {
  ReportModel model = FourVariableRun();
  Codebook codebook;
  for (const auto& [name, original] : std::vector<std::pair<std::string, std::string>>{
           {"A", "q11"}, {"B2", "q12"}, {"C", "q13"}, {"D4", "q14"}}) {
    CodebookVariable variable;
    variable.name = name;
    variable.originalName = original;
    variable.label = "label of " + original;
    variable.codes = {{CodeStatus::kCode, 1, "1", "nie", 5}, {CodeStatus::kCode, 2, "2", "oft", 5},
                      {CodeStatus::kCode, 3, "3", "immer", 5}};
    // Taken before the push_back, the size is the index the new entry is about to get.
    codebook.byName[name] = codebook.variables.size();
    codebook.variables.push_back(variable);
  }
  model.codebook = codebook;
  std::string page = HtmlReport(model, {}, "/data/wave 3/survey.sav");
  HtmlCheck check = CheckHtml(page);
  ASSERT_TRUE(check.ok()) << check.error;
  EXPECT_NE(page.find("<h1>survey.sav</h1>"), std::string::npos);
  EXPECT_NE(page.find("<title>survey.sav"), std::string::npos);
  // The section and table name q14 and q12, with the run's names beside.
  EXPECT_NE(page.find("<h3>q14 \xC3\x97 q12 <span class=\"run-name\">D4 \xC3\x97 B2, listing 4-2.LST"),
            std::string::npos);
  EXPECT_NE(page.find("<td>q14 <span class=\"run-name\">D4</span></td><td>label of q14</td>"),
            std::string::npos);
  // Codes show their value labels in the pictures; the new variables are named.
  EXPECT_NE(page.find("2 = oft"), std::string::npos);
  // MakePass combines codes 3 and 9 into scale value 1. The codebook here has no code 9, so that
  // one stays a bare number beside the labelled 3.
  EXPECT_NE(page.find("3 = immer + 9 \xE2\x86\x92 1"), std::string::npos);
  EXPECT_NE(page.find("the new variable m1_q14_2"), std::string::npos);
  // A dropped pair has no listing to name; a retained one keeps its own.
  EXPECT_NE(page.find("<title>q12 \xC3\x97 q11: pass 1: "), std::string::npos);
  EXPECT_NE(page.find("<title>q14 \xC3\x97 q12 (4-2.LST): retained</title>"), std::string::npos);
  // The listings' own German terms stand only in the glossary, quoted.
  EXPECT_EQ(page.substr(0, page.find("<section id=\"glossary\">")).find(" zu "), std::string::npos);
}

}  // namespace
}  // namespace report
