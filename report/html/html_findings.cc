// The first screen of the page: what the run found. The retained pairs with
// both variables and r34 in the order of the sorted result, and the account
// of why the other pairs ended, by reason and pass, with what a reader can
// do about the reasons that stopped most pairs. The run's settings follow,
// folded.
#include <algorithm>
#include <array>
#include <cmath>

#include "report/html/html_report_parts.h"
#include "report/html/pictures.h"
#include "text/number_text.h"

namespace report {

namespace {

// What a reader can do about each reason, in the order of EndReason.
constexpr std::array<std::string_view, kEndReasonCount> kAdvice = {{
    {"Fewer than three categories were left after combining. A variable with two categories "
     "(yes/no) can never give a three-step scale: leave such variables out of the list. "
     "Categories whose answers fall alike over the other variable are combined, so sparse "
     "categories need more cases, or fewer, wider categories (merovant-import --bands for "
     "numeric variables)."},
    {"The categories fell into two groups with no middle step. Variables with more categories, "
     "or more cases, are needed."},
    {"A category, mostly one of very few cases, has the same count over every category of the "
     "other variable: too few cases for the number of categories. Fewer categories or more cases "
     "help."},
    {"The two variables are not related strongly enough for the chi-square test: its threshold is "
     "twice the degrees of freedom, and the expected counts are divided by the sample size N "
     "answered at the start. Check that N matches the number of cases, or use more cases."},
    {"The categories' profile correlations gave no usable three-step order; pairs.csv names the "
     "test that rejected each scale."},
    {"All six passes succeeded, but the correlations of the first, second and third scales "
     "differ in size: the scales depend on which variable is scaled first."},
    {""},
    {"The results file names a reason this report does not know."},
}};

// Zero takes the plural: "0 pairs", "1 pair", "2 pairs".
std::string PairsText(std::int64_t count) {
  return IntText(count) + (count == 1 ? " pair" : " pairs");
}

std::string VariablesText(std::int64_t count) {
  return IntText(count) + (count == 1 ? " variable" : " variables");
}

// A coefficient's magnitude from its printed text ("-.5000", "%+1.0000"):
// the sorted result ranks by that text, so equal texts are equal keys.
std::string MagnitudeKey(const CoefficientRecord& coefficient) {
  // A coefficient without text sorts below each real magnitude, which is 0 or more, so it comes
  // last when the largest are on top.
  if (!coefficient.text) return "-1";
  std::string digits;
  for (char c : *coefficient.text) {
    // Dropping the sign and the "%" leaves the size: "-.5000" gives ".5000" and "%+1.0000" gives
    // "1.0000".
    if ((c >= '0' && c <= '9') || c == '.') digits += c;
  }
  // ".5000" becomes "0.5000", and a text without digits or point becomes "0", so the key can be
  // read as a number.
  if (digits.empty() || digits.front() == '.') digits.insert(digits.begin(), '0');
  return digits;
}

// Rows keep the order of the list passed in, and the rank is the position in it, so the caller
// must hand over the pairs already sorted. A reader can reorder the rows later through the page
// script, which reads the data-key attributes written here.
void WriteRetainedTable(const ReportModel& model, const std::vector<const PairRecord*>& retained,
                        Markup* markup) {
  markup->Open("div", {{"class", "table-wrap"}});
  markup->Open("table", {{"class", "sortable filterable retained-pairs"}});
  markup->Open("thead");
  markup->Open("tr");
  struct Head {
    std::string_view text;
    bool by_magnitude;
  };
  // The heads must stand in the order of the cells written below, because the script sorts by the
  // column index of the head that was clicked.
  for (const Head& head : {Head{"Rank", false}, Head{"Pair", false}, Head{"Variable j", false},
                           Head{"Label j", false}, Head{"Variable i", false},
                           Head{"Label i", false}, Head{"r34", true}, Head{"r12", true},
                           Head{"r56", true}}) {
    if (head.by_magnitude) {
      // The first click on a coefficient column puts the largest size on top; the other columns
      // start ascending.
      markup->Element("th", head.text, {{"data-first", "descending"}, {"class", "num"}});
    } else {
      markup->Element("th", head.text);
    }
  }
  markup->Close();
  markup->Close();
  markup->Open("tbody");
  int rank = 0;
  for (const PairRecord* pair : retained) {
    ++rank;
    markup->Open("tr", {{"class", "retained-row"}});
    // Without the numeric key the script would compare the ranks as text and place 10 before 2.
    markup->Element("td", IntText(rank), {{"class", "num"}, {"data-key", IntText(rank)}});
    markup->Open("td");
    markup->Element("a", PairName(model, *pair), {{"href", "#" + PairAnchor(*pair)}});
    markup->Text(" ");
    markup->Element("span", pair->listing, {{"class", "run-name"}});
    markup->Close();
    WriteVariableCell(model, pair->nameJ, markup);
    markup->Element("td", VariableLabel(model, pair->nameJ));
    WriteVariableCell(model, pair->nameI, markup);
    markup->Element("td", VariableLabel(model, pair->nameI));
    // The member pointers run in the order of the last three heads: r34, r12, r56.
    for (auto which : {&CheckRecord::r34, &CheckRecord::r12, &CheckRecord::r56}) {
      if (!pair->check) {
        // A pair without a check record still gets its three cells, so the columns stay aligned;
        // the key -1 ranks it with the undefined coefficients.
        markup->Element("td", "", {{"class", "num"}, {"data-key", "-1"}});
        continue;
      }
      const CoefficientRecord& coefficient = (*pair->check).*which;
      markup->Element("td", coefficient.text.value_or("undefined"),
                      {{"class", "num"}, {"data-key", MagnitudeKey(coefficient)}});
    }
    markup->Close();
  }
  // Closes tbody, table and the wrapping div, innermost first.
  markup->Close();
  markup->Close();
  markup->Close();
}

// One row per reason, one column per pass and a total. Reasons that ended no pair keep their row,
// with blank passes and a total of 0, so the table has the same shape from run to run, apart from
// the row for other reasons.
void WriteAccountTable(const PairAccount& account, Markup* markup) {
  markup->Open("div", {{"class", "table-wrap"}});
  markup->Open("table", {{"class", "account"}});
  markup->Element("caption", "Pairs by the reason they ended and the pass they ended in");
  markup->Open("thead");
  markup->Open("tr");
  markup->Element("th", "Reason");
  for (int pass = 1; pass <= kAccountPasses; ++pass) {
    markup->Element("th", "Pass " + IntText(pass), {{"class", "num"}});
  }
  markup->Element("th", "All", {{"class", "num"}});
  markup->Close();
  markup->Close();
  markup->Open("tbody");
  for (int r = 0; r < kEndReasonCount; ++r) {
    auto reason = static_cast<EndReason>(r);
    // Retained pairs did not fail, so the rows add up to the pairs examined less those retained.
    if (reason == EndReason::kRetained) continue;
    std::int64_t total = account.Total(reason);
    // The catch-all row appears just when some pair fell into it.
    if (total == 0 && reason == EndReason::kOther) continue;
    markup->Open("tr");
    markup->Element("th", EndReasonWords(reason), {{"scope", "row"}});
    for (int pass = 1; pass <= kAccountPasses; ++pass) {
      // Passes count from 1, array columns from 0: pass 3 is read from index 2.
      std::int64_t n = account.ended[static_cast<std::size_t>(r)][static_cast<std::size_t>(pass - 1)];
      markup->Element("td", n ? IntText(n) : "", {{"class", "num"}});
    }
    markup->Element("td", IntText(total), {{"class", "num total"}});
    markup->Close();
  }
  markup->Close();
  markup->Close();
  markup->Close();
}

// The reasons that ended pairs, most pairs first, with their advice.
void WriteAdvice(const PairAccount& account, Markup* markup) {
  std::vector<EndReason> present;
  for (int r = 0; r < kEndReasonCount; ++r) {
    auto reason = static_cast<EndReason>(r);
    // The retained entry is left out here; its place in kAdvice is an empty text that merely keeps
    // the indexes in step.
    if (reason != EndReason::kRetained && account.Total(reason) > 0) present.push_back(reason);
  }
  // A stable sort leaves reasons with equal totals in the order of EndReason, so the same results
  // give the same list.
  std::stable_sort(present.begin(), present.end(), [&account](EndReason a, EndReason b) {
    return account.Total(a) > account.Total(b);
  });
  if (present.empty()) return;
  markup->Element("h3", "What you can do");
  markup->Open("ul", {{"class", "advice"}});
  for (EndReason reason : present) {
    markup->Open("li");
    // The words come as a string_view, which has to become a string before "+" can join the rest.
    markup->Element("strong", std::string(EndReasonWords(reason)) + " (" +
                                  PairsText(account.Total(reason)) + "): ");
    // The enum value is the index, so a new reason needs its advice at the same position in
    // kAdvice.
    markup->Text(kAdvice[static_cast<std::size_t>(reason)]);
    markup->Close();
  }
  markup->Close();
}

// Builds eight bars: six passes, the correlation check and the retained pairs. The last count
// comes from the caller, while the others are counted from the outcomes.
void WriteFunnel(const Results& results, std::int64_t retained, Markup* markup) {
  std::vector<FunnelBar> bars;
  for (int pass = 1; pass <= 6; ++pass) {
    std::int64_t count = 0;
    // A pair counts for each pass up to its deepest: with deepestPass 4 it adds one to bars 1 to 4
    // and nothing to 5 and 6. The bars of the passes therefore cannot grow from left to right.
    for (const PairOutcome& pair : results.outcomes) count += pair.deepestPass >= pass ? 1 : 0;
    bars.push_back({"pass " + IntText(pass), count});
  }
  std::int64_t checked = 0;
  for (const PairOutcome& pair : results.outcomes) checked += pair.checked ? 1 : 0;
  bars.push_back({"correlation check", checked});
  bars.push_back({"retained", retained});
  markup->Open("figure");
  DrawFunnel(bars, markup);
  markup->Element("figcaption",
                  "How many pairs reached each pass, the correlation check, and were retained: "
                  "each bar is as wide as its count.");
  markup->Close();
}

std::string AnswerText(const std::optional<float>& answer) {
  // Tests for presence and not for zero, so an answered 0 is printed as a number.
  if (!answer) return "not given";
  return text::SignificantForm(*answer);
}

void WriteFact(Markup* markup, std::string_view term, std::string_view value) {
  markup->Element("dt", term);
  markup->Element("dd", value);
}

}  // namespace

namespace {

// Translates the reason words of the results file. An empty or unfamiliar word ends in kOther, so
// a file with new words can still be reported.
EndReason EndReasonOfWord(const std::string& word) {
  if (word == "no_structure") return EndReason::kNoStructure;
  if (word == "dichotomy") return EndReason::kDichotomy;
  if (word == "constant_category") return EndReason::kConstantCategory;
  if (word == "below_threshold") return EndReason::kBelowThreshold;
  if (word == "scale_rejected") return EndReason::kScaleRejected;
  return EndReason::kOther;
}

}  // namespace

// The order of the tests decides: a retained pair may hold a check record too, so retention is
// asked first. A check without retention means that the correlations dropped the pair. Otherwise
// the last pass gives the reason, and the test for an empty list must precede back().
EndReason EndReasonOf(const PairRecord& pair) {
  if (pair.retained) return EndReason::kRetained;
  if (pair.check) return EndReason::kCheckDropped;
  if (pair.passes.empty()) return EndReason::kOther;
  return EndReasonOfWord(pair.passes.back().reason);
}

// Applies the same precedence to the short outcome record, whose reason is a reference that
// results.Word resolves. Keep both overloads in step, or a pair's reason could differ from the one
// it is counted under.
EndReason EndReasonOf(const Results& results, const PairOutcome& pair) {
  if (pair.retained) return EndReason::kRetained;
  if (pair.checked) return EndReason::kCheckDropped;
  return EndReasonOfWord(results.Word(pair.passReason));
}

std::string_view EndReasonWords(EndReason reason) {
  if (reason == EndReason::kOther) return "another reason";
  // The cast carries the number over unchanged, so EndReason and text::PairEnd must number their
  // shared reasons alike. kOther is answered before it and does not reach the cast.
  return text::PairEndWords(static_cast<text::PairEnd>(reason));
}

// Adds up one row of the table, across the passes.
std::int64_t PairAccount::Total(EndReason reason) const {
  std::int64_t total = 0;
  for (std::int64_t n : ended[static_cast<std::size_t>(reason)]) total += n;
  return total;
}

// Puts each outcome into exactly one cell, retained pairs included, so the cells together add up
// to examined.
PairAccount AccountOf(const Results& results) {
  PairAccount account;
  for (const PairOutcome& pair : results.outcomes) {
    ++account.examined;
    // Keeps the index inside the table: a deepestPass of 0 is counted under pass 1, and one beyond
    // kAccountPasses under the last column.
    int pass = std::clamp(pair.deepestPass, 1, kAccountPasses);
    ++account.ended[static_cast<std::size_t>(EndReasonOf(results, pair))]
                   [static_cast<std::size_t>(pass - 1)];
  }
  return account;
}

std::string RunEndText(const Results& results) {
  // A missing end record is itself a finding, and it must be ruled out before the record is read
  // below.
  if (!results.end) return "cut off: the results file has no end record";
  const EndRecord& end = *results.end;
  switch (end.kind) {
    case EndKind::kCompleted:
      return "completed";
    case EndKind::kKey:
      // With i = 3 and j = 5 this reads "ended by a key before pair 3, 5"; without a pair the
      // shorter sentence follows.
      if (end.beforePair) {
        return "ended by a key before pair " + IntText(end.beforePair->i) + ", " +
               IntText(end.beforePair->j);
      }
      return "ended by a key";
    case EndKind::kError:
      return "ended by error " + IntText(end.error.value_or(0)) +
             (end.report ? ": " + *end.report : std::string());
    case EndKind::kSignal:
      // Prefers the signal's name and falls back to its number, or to 0 when neither was recorded.
      return "ended by signal " + end.signalName.value_or(IntText(end.signal.value_or(0)));
    case EndKind::kEndOfInput:
      return "ended at the end of the answers";
  }
  // Reached for a kind without a case above; the record's own word is shown instead.
  return end.ended;
}

// Expects retained in the order of the sorted result and taken from the same run as model.results,
// because the counts of the two are subtracted from each other below.
void WriteFindings(const ReportModel& model, const std::vector<const PairRecord*>& retained,
                   Markup* markup) {
  const Results& results = model.results;
  PairAccount account = AccountOf(results);
  auto retained_count = static_cast<std::int64_t>(retained.size());
  markup->Open("section", {{"id", "findings"}});
  markup->Element("h2", "Findings");
  // Gives, for example, "45 pairs of 10 variables examined, 3 retained."
  std::string lead = PairsText(account.examined) + " of " +
                     VariablesText(static_cast<std::int64_t>(results.run.variables.size())) +
                     " examined, " +
                     (retained.empty() ? std::string("none retained.")
                                       : IntText(retained_count) + " retained.");
  // The test for a missing record comes first, so the kind is read from an existing one. A run
  // that was cut short still shows its findings, with the reason added to the lead.
  if (!results.end || results.end->kind != EndKind::kCompleted) {
    lead += " The run did not complete: " + RunEndText(results) + ".";
  }
  markup->Element("p", lead, {{"class", "lead"}});
  if (retained.empty()) {
    markup->Element("p", "No pair was retained.", {{"class", "lead none"}});
  } else {
    markup->Element("p",
                    "The retained pairs in the order of the sorted result file velk3.txt: by the "
                    "size of r34, largest first. The pair links to its section.",
                    {{"class", "note"}});
    WriteRetainedTable(model, retained, markup);
  }
  // With 45 pairs examined and 3 retained, 42 are left to explain. At 0 the whole account is left
  // out, as it would have nothing to show.
  std::int64_t dropped = account.examined - retained_count;
  if (dropped > 0) {
    markup->Element("h3", retained.empty() ? "Why no pair was retained"
                                           : "Why the other " + PairsText(dropped) + " ended");
    markup->Open("div", {{"class", "figures"}});
    WriteAccountTable(account, markup);
    WriteFunnel(results, retained_count, markup);
    markup->Close();
    // Advice is given when the run retained nothing; otherwise the table and the funnel stand
    // alone.
    if (retained.empty()) WriteAdvice(account, markup);
  }
  markup->Close();
}

void WriteRunSettings(const ReportModel& model, Markup* markup) {
  const Results& results = model.results;
  const RunRecord& run = results.run;
  // Without an "open" attribute the block starts folded. The print rules of the style sheet
  // address it by this id to show its content on paper.
  markup->Open("details", {{"id", "settings"}});
  markup->Element("summary", "Run settings and files");
  markup->Open("dl", {{"class", "facts"}});
  WriteFact(markup, "Results file", results.path);
  // A codebook or label file that was not used leaves no row, whereas a missing variable list is
  // shown as "not given".
  if (model.codebook) WriteFact(markup, "Codebook", model.codebook->path);
  if (model.labels) WriteFact(markup, "Label text", model.labels->path);
  WriteFact(markup, "Variable list", run.variableListPath.value_or("not given"));
  WriteFact(markup, "Data directory", run.dataDir);
  WriteFact(markup, "Output directory", run.outDir);
  WriteFact(markup, "Started", run.started);
  WriteFact(markup, "Program version", run.programVersion);
  WriteFact(markup, "Variables to scale (M)", AnswerText(run.variableCount));
  WriteFact(markup, "Sample size (N)", AnswerText(run.sampleSize));
  WriteFact(markup, "First variable", AnswerText(run.firstVariable));
  WriteFact(markup, "How the run ended", RunEndText(results));
  markup->Close();
  markup->Close();
}

}  // namespace report
