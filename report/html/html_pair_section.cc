// The section of one retained pair: its passes, the cross table of pass 1
// ordered by the scales found (counts and row profiles), the scales of both
// variables as pictures with the new variables they become, the scatter of
// the second scales, and the generated syntax, folded.
#include <algorithm>
#include <string>
#include <tuple>

#include "report/html/html_report_parts.h"
#include "report/html/pictures.h"

namespace report {

namespace {

// "q13: Vertrauen in die Regierung", or the name alone.
std::string NameWithLabel(const ReportModel& model, const std::string& name) {
  // OriginalName and VariableLabel both look the variable up by the name the run used. An empty
  // label leaves the name without a trailing colon.
  std::string shown = OriginalName(model, name);
  std::string label = VariableLabel(model, name);
  return label.empty() ? shown : shown + ": " + label;
}

// Lists the merges in the order the pass recorded them. Two records, 3 merged into 2 and 5 merged
// into 4, read "3 into 2, 5 into 4". A pass without merges reads "none", so the cell is not
// mistaken for a value that is lacking.
std::string CombinationsText(const PassRecord& pass) {
  std::string text;
  for (const CombinationRecord& combination : pass.combinations) {
    if (!text.empty()) text += ", ";
    text += IntText(combination.merged) + " into " + IntText(combination.kept);
  }
  return text.empty() ? "none" : text;
}

// Writes one row per recorded pass. Every row writes all eight cells in the order of the heads,
// with empty text where an optional value is absent. A cell left out would shift the ones after it
// under the wrong head, so a new column needs both a head and a cell.
void WritePassTable(const ReportModel& model, const PairRecord& pair, Markup* markup) {
  markup->Open("div", {{"class", "table-wrap"}});
  markup->Open("table", {{"class", "passes"}});
  markup->Element("caption", "The six passes: each scales one variable over the other.");
  markup->Open("thead");
  markup->Open("tr");
  for (std::string_view head :
       {"Pass", "Scaled over", "Categories", "Combinations (merged into kept)", "CHI2", "df",
        "Threshold", "Outcome"}) {
    markup->Element("th", head);
  }
  markup->Close();
  markup->Close();
  markup->Open("tbody");
  for (const PassRecord& pass : pair.passes) {
    markup->Open("tr");
    markup->Element("td", IntText(pass.pass), {{"class", "num"}});
    markup->Element("td", OriginalName(model, pass.scaledName) + " over " +
                              OriginalName(model, pass.overName) +
                              (pass.codesAreScaleValues ? " (scale values)" : ""));
    // With 5 categories before and 3 after, the cell shows both numbers with an arrow between
    // them. With only the count before, it shows 5 alone, and with neither it stays empty.
    std::string categories;
    if (pass.categoriesBefore) categories = IntText(*pass.categoriesBefore);
    if (pass.categoriesAfter) categories += " \xE2\x86\x92 " + IntText(*pass.categoriesAfter);
    markup->Element("td", categories);
    markup->Element("td", CombinationsText(pass));
    markup->Element("td", pass.chiSquare ? RealText(*pass.chiSquare) : "", {{"class", "num"}});
    markup->Element("td", pass.df ? IntText(*pass.df) : "", {{"class", "num"}});
    markup->Element("td", pass.threshold ? RealText(*pass.threshold) : "", {{"class", "num"}});
    // The worded reason is preferred. The raw reason stands in when there are no words for it.
    markup->Element("td", pass.reasonText.empty() ? pass.reason : pass.reasonText);
    markup->Close();
  }
  // The three closes end tbody, table and the wrapping div, in that order.
  markup->Close();
  markup->Close();
  markup->Close();
}

// Indices of `codes` in the order of a pass's scale (position, then the
// order within its CASE line), with each one's step; codes the scale does
// not list come last, on no step (-1).
std::vector<std::pair<std::size_t, int>> InScaleOrder(const std::vector<int>& codes,
                                                      const PassRecord* pass) {
  // Tuples compare from left to right, so position decides first, then the place within the line,
  // then the index in `codes`. The index differs for each entry, so the step never decides the
  // order.
  std::vector<std::tuple<int, int, std::size_t, int>> keyed;  // position, within, index, step
  for (std::size_t k = 0; k < codes.size(); ++k) {
    // The start values are those of a code the scale does not list. The large position sorts it
    // behind the listed ones, and the index keeps such codes in their table order. For codes 1, 2,
    // 3 and a scale with 3 at position 1 (step 0) and 1 at position 2 (step 2), the result is
    // index 2 on step 0, index 0 on step 2, index 1 on step -1.
    int position = 1 << 30, within = 0, step = -1;
    if (pass) {
      for (const CaseLine& line : pass->scale) {
        auto found = std::find(line.codes.begin(), line.codes.end(), codes[k]);
        if (found == line.codes.end()) continue;
        // A code listed twice takes its later line, as the run's table does.
        position = line.position;
        within = static_cast<int>(found - line.codes.begin());
        step = line.value;
      }
    }
    keyed.emplace_back(position, within, k, step);
  }
  std::stable_sort(keyed.begin(), keyed.end());
  std::vector<std::pair<std::size_t, int>> order;
  for (const auto& [position, within, index, step] : keyed) order.emplace_back(index, step);
  return order;
}

// Draws the same table twice, as counts and as row percentages. It writes nothing, not even the
// heading, when pass 1 or its table is absent.
void WriteCrossTables(const ReportModel& model, const PairRecord& pair, Markup* markup) {
  const PassRecord* first = pair.Pass(1);
  if (!first || !first->table) return;
  const CrossTableRecord& table = *first->table;
  // Rows are j's codes, scaled in pass 1; columns i's, scaled in pass 2.
  auto rows = InScaleOrder(table.rows, first);
  // Pass 2 may be absent. InScaleOrder then gets a null pointer and leaves the columns in table
  // order, each on step -1.
  auto columns = InScaleOrder(table.columns, pair.Pass(2));
  HeatMapInput heat;
  heat.row_axis = NameWithLabel(model, pair.nameJ);
  heat.column_axis = NameWithLabel(model, pair.nameI);
  // `r` is an index into the unsorted table, not a code. Labels, steps and counts are all filled
  // by walking the same `rows` and `columns`, which keeps each label beside its own counts.
  // Sorting one of them on its own would mislabel the picture.
  for (const auto& [r, step] : rows) {
    heat.row_labels.push_back(CodeWithLabel(model, pair.nameJ, table.rows[r]));
    heat.row_steps.push_back(step);
  }
  for (const auto& [c, step] : columns) {
    heat.column_labels.push_back(CodeWithLabel(model, pair.nameI, table.columns[c]));
    heat.column_steps.push_back(step);
  }
  for (const auto& [r, row_step] : rows) {
    std::vector<std::int64_t> line;
    for (const auto& [c, column_step] : columns) {
      // A table with fewer count rows or shorter rows than its code lists is filled up with zeros,
      // so every line of the heat map is as long as the column labels.
      bool inside = r < table.counts.size() && c < table.counts[r].size();
      line.push_back(inside ? table.counts[r][c] : 0);
    }
    heat.counts.push_back(std::move(line));
  }
  markup->Element("h4", "The cross table of pass 1");
  markup->Element(
      "p",
      "Cases by the codes of both variables, before any combination. Rows and columns are "
      "ordered by the first scales found (rows: " +
          OriginalName(model, pair.nameJ) + " in pass 1, columns: " +
          OriginalName(model, pair.nameI) +
          " in pass 2); lines part steps 0, 1 and 2. The row percentages are the profiles the "
          "method compares: categories with alike profiles end on the same step.",
      {{"class", "note"}});
  markup->Open("div", {{"class", "figures"}});
  // Only these three settings change between the two pictures. Labels, steps and counts are filled
  // once above and serve both, and `list_shortened` is on for the counts picture alone.
  for (bool percentages : {false, true}) {
    heat.row_percentages = percentages;
    heat.list_shortened = !percentages;
    heat.title = std::string(percentages ? "Row percentages" : "Counts") + " of pass 1: " +
                 OriginalName(model, pair.nameJ) + " by " + OriginalName(model, pair.nameI);
    markup->Open("figure");
    DrawHeatMap(heat, markup);
    markup->Element("figcaption",
                    percentages ? "Row percentages: each row's cases spread over the columns "
                                  "(darker: a larger share)."
                                : "Counts of cases (darker: more cases).");
    markup->Close();
  }
  markup->Close();
}

// The codes of a second scale that fall on one step, for the scatter's axes.
std::string CodesOnStep(const ReportModel& model, const std::string& name, const PassRecord* pass,
                        int step) {
  // Builds one axis label. If codes 4 and 5 fall on step 2, it reads "step 2: " followed by both
  // codes with their value labels. Without a pass, or with no code on the step, it is just "step
  // 2", so the axis still has its entry.
  std::string text = "step " + IntText(step);
  if (!pass) return text;
  std::string codes;
  for (const CaseLine& line : pass->scale) {
    if (line.value != step) continue;
    for (int code : line.codes) {
      if (!codes.empty()) codes += ", ";
      // When a pass worked on scale values, its numbers are steps of an earlier scale and not
      // codes of the variable. Looking up a value label for them would show the wrong words, so
      // the bare number is written.
      codes += pass->codesAreScaleValues ? IntText(code) : CodeWithLabel(model, name, code);
    }
  }
  if (codes.empty()) return text;
  return text + ": " + codes;
}

// Needs the pair's check record, which holds the scatter, and writes nothing without it. Passes 3
// and 4 only supply the codes in the axis labels, so either may be absent.
void WriteScatter(const ReportModel& model, const PairRecord& pair, Markup* markup) {
  if (!pair.check) return;
  const PassRecord* scale_j = pair.Pass(3);
  const PassRecord* scale_i = pair.Pass(4);
  HeatMapInput heat;
  heat.title = "Second scales of " + OriginalName(model, pair.nameJ) + " and " +
               OriginalName(model, pair.nameI);
  heat.row_axis = OriginalName(model, pair.nameJ) + ", second scale";
  heat.column_axis = OriginalName(model, pair.nameI) + ", second scale";
  // The steps are 0, 1 and 2, so each axis gets three labels. The scatter is handed over as it
  // stands, which means its rows must be the steps of j and its columns the steps of i.
  for (int step = 0; step < 3; ++step) {
    heat.row_labels.push_back(CodesOnStep(model, pair.nameJ, scale_j, step));
    heat.column_labels.push_back(CodesOnStep(model, pair.nameI, scale_i, step));
  }
  heat.counts = pair.check->scatter;
  markup->Element("h4", "The second scales against each other");
  markup->Open("figure");
  DrawHeatMap(heat, markup);
  markup->Element("figcaption",
                  "Cases by their steps on both second scales (the scatter of the listing; darker: "
                  "more cases). r34 is the correlation of this table.");
  markup->Close();
}

// Turns a pass into the input of a scale picture. Each CASE line becomes one category holding all
// its codes, in the order of the scale, and the CASE ELSE codes follow as one category each.
ScalePictureInput ScaleOf(const ReportModel& model, const PassRecord& pass,
                          std::string_view which) {
  ScalePictureInput input;
  input.title = std::string(which) + " scale of " + OriginalName(model, pass.scaledName) +
                " (pass " + IntText(pass.pass) + ", over " + OriginalName(model, pass.overName) +
                ")";
  auto code_text = [&](int code) {
    return pass.codesAreScaleValues ? IntText(code) : CodeWithLabel(model, pass.scaledName, code);
  };
  // The total must be present and strictly below zero. A total of 0 would make the division below
  // meaningless, so the categories then carry a step but no distance.
  bool distances = pass.logTotal && *pass.logTotal < 0.0f;
  for (const CaseLine& line : pass.scale) {
    ScaleCategory category;
    // Both are sums of logarithms at most 0; their ratio runs from 0 at the
    // first position to 1 at the last.
    if (distances && line.logCum) category.distance = *line.logCum / *pass.logTotal;
    for (int code : line.codes) category.codes.push_back(code_text(code));
    category.step = line.value;
    input.categories.push_back(std::move(category));
  }
  // These categories get neither a distance nor a step, which sets them apart from the categories
  // on the scale.
  for (const CaseElseCode& code : pass.caseElse) {
    ScaleCategory category;
    category.codes.push_back(code_text(code.code));
    input.categories.push_back(std::move(category));
  }
  return input;
}

// The scales shown: first and second of each variable (passes 1 and 3
// scale j, passes 2 and 4 scale i); the new variable each becomes.
struct ShownScale {
  // The number handed to PairRecord::Pass.
  int pass;
  std::string_view which;
  bool of_j;
  int scale;  // 0 first, 1 second
};
// The order here is the order of the figures: both scales of j, then both of i. The pass number,
// the word and the index must agree within an entry, because the caption takes the name of the new
// variable from the index.
constexpr ShownScale kShownScales[] = {
    {1, "First", true, 0}, {3, "Second", true, 1}, {2, "First", false, 0}, {4, "Second", false, 1}};

// `scales` may be null. The pictures are then drawn all the same, and only the captions lose the
// names of the new variables.
void WriteScales(const ReportModel& model, const PairRecord& pair, const PairScales* scales,
                 Markup* markup) {
  markup->Element("h4", "The scales");
  markup->Element(
      "p",
      "Each box is a category: its code with the value label, and the codes combined into it "
      "after a +. It stands where the profile correlations put it on the scale from 0 to 2 (a line "
      "from the axis marks the exact place); the dashed lines at 0.5 and 1.5 are where "
      "rounding changes the step, and the number after the arrow is the step the category gets. "
      "Boxes are stacked only to keep them apart. Codes that the recode leaves missing (CASE "
      "ELSE) stand in grey below.",
      {{"class", "note"}});
  markup->Open("div", {{"class", "figures"}});
  for (const ShownScale& shown : kShownScales) {
    const PassRecord* pass = pair.Pass(shown.pass);
    // A pass that did not run or found no scale gets no figure, and the others close up.
    if (!pass || pass->scale.empty()) continue;
    ScalePictureInput input = ScaleOf(model, *pass, shown.which);
    // The pictures share one axis, which HtmlReport defines through DefineScaleAxis before it
    // writes the first pair section. A page that calls WriteScales without that step lacks the
    // definition.
    input.shared_axis = true;
    markup->Open("figure", {{"class", "scale-figure"}});
    DrawScale(input, markup);
    std::string caption = input.title;
    if (scales) {
      const VariableScales& variable = shown.of_j ? scales->j : scales->i;
      caption += ": the new variable " + variable.newNames[static_cast<std::size_t>(shown.scale)];
    }
    markup->Element("figcaption", caption);
    markup->Close();
  }
  markup->Close();
}

// Each source is a callable that returns the syntax of one pair as text. A source that is not set,
// or that returns nothing for this pair, leaves no empty block behind.
void WriteSyntax(const ReportModel& model, const PairRecord& pair, const SyntaxSources& syntax,
                 Markup* markup) {
  struct Shown {
    const PairSyntax* source;
    std::string_view heading;
  };
  for (const Shown& shown : {Shown{&syntax.spss, "SPSS and PSPP (recode.sps)"},
                             Shown{&syntax.r, "R (in merovant_recode of recode.R)"},
                             Shown{&syntax.stata, "Stata (recode.do)"}}) {
    if (!*shown.source) continue;
    std::string lines = (*shown.source)(model, pair);
    if (lines.empty()) continue;
    // A details element without the open attribute starts folded, with only its summary showing.
    markup->Open("details", {{"class", "syntax"}});
    markup->Element("summary", shown.heading);
    // The pre element keeps the line breaks and indents of the syntax, which the browser would
    // otherwise run together.
    markup->Element("pre", lines, {{"class", "syntax"}});
    markup->Close();
  }
}

// Writes only dt and dd elements, so the caller must have a dl open. One entry is written for j
// and one for i, each naming its kScaleCount new variables.
void WriteNewVariables(const ReportModel& model, const PairScales& scales, Markup* markup) {
  for (const VariableScales* variable : {&scales.j, &scales.i}) {
    std::string names;
    for (int s = 0; s < kScaleCount; ++s) {
      if (!names.empty()) names += ", ";
      names += variable->newNames[static_cast<std::size_t>(s)] + " (" + ScaleWord(s) + ")";
    }
    markup->Element("dt", "New variables of " + OriginalName(model, variable->name));
    markup->Element("dd", names);
  }
}

}  // namespace

void WritePairSection(const ReportModel& model, const PairRecord& pair, const SyntaxSources& syntax,
                      const PairScales* scales, Markup* markup) {
  // The id comes from PairAnchor, as do the links of the pair map and of the variables table.
  // Changing it in one place only would break those links.
  markup->Open("section", {{"class", "pair"}, {"id", PairAnchor(pair)}});
  markup->Open("h3");
  markup->Text(PairName(model, pair) + " ");
  // The run's own names are added only when the heading shows others. If the heading already reads
  // as nameJ and nameI joined by the cross sign, the span holds just the listing.
  std::string run_names = pair.nameJ + " \xC3\x97 " + pair.nameI + ", ";
  markup->Element("span",
                  (PairName(model, pair) == pair.nameJ + " \xC3\x97 " + pair.nameI
                       ? std::string()
                       : run_names) +
                      "listing " + pair.listing,
                  {{"class", "run-name"}});
  markup->Close();
  markup->Open("dl", {{"class", "facts"}});
  markup->Element("dt", OriginalName(model, pair.nameJ) + " (j, the rows)");
  // The dd is written even when the variable has no label, so each dt keeps a partner.
  markup->Element("dd", VariableLabel(model, pair.nameJ));
  markup->Element("dt", OriginalName(model, pair.nameI) + " (i, the columns)");
  markup->Element("dd", VariableLabel(model, pair.nameI));
  if (pair.check && pair.check->line) {
    markup->Element("dt", "Correlation line");
    markup->Element("dd", *pair.check->line);
  }
  // This has to come before the next Close, which ends the dl its entries belong to.
  if (scales) WriteNewVariables(model, *scales, markup);
  markup->Close();
  WritePassTable(model, pair, markup);
  WriteCrossTables(model, pair, markup);
  WriteScales(model, pair, scales, markup);
  WriteScatter(model, pair, markup);
  WriteSyntax(model, pair, syntax, markup);
  markup->Close();
}

}  // namespace report
