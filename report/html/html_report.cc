/*
 * Builds the whole report page as one string and hands it to the output stage. HtmlReport sets the
 * order: head with inline styles, contents, findings, settings, pair map, the sections of the
 * retained pairs, stability, variables, glossary and finally the script. Each writer reads the
 * same model and appends to one shared Markup, so every Open needs its Close before the next
 * writer starts. The parts are tied together by fragment links: the contents list, the map cells
 * and the variables table all point at ids that other writers set, and both sides must change
 * together.
 */
#include "report/html/html_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>

#include "report/html/html_page_assets.h"
#include "report/html/html_report_parts.h"
#include "report/html/html_stability.h"
#include "report/html/html_syntax.h"
#include "report/html/markup.h"
#include "report/html/pair_map.h"
#include "report/html/palette.h"
#include "report/html/pictures.h"
#include "report/html/svg.h"
#include "text/field_text.h"
#include "text/number_text.h"

namespace report {

namespace {

// Writes one swatch per stage, with the frame for pairs not examined first. The loop casts 0 to
// kPairStageCount - 1 to PairStage, so the enumerators must run from 0 without gaps.
void WriteLegend(Markup* markup) {
  markup->Open("ul", {{"class", "legend"}});
  markup->Open("li");
  OpenSvg(markup, 16, 16, "not examined", "swatch");
  SvgRect(markup, 0, 0, 16, 16, "map-frame");
  markup->Close();
  markup->Element("span", "not examined");
  markup->Close();
  for (int s = 0; s < kPairStageCount; ++s) {
    const StageStyle& style = StyleOf(static_cast<PairStage>(s));
    markup->Open("li");
    OpenSvg(markup, 16, 16, style.legend, "swatch");
    SvgRect(markup, 0, 0, 16, 16, style.css_class);
    if (static_cast<PairStage>(s) == PairStage::kRetained) {
      // The path starts at (8,2) and runs through (14,8), (8,14) and (2,8), a diamond centred in
      // the 16 by 16 swatch. It is drawn after the rectangle because later SVG shapes cover
      // earlier ones.
      SvgPath(markup, "M8 2l6 6l-6 6l-6 -6z", "retained-mark");
    }
    markup->Close();
    markup->Element("span", style.legend);
    markup->Close();
  }
  markup->Close();
}

// The name on the map's axes; the hover text adds the run's name when it
// differs, and the label.
std::string AxisHover(const ReportModel& model, const VariableRecord& variable) {
  // A variable shown as q13 that the run called V1, with the label Age, gives "q13 (V1): Age". If
  // both names are the same, the bracket is left out.
  std::string shown = OriginalName(model, variable.name);
  if (shown != variable.name) shown += " (" + variable.name + ")";
  std::string label = VariableLabel(model, variable.name);
  return label.empty() ? shown : shown + ": " + label;
}

// Collects axis names and cells first, then draws them. Outcomes count variables from 1 while the
// axes count from 0, so the pair i = 2, j = 5 lands in row 4, column 1. This relies on the
// variables standing in the order of their indices.
void WritePairMap(const ReportModel& model, Markup* markup) {
  const Results& results = model.results;
  PairMapInput input;
  for (const VariableRecord& variable : results.run.variables) {
    input.axis_names.push_back(OriginalName(model, variable.name));
    input.axis_labels.push_back(AxisHover(model, variable));
  }
  int m = static_cast<int>(input.axis_names.size());
  // Many pairs share a summary: each is put in words once.
  std::map<std::array<std::uint32_t, 6>, std::string> summaries;
  for (const PairOutcome& pair : results.outcomes) {
    // A pair that names a variable outside the list has no row or column on the map and is
    // skipped.
    if (pair.i < 1 || pair.j < 1 || pair.i > m || pair.j > m) continue;
    PairCell cell;
    cell.row = pair.j - 1;
    cell.column = pair.i - 1;
    cell.stage = StageOf(pair);
    // The key has to hold every field of the outcome that changes the words of DecisionSummary. If
    // that text comes to depend on another field, the field must join the key, or pairs would show
    // the summary of a different decision.
    const std::array<std::uint32_t, 6> words = {
        pair.retained ? 1u : 0u, pair.reason,         static_cast<std::uint32_t>(pair.deepestPass),
        pair.passReason,         pair.passReasonText, pair.rejection};
    // try_emplace puts in an empty text only when the key is new, and `added` tells whether the
    // words must still be made.
    auto [summary, added] = summaries.try_emplace(words);
    if (added) summary->second = DecisionSummary(results, pair);
    cell.summary = summary->second;
    // A large map shows the hover texts of its retained pairs only; only a
    // retained pair keeps its listing.
    if (m <= kDetailedMapLimit || pair.retained) {
      cell.description = PairName(model, pair) +
                         (pair.listingKept ? " (" + pair.listing + ")" : std::string()) + ": " +
                         cell.summary;
    }
    // Only retained pairs have a section, so only they get a link.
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
  markup->Open("div", {{"class", "map-block"}});
  WriteLegend(markup);
  if (m > kDetailedMapLimit) {
    markup->Element("p",
                    "With this many variables the axes name every tenth variable; pointing at a "
                    "cell shows the pair when scripts are on.",
                    {{"class", "note"}});
  }
  DrawPairMap(input, markup);
  markup->Close();
  markup->Close();
}

// The categories of a variable: from the codebook with their counts, else
// the codes the run saw when it first scaled the variable.
std::string CategoriesText(const ReportModel& model, const Results& results,
                           const VariableRecord& variable) {
  // Tries three sources in turn and returns from the first that knows the variable. Items are
  // parted by semicolons.
  std::string text;
  auto add = [&text](const std::string& item) {
    if (!text.empty()) text += "; ";
    text += item;
  };
  if (model.codebook) {
    if (const CodebookVariable* entry = model.codebook->Find(variable.name)) {
      for (const CodebookCode& code : entry->codes) {
        // Code 2 with the value "02", the label "often" and 14 cases gives "2 [02] often (14)".
        // The bracket is left out when the value is the plain number, and an entry without a code
        // reads "no answer" with its count.
        std::string item = code.code ? IntText(*code.code) : std::string("no answer");
        if (!code.value.empty() && code.code && code.value != IntText(*code.code)) {
          item += " [" + code.value + "]";
        }
        if (!code.valueLabel.empty()) item += " " + code.valueLabel;
        item += " (" + IntText(code.cases) + ")";
        add(item);
      }
      // A variable found in the codebook ends the search here, even if its list of codes is empty.
      return text;
    }
  }
  // Without a codebook the counts come from the first pass-1 cross table
  // that holds the variable, else the codes of the first pass that scaled it.
  const CodesSeen* seen = results.CodesOf(variable.index);
  // CodesOf may return null, and a record may have neither source set. Both cases end in the
  // closing phrase.
  if (seen != nullptr && (seen->fromTable || seen->fromPass)) {
    for (std::size_t k = 0; k < seen->codes.size(); ++k) {
      // `cases` is read only for codes that came from a table, where it runs parallel to `codes`.
      // Codes from a pass are shown without counts.
      add(seen->fromTable ? IntText(seen->codes[k]) + " (" + IntText(seen->cases[k]) + ")"
                          : IntText(seen->codes[k]));
    }
    return text;
  }
  return "not scaled in this run";
}

// The sort key of a number cell: its float value as shortest text, which
// the script reads back with parseFloat.
std::string KeyText(float value) {
  // The shortest form that reads back as the same float, such as "0.1" for 0.1f, takes at most 15
  // characters, so the buffer cannot run out. to_chars writes no terminating zero, hence the end
  // is taken from `result.ptr`.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void WriteNumberCell(Markup* markup, float value) {
  markup->Element("td", text::SignificantForm(value), {{"class", "num"}, {"data-key", KeyText(value)}});
}

// Writes one row per variable. The cells follow the order of `heads`, and the run name column
// depends on `codebook` in both places. Changing only one of them would put values under the wrong
// head.
void WriteVariables(const ReportModel& model, Markup* markup) {
  const Results& results = model.results;
  const bool codebook = model.codebook.has_value();
  markup->Open("section", {{"id", "variables"}});
  markup->Element("h2", "Variables");
  markup->Open("div", {{"class", "table-wrap"}});
  markup->Open("table", {{"class", "sortable filterable variables"}});
  markup->Open("thead");
  markup->Open("tr");
  std::vector<std::string_view> heads = {"No.", "Variable"};
  if (codebook) heads.push_back("Run name");
  for (std::string_view head : {"Label", "Start", "Width", "Special code", "Top code",
                                "Retained in", "Categories"}) {
    heads.push_back(head);
  }
  for (std::string_view head : heads) {
    // These are the columns whose cells carry a numeric sort key. The special code is written as
    // plain text and so is not among them.
    bool number = head == "No." || head == "Start" || head == "Width" || head == "Top code";
    if (number) {
      markup->Element("th", head, {{"class", "num"}});
    } else {
      markup->Element("th", head);
    }
  }
  markup->Close();
  markup->Close();
  markup->Open("tbody");
  for (const VariableRecord& variable : results.run.variables) {
    markup->Open("tr");
    markup->Element("td", IntText(variable.index),
                    {{"class", "num"}, {"data-key", IntText(variable.index)}});
    markup->Element("td", OriginalName(model, variable.name));
    if (codebook) markup->Element("td", variable.name);
    markup->Element("td", VariableLabel(model, variable.name));
    WriteNumberCell(markup, variable.startColumn);
    WriteNumberCell(markup, variable.width);
    markup->Element("td", variable.specialCode);
    WriteNumberCell(markup, variable.topCode);
    markup->Open("td");
    bool first = true;
    // Goes through all pairs for each variable and links those retained pairs that have it on
    // either side. `first` keeps the comma away from the first link.
    for (const PairRecord& pair : results.pairs) {
      if (!pair.retained || (pair.i != variable.index && pair.j != variable.index)) continue;
      if (!first) markup->Text(", ");
      first = false;
      markup->Element("a", PairName(model, pair), {{"href", "#" + PairAnchor(pair)}});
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

// Each href must match the id of a section on the page. The two flags drop the entries for
// retained pairs and stability when there is nothing to link to.
void WriteContents(bool any_retained, bool stability, Markup* markup) {
  markup->Open("nav");
  markup->Open("ol");
  std::array<std::pair<std::string_view, std::string_view>, 7> entries = {{
      {"#findings", "Findings"},
      {"#settings", "Run settings"},
      {"#pair-map", "Pair map"},
      {"#pairs", "Sections of the retained pairs"},
      {"#stability", "Stability"},
      {"#variables", "Variables"},
      {"#glossary", "Glossary"},
  }};
  for (const auto& [href, text] : entries) {
    if (href == "#pairs" && !any_retained) continue;
    if (href == "#stability" && !stability) continue;
    markup->Open("li");
    markup->Element("a", text, {{"href", href}});
    markup->Close();
  }
  markup->Close();
  markup->Close();
}

// The last part of a path, either kind of slash; empty for "." and "..".
std::string LastPart(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  // Colons cut as well, so "C:data.sav" gives "data.sav". The path "C:\" first loses its slash and
  // then yields an empty name, which callers treat as no name.
  std::size_t cut = path.find_last_of("/\\:");
  std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (last == "." || last == "..") return std::string();
  return std::string(last);
}

// What the page is about: the original data file when the report was given
// one, else the data directory and the variable list.
std::string SurveyName(const ReportModel& model, std::string_view data_file) {
  // A directory ending in "wave1/" and a list "vars.txt" give "wave1 (vars.txt)". If one of the
  // two is empty, the other stands alone, and if both are, the name comes from the path of the
  // results.
  std::string file = LastPart(data_file);
  if (!file.empty()) return file;
  const RunRecord& run = model.results.run;
  // LastPart returns a string of its own, so nothing keeps a view into the temporary that value_or
  // makes.
  std::string list = LastPart(run.variableListPath.value_or(""));
  std::string directory = LastPart(run.dataDir);
  if (directory.empty()) return list.empty() ? LastPart(model.results.path) : list;
  return list.empty() ? directory : directory + " (" + list + ")";
}

}  // namespace

// Formats the value in a fixed field with two decimal places and strips the blanks in front, since
// a table cell needs no padding. A field of blanks only is returned unchanged.
std::string RealText(float value) {
  std::string field = text::FieldText("###########.##", value);
  std::size_t first = field.find_first_not_of(' ');
  return first == std::string::npos ? field : field.substr(first);
}

std::string HtmlReport(const ReportModel& model, const SyntaxSources& syntax,
                       std::string_view data_file) {
  // These pointers lead to the model's own records. The list serves the findings, the contents
  // flag and the sections, so all three agree on which pairs are retained and in what order.
  std::vector<const PairRecord*> retained = RetainedInResultOrder(model.results);
  Markup markup;
  markup.Raw("<!DOCTYPE html>\n");
  markup.Open("html", {{"lang", "en"}});
  markup.Open("head");
  markup.Void("meta", {{"charset", "utf-8"}});
  markup.Void("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}});
  std::string survey = SurveyName(model, data_file);
  markup.Element("title", survey + " \xE2\x80\x94 merovant report");
  markup.Open("style");
  // Style text must go in raw, because browsers do not decode character references inside a style
  // element. The fill rules come second and so win over page rules of equal weight.
  markup.Raw(PageStyleSheet());
  markup.Raw(FillRules());
  markup.Close();
  markup.Close();
  markup.Open("body");
  markup.Open("header");
  markup.Element("h1", survey);
  markup.Element("p", "merovant report of the run started " + model.results.run.started,
                 {{"class", "subtitle"}});
  WriteContents(!retained.empty(), model.stability.has_value(), &markup);
  markup.Close();
  WriteFindings(model, retained, &markup);
  WriteRunSettings(model, &markup);
  WritePairMap(model, &markup);
  if (!retained.empty()) {
    markup.Open("section", {{"id", "pairs"}});
    markup.Element("h2", "Sections of the retained pairs");
    // Done once, ahead of all sections, because their scale pictures share this axis.
    DefineScaleAxis(&markup);
    std::vector<PairScales> scales = ComposeScales(model);
    for (const PairRecord* pair : retained) {
      // Scales are matched by the address of the pair record, not by its names, so both lists must
      // point into the same model. A pair without an entry passes null, and its section leaves out
      // the new variables. `scales` must outlive the loop, since the section gets a pointer into
      // it.
      auto found = std::find_if(scales.begin(), scales.end(),
                                [pair](const PairScales& s) { return s.pair == pair; });
      WritePairSection(model, *pair, syntax, found == scales.end() ? nullptr : &*found, &markup);
    }
    markup.Close();
  }
  WriteStabilitySection(model, &markup);
  WriteVariables(model, &markup);
  WriteGlossary(&markup);
  // The script stands last so that the tables and the map are already parsed when it runs. It is
  // written raw for the same reason as the styles.
  markup.Open("script");
  markup.Raw(PageScript());
  markup.Close();
  return markup.Finish() + "\n";
}

// Binds the page to the syntax of the recode files. The page is complete in memory before anything
// is passed to `out`.
void WriteHtmlReport(const ReportModel& model, const ReportOptions& options, OutputStage& out) {
  out.Write(kHtmlReportName, HtmlReport(model, SyntaxOfTheFiles(model), options.dataPath));
}

}  // namespace report
