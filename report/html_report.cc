/*
 * Builds the whole report page as one string of HTML and hands it to the output stage. HtmlReport
 * fetches the list of retained pairs once, then passes a single Markup through the section writers
 * in page order, so the contents list, the table and the pair sections agree on which pairs there
 * are. The writers share nothing but the model and that Markup, and each closes the elements it
 * opens, since the next one writes at the level it leaves behind. Links rest on matching names:
 * the contents list repeats the ids of the sections, and PairAnchor supplies the target for links
 * to a pair.
 */
#include "report/html_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>

#include "report/html_page_assets.h"
#include "report/html_report_parts.h"
#include "report/html_syntax.h"
#include "report/markup.h"
#include "report/pair_map.h"
#include "report/palette.h"
#include "report/pictures.h"
#include "report/svg.h"
#include "text/field_text.h"
#include "text/number_text.h"

namespace report {

namespace {

// Turns the end record into a phrase for the overview. A missing record is itself a result,
// reported as a file that was cut off, and is tested first because everything below reads the
// record.
std::string EndText(const Results& results) {
  if (!results.end) return "cut off: the results file has no end record";
  const EndRecord& end = *results.end;
  switch (end.kind) {
    case EndKind::kCompleted:
      return "completed";
    case EndKind::kKey:
      // The pair is optional: with it the text reads, for pair 2 and 5, "ended by a key before
      // pair 2, 5".
      if (end.beforePair) {
        return "ended by a key before pair " + IntText(end.beforePair->i) + ", " +
               IntText(end.beforePair->j);
      }
      return "ended by a key";
    case EndKind::kError:
      // An error without a number is shown as 0, and the recorded report follows after a colon
      // when there is one.
      return "ended by error " + IntText(end.error.value_or(0)) +
             (end.report ? ": " + *end.report : std::string());
    case EndKind::kSignal:
      // The name of the signal is preferred; its number stands in for a missing name, and 0 for a
      // missing number.
      return "ended by signal " + end.signalName.value_or(IntText(end.signal.value_or(0)));
    case EndKind::kEndOfInput:
      return "ended at the end of the answers";
  }
  // Reached for a kind the switch has no case for: the record's own wording is shown.
  return end.ended;
}

std::string AnswerText(const std::optional<float>& answer) {
  if (!answer) return "not given";
  return text::SignificantForm(*answer);
}

// Writes a term and its value as a pair, so the caller must have a dl element open.
void WriteFact(Markup* markup, std::string_view term, std::string_view value) {
  markup->Element("dt", term);
  markup->Element("dd", value);
}

// Lists the facts of the run and, in the same block, draws the funnel of how far the pairs came.
// The funnel is counted here from the outcomes, except for the retained bar, which repeats the
// count shown in the facts.
void WriteOverview(const ReportModel& model, Markup* markup) {
  const Results& results = model.results;
  const RunRecord& run = results.run;
  markup->Open("section", {{"id", "overview"}});
  markup->Element("h2", "Overview");
  markup->Open("div", {{"class", "figures"}});
  markup->Open("dl", {{"class", "facts"}});
  WriteFact(markup, "Results file", results.path);
  WriteFact(markup, "Variable list", run.variableListPath.value_or("not given"));
  WriteFact(markup, "Data directory", run.dataDir);
  WriteFact(markup, "Output directory", run.outDir);
  WriteFact(markup, "Started", run.started);
  WriteFact(markup, "Program version", run.programVersion);
  WriteFact(markup, "Variables to scale (M)", AnswerText(run.variableCount));
  WriteFact(markup, "Sample size (N)", AnswerText(run.sampleSize));
  WriteFact(markup, "First variable", AnswerText(run.firstVariable));
  WriteFact(markup, "How the run ended", EndText(results));
  const std::int64_t retained = results.retainedCount;
  WriteFact(markup, "Pairs examined", IntText(static_cast<std::int64_t>(results.outcomes.size())));
  WriteFact(markup, "Pairs retained", IntText(retained));
  markup->Close();

  std::vector<FunnelBar> bars;
  for (int pass = 1; pass <= 6; ++pass) {
    std::int64_t count = 0;
    // The count is cumulative: a pair whose deepest pass is 4 adds one to the bars of passes 1 to
    // 4 and nothing to 5 and 6. From pass to pass the bars can therefore shrink or stay level, but
    // not grow.
    for (const PairOutcome& pair : results.outcomes) count += pair.deepestPass >= pass ? 1 : 0;
    bars.push_back({"pass " + IntText(pass), count});
  }
  std::int64_t checked = 0;
  // The check has a flag of its own and is not inferred from the deepest pass.
  for (const PairOutcome& pair : results.outcomes) checked += pair.checked ? 1 : 0;
  bars.push_back({"correlation check", checked});
  bars.push_back({"retained", retained});
  markup->Open("figure");
  DrawFunnel(bars, markup);
  markup->Element("figcaption",
                  "Pairs that reached each pass, the correlation check, and "
                  "were retained.");
  markup->Close();
  // Closes the block of figures; the next call closes the section.
  markup->Close();
  markup->Close();
}

void WriteLegend(Markup* markup) {
  markup->Open("ul", {{"class", "legend"}});
  // Casting the counter to a stage relies on the PairStage values running from 0 to
  // kPairStageCount - 1 without gaps.
  for (int s = 0; s < kPairStageCount; ++s) {
    const StageStyle& style = StyleOf(static_cast<PairStage>(s));
    markup->Open("li");
    // Each swatch is a small picture of its own, labelled with the same words that stand beside
    // it.
    OpenSvg(markup, 16, 16, style.legend, "swatch");
    SvgRect(markup, 0, 0, 16, 16, style.css_class);
    if (static_cast<PairStage>(s) == PairStage::kRetained) {
      // A diamond within the 16 by 16 swatch: from 8, 2 to 14, 8, then 8, 14 and 2, 8, and back to
      // the start.
      SvgPath(markup, "M8 2l6 6l-6 6l-6 -6z", "retained-mark");
    }
    markup->Close();
    markup->Element("span", style.legend);
    markup->Close();
  }
  markup->Close();
}

// The original name is added in brackets only when it tells the reader something: an empty one, or
// one equal to the name in use, is left out.
std::string AxisName(const ReportModel& model, const VariableRecord& variable) {
  std::string original = OriginalName(model, variable.name);
  if (original.empty() || original == variable.name) return variable.name;
  return variable.name + " (" + original + ")";
}

// Turns the outcomes into cells for DrawPairMap. The axes come from the variable list of the run
// and the cells from the pairs examined, so a pair that was not examined has no cell.
void WritePairMap(const ReportModel& model, Markup* markup) {
  const Results& results = model.results;
  PairMapInput input;
  for (const VariableRecord& variable : results.run.variables) {
    input.axis_names.push_back(AxisName(model, variable));
    input.axis_labels.push_back(VariableLabel(model, variable.name));
  }
  int m = static_cast<int>(input.axis_names.size());
  // Many pairs share a summary: each is put in words once.
  std::map<std::array<std::uint32_t, 6>, std::string> summaries;
  for (const PairOutcome& pair : results.outcomes) {
    // The numbers of a pair count from 1 and become indices into the axes below, so a pair outside
    // the variable list is passed over.
    if (pair.i < 1 || pair.j < 1 || pair.i > m || pair.j > m) continue;
    PairCell cell;
    // Pair i = 2, j = 5 lands in row 4, column 1, counted from 0.
    cell.row = pair.j - 1;
    cell.column = pair.i - 1;
    cell.stage = StageOf(pair);
    // The key of the cache. It must cover every field of the pair that DecisionSummary's wording
    // depends on: if a further field came to matter there but not here, pairs would be shown the
    // summary of another pair.
    const std::array<std::uint32_t, 6> words = {
        pair.retained ? 1u : 0u,          pair.reason,         static_cast<std::uint32_t>(pair.deepestPass),
        pair.passReason, pair.passReasonText, pair.rejection};
    // Inserts an empty text for a new key and leaves a known one alone; added tells the two apart,
    // so the summary is worded at the first pair of each kind.
    auto [summary, added] = summaries.try_emplace(words);
    if (added) summary->second = DecisionSummary(results, pair);
    cell.summary = summary->second;
    // A large map shows the hover texts of its retained pairs only.
    if (m <= kDetailedMapLimit || pair.retained) {
      cell.description = PairTitle(results, pair) + ": " + cell.summary;
    }
    // Retained pairs alone have a section further down the page, so other cells get no link.
    if (pair.retained) cell.link = "#" + PairAnchor(pair);
    input.cells.push_back(std::move(cell));
  }
  markup->Open("section", {{"id", "pair-map"}});
  markup->Element("h2", "Pair map");
  markup->Element("p",
                  "One cell per pair examined: the row is the later variable of the pair, the "
                  "column the earlier one, both in list order. The colour shows how far the pair "
                  "got; a diamond marks a retained pair and links to its section.",
                  {{"class", "note"}});
  WriteLegend(markup);
  // The same limit as for the hover texts above: the note appears exactly when cells have gone
  // without them.
  if (m > kDetailedMapLimit) {
    markup->Element("p",
                    "With this many variables the axes name every tenth variable; pointing at a "
                    "cell shows the pair when scripts are on.",
                    {{"class", "note"}});
  }
  DrawPairMap(input, markup);
  markup->Close();
}

// The member pointer picks one of the coefficients, so a single function serves all three columns.
// An empty text means that no check was made, "undefined" that the check has no text for this
// coefficient.
std::string CheckValue(const std::optional<CheckRecord>& check,
                       CoefficientRecord CheckRecord::*which) {
  if (!check) return "";
  const CoefficientRecord& coefficient = (*check).*which;
  return coefficient.text.value_or("undefined");
}

// The sort key of a number cell: its float value as shortest text, which
// the script reads back with parseFloat.
std::string KeyText(float value) {
  // Ample room: the shortest form of a float that reads back to the same value takes far fewer
  // than 32 characters.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the end has to come from its result.
  return std::string(buffer, result.ptr);
}

// Without a key the data-key attribute is left out altogether rather than written empty.
void WriteNumberCell(Markup* markup, const std::string& text, const std::optional<float>& key) {
  if (key) {
    markup->Element("td", text, {{"class", "num"}, {"data-key", KeyText(*key)}});
  } else {
    markup->Element("td", text, {{"class", "num"}});
  }
}

// Expects the pairs already in result order, as the rank is simply the position in the list.
void WriteRetainedTable(const ReportModel& model, const std::vector<const PairRecord*>& retained,
                        Markup* markup) {
  markup->Open("section", {{"id", "retained"}});
  markup->Element("h2", "Retained pairs");
  if (retained.empty()) {
    markup->Element("p", "No pair was retained.");
    // The early return has to close the section itself, or the rest of the page would end up
    // inside it.
    markup->Close();
    return;
  }
  markup->Element(
      "p",
      "In the order of the sorted result file velk3.txt (descending by the size of r34). "
      "With scripts on, a click on a column head sorts by it.",
      {{"class", "note"}});
  markup->Open("div", {{"class", "table-wrap"}});
  markup->Open("table", {{"class", "sortable retained-pairs"}});
  markup->Open("thead");
  markup->Open("tr");
  // Fifteen heads, matched by position with the cells below: six for the rank, the pair and its
  // variables, six for the passes and three for the coefficients. A column added here needs its
  // cell at the same place in the row.
  for (std::string_view head :
       {"Rank", "Pair", "Variable j", "Label j", "Variable i", "Label i", "CHI2 1", "CHI2 2",
        "CHI2 3", "CHI2 4", "CHI2 5", "CHI2 6", "r12", "r34", "r56"}) {
    markup->Element("th", head);
  }
  markup->Close();
  markup->Close();
  markup->Open("tbody");
  int rank = 0;
  for (const PairRecord* pair : retained) {
    ++rank;
    markup->Open("tr", {{"class", "retained-row"}});
    markup->Element("td", IntText(rank), {{"class", "num"}, {"data-key", IntText(rank)}});
    markup->Open("td");
    markup->Element("a", pair->listing, {{"href", "#" + PairAnchor(*pair)}});
    markup->Close();
    markup->Element("td", pair->nameJ);
    markup->Element("td", VariableLabel(model, pair->nameJ));
    markup->Element("td", pair->nameI);
    markup->Element("td", VariableLabel(model, pair->nameI));
    for (int p = 1; p <= 6; ++p) {
      const PassRecord* pass = pair->Pass(p);
      if (pass && pass->chiSquare) {
        // The cell shows two decimals but sorts by the float itself, so values that look alike
        // still fall in their true order.
        WriteNumberCell(markup, RealText(*pass->chiSquare), pass->chiSquare);
      } else {
        // A pass without a chi-square still gets its cell; leaving it out would shift the later
        // columns to the left.
        WriteNumberCell(markup, "", std::nullopt);
      }
    }
    for (auto which : {&CheckRecord::r12, &CheckRecord::r34, &CheckRecord::r56}) {
      std::optional<float> key;
      // Stays empty when the pair was not checked, and the cell is then written without a sort
      // key.
      if (pair->check) key = ((*pair->check).*which).value;
      WriteNumberCell(markup, CheckValue(pair->check, which), key);
    }
    markup->Close();
  }
  // Closes the table body, the table, its wrapper and the section, in that order.
  markup->Close();
  markup->Close();
  markup->Close();
  markup->Close();
}

// The categories of a variable: from the codebook with their counts, else
// the codes the run saw when it first scaled the variable.
std::string CategoriesText(const ReportModel& model, const Results& results,
                           const VariableRecord& variable) {
  std::string text;
  // Puts the separator before every item but the first, which it knows by the text still being
  // empty.
  auto add = [&text](const std::string& item) {
    if (!text.empty()) text += "; ";
    text += item;
  };
  if (model.codebook) {
    // A variable the codebook does not list falls through to the codes seen in the run.
    if (const CodebookVariable* entry = model.codebook->Find(variable.name)) {
      for (const CodebookCode& code : entry->codes) {
        std::string item = code.code ? IntText(*code.code) : std::string("no answer");
        // The value as written in the codebook is shown only where it differs from the number:
        // code 1 with value "01", label "yes" and 12 cases reads "1 [01] yes (12)", but with value
        // "1" it reads "1 yes (12)".
        if (!code.value.empty() && code.code && code.value != IntText(*code.code)) {
          item += " [" + code.value + "]";
        }
        if (!code.valueLabel.empty()) item += " " + code.valueLabel;
        item += " (" + IntText(code.cases) + ")";
        add(item);
      }
      // Returns even when the entry has no codes, so the cell is then empty.
      return text;
    }
  }
  // Without a codebook the counts come from the first pass-1 cross table
  // that holds the variable, else the codes of the first pass that scaled it.
  const CodesSeen* seen = results.CodesOf(variable.index);
  if (seen != nullptr && (seen->fromTable || seen->fromPass)) {
    for (std::size_t k = 0; k < seen->codes.size(); ++k) {
      // Counts are read only for codes taken from a table, where entry k of cases belongs to entry
      // k of codes; codes from a pass are listed bare.
      add(seen->fromTable ? IntText(seen->codes[k]) + " (" + IntText(seen->cases[k]) + ")"
                          : IntText(seen->codes[k]));
    }
    return text;
  }
  return "not scaled in this run";
}

// One row per variable of the run, in list order, whether or not it occurs in a retained pair.
void WriteVariables(const ReportModel& model, Markup* markup) {
  const Results& results = model.results;
  markup->Open("section", {{"id", "variables"}});
  markup->Element("h2", "Variables");
  markup->Open("div", {{"class", "table-wrap"}});
  markup->Open("table", {{"class", "sortable variables"}});
  markup->Open("thead");
  markup->Open("tr");
  for (std::string_view head : {"No.", "Name", "Original name", "Label", "Start", "Width",
                                "Special code", "Top code", "Retained in", "Categories"}) {
    markup->Element("th", head);
  }
  markup->Close();
  markup->Close();
  markup->Open("tbody");
  for (const VariableRecord& variable : results.run.variables) {
    markup->Open("tr");
    markup->Element("td", IntText(variable.index),
                    {{"class", "num"}, {"data-key", IntText(variable.index)}});
    markup->Element("td", variable.name);
    markup->Element("td", model.codebook ? OriginalName(model, variable.name) : "");
    markup->Element("td", VariableLabel(model, variable.name));
    markup->Element("td", text::SignificantForm(variable.startColumn), {{"class", "num"}});
    markup->Element("td", text::SignificantForm(variable.width), {{"class", "num"}});
    markup->Element("td", variable.specialCode);
    markup->Element("td", text::SignificantForm(variable.topCode), {{"class", "num"}});
    markup->Open("td");
    bool first = true;
    // Goes through all pairs again for each variable, and a pair is listed with both of its
    // variables.
    for (const PairRecord& pair : results.pairs) {
      if (!pair.retained || (pair.i != variable.index && pair.j != variable.index)) continue;
      if (!first) markup->Text(", ");
      first = false;
      markup->Element("a", pair.listing, {{"href", "#" + PairAnchor(pair)}});
    }
    markup->Close();
    markup->Element("td", CategoriesText(model, results, variable));
    markup->Close();
  }
  markup->Close();
  markup->Close();
  markup->Close();
  markup->Close();
}

void WriteContents(bool any_retained, Markup* markup) {
  markup->Open("nav");
  markup->Open("ol");
  // Each target must equal the id its section is written with; a changed id has to be changed here
  // too.
  std::array<std::pair<std::string_view, std::string_view>, 6> entries = {{
      {"#overview", "Overview"},
      {"#pair-map", "Pair map"},
      {"#retained", "Retained pairs"},
      {"#pairs", "Sections of the retained pairs"},
      {"#variables", "Variables"},
      {"#glossary", "Glossary"},
  }};
  for (const auto& [href, text] : entries) {
    // HtmlReport leaves this section out under the same condition, and the entry would then lead
    // nowhere.
    if (href == "#pairs" && !any_retained) continue;
    markup->Open("li");
    markup->Element("a", text, {{"href", href}});
    markup->Close();
  }
  markup->Close();
  markup->Close();
}

}  // namespace

// Formats into a fixed field with two decimals and strips the blanks that pad it on the left. A
// field of nothing but blanks is returned as it is.
std::string RealText(float value) {
  std::string field = text::FieldText("###########.##", value);
  std::size_t first = field.find_first_not_of(' ');
  return first == std::string::npos ? field : field.substr(first);
}

// Assembles the page from top to bottom. The order of the calls is the order on the page and
// should stay in step with the contents list.
std::string HtmlReport(const ReportModel& model, const SyntaxSources& syntax) {
  std::vector<const PairRecord*> retained = RetainedInResultOrder(model.results);
  Markup markup;
  markup.Raw("<!DOCTYPE html>\n");
  markup.Open("html", {{"lang", "en"}});
  markup.Open("head");
  markup.Void("meta", {{"charset", "utf-8"}});
  markup.Void("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}});
  // The title names the variable list, or the results file when the run has no path for the list.
  markup.Element("title", "merovant report: " +
                              model.results.run.variableListPath.value_or(model.results.path));
  markup.Open("style");
  // Style and script go in raw because a browser does not decode character references inside these
  // elements: an escaped ">" in a selector would no longer match.
  markup.Raw(PageStyleSheet());
  markup.Raw(FillRules());
  markup.Close();
  markup.Close();
  markup.Open("body");
  markup.Element("h1", "merovant report");
  WriteContents(!retained.empty(), &markup);
  WriteOverview(model, &markup);
  WritePairMap(model, &markup);
  WriteRetainedTable(model, retained, &markup);
  if (!retained.empty()) {
    markup.Open("section", {{"id", "pairs"}});
    markup.Element("h2", "Sections of the retained pairs");
    // Sections follow the order of the table, so both can be read side by side.
    for (const PairRecord* pair : retained) WritePairSection(model, *pair, syntax, &markup);
    markup.Close();
  }
  WriteVariables(model, &markup);
  WriteGlossary(&markup);
  // Placed after all sections, so the elements it works on already exist when the browser runs it.
  markup.Open("script");
  markup.Raw(PageScript());
  markup.Close();
  return markup.Finish() + "\n";
}

// The options are part of the signature but have no influence on this page, hence the parameter
// without a name.
void WriteHtmlReport(const ReportModel& model, const ReportOptions&, OutputStage& out) {
  out.Write(kHtmlReportName, HtmlReport(model, SyntaxOfTheFiles(model)));
}

}  // namespace report
