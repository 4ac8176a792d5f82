// The section of one retained pair: its passes, the scatter of the second
// scales as a heat map and as a table, the scales of both variables as
// pictures, and the generated syntax.
#include <string>

#include "report/html_report_parts.h"
#include "report/pictures.h"

namespace report {

namespace {

// Joins the combinations in recorded order: code 3 merged into 2, then 5 into 4, gives "3 zu 2, 5
// zu 4". A pass without combinations yields "none" rather than an empty cell.
std::string CombinationsText(const PassRecord& pass) {
  std::string text;
  for (const CombinationRecord& combination : pass.combinations) {
    if (!text.empty()) text += ", ";
    text += IntText(combination.merged) + " zu " + IntText(combination.kept);
  }
  return text.empty() ? "none" : text;
}

// Writes one row per recorded pass, with eight cells to match the eight heads; a column added to
// one side needs its partner on the other. A value the pass does not hold still gets its blank
// cell, which keeps the later cells under their heads.
void WritePassTable(const PairRecord& pair, Markup* markup) {
  markup->Open("div", {{"class", "table-wrap"}});
  markup->Open("table", {{"class", "passes"}});
  markup->Open("thead");
  markup->Open("tr");
  for (std::string_view head :
       {"Pass", "Scaled over", "Categories", "Combinations (merged zu kept)", "CHI2", "df",
        "Threshold", "Outcome"}) {
    markup->Element("th", head);
  }
  markup->Close();
  markup->Close();
  markup->Open("tbody");
  for (const PassRecord& pass : pair.passes) {
    markup->Open("tr");
    markup->Element("td", IntText(pass.pass), {{"class", "num"}});
    markup->Element("td", pass.scaledName + " over " + pass.overName +
                              (pass.codesAreScaleValues ? " (scale values)" : ""));
    std::string categories;
    // Either count may be absent: 5 before and 3 after shows both sides of the arrow, 5 alone
    // shows just "5", and an after count alone starts with the arrow.
    if (pass.categoriesBefore) categories = IntText(*pass.categoriesBefore);
    if (pass.categoriesAfter) categories += " \xE2\x86\x92 " + IntText(*pass.categoriesAfter);
    markup->Element("td", categories);
    markup->Element("td", CombinationsText(pass));
    // A blank marks a statistic that was not recorded, so it cannot be mistaken for a computed
    // zero.
    markup->Element("td", pass.chiSquare ? RealText(*pass.chiSquare) : "", {{"class", "num"}});
    markup->Element("td", pass.df ? IntText(*pass.df) : "", {{"class", "num"}});
    markup->Element("td", pass.threshold ? RealText(*pass.threshold) : "", {{"class", "num"}});
    markup->Element("td", pass.reasonText.empty() ? pass.reason : pass.reasonText);
    markup->Close();
  }
  markup->Close();
  markup->Close();
  markup->Close();
}

// The codes of a scale that fall on one step, for the scatter's axes.
std::string CodesOnStep(const ReportModel& model, const std::string& name, const PassRecord* pass,
                        int step) {
  std::string text = IntText(step);
  // Without the pass the axis falls back to the bare step number, so the scatter can still be
  // drawn.
  if (!pass) return text;
  std::string codes;
  for (const CaseLine& line : pass->scale) {
    if (line.value != step) continue;
    for (int code : line.codes) {
      if (!codes.empty()) codes += ", ";
      // Scale values are steps, not codes of the variable, so the codebook's labels do not apply
      // to them. If codes 3 and 4 fall on step 1 and have no labels, the result is "1: 3, 4".
      codes += pass->codesAreScaleValues ? IntText(code) : CodeWithLabel(model, name, code);
    }
  }
  if (codes.empty()) return text;
  return text + ": " + codes;
}

// Writes nothing when pass 1 or its table is absent. Pass 1 scales j over i, so the rows carry j's
// codes and the columns i's.
void WriteCrossTable(const ReportModel& model, const PairRecord& pair, Markup* markup) {
  const PassRecord* first = pair.Pass(1);
  if (!first || !first->table) return;
  const CrossTableRecord& table = *first->table;
  HeatMapInput heat;
  heat.title = "Pass 1: " + pair.nameJ + " by " + pair.nameI;
  heat.row_axis = pair.nameJ;
  heat.column_axis = pair.nameI;
  // The labels are pushed in the order of the table's own code lists, because the counts are
  // matched to them by position alone.
  for (int code : table.rows) heat.row_labels.push_back(CodeWithLabel(model, pair.nameJ, code));
  for (int code : table.columns) {
    heat.column_labels.push_back(CodeWithLabel(model, pair.nameI, code));
  }
  heat.counts = table.counts;
  markup->Open("figure");
  DrawHeatMap(heat, markup);
  markup->Element("figcaption",
                  "The cross table of pass 1 before any combination: cases by the "
                  "codes of both variables (darker: more cases).");
  markup->Close();
}

// Shows the same counts twice, as a picture and as a plain table with exact numbers. Both need the
// correlation check, so a pair that never reached it gets neither.
void WriteScatter(const ReportModel& model, const PairRecord& pair, Markup* markup) {
  if (!pair.check) return;
  const PassRecord* scale_j = pair.Pass(3);
  const PassRecord* scale_i = pair.Pass(4);
  HeatMapInput heat;
  heat.title = "Scatter of the second scales of " + pair.nameJ + " and " + pair.nameI;
  heat.row_axis = pair.nameJ + " (second scale)";
  heat.column_axis = pair.nameI + " (second scale)";
  // The second scales have the steps 0, 1 and 2. Labels and counts must agree on this order:
  // scatter[2][0] holds the cases with step 2 on j's scale and step 0 on i's.
  for (int step = 0; step < 3; ++step) {
    heat.row_labels.push_back(CodesOnStep(model, pair.nameJ, scale_j, step));
    heat.column_labels.push_back(CodesOnStep(model, pair.nameI, scale_i, step));
  }
  heat.counts = pair.check->scatter;
  markup->Open("figure");
  DrawHeatMap(heat, markup);
  markup->Element("figcaption", "Cases by the values of both second scales (darker: more cases).");
  markup->Close();

  markup->Open("table", {{"class", "scatter"}});
  markup->Open("caption");
  markup->Text("scatter: " + pair.nameJ + " (rows) by " + pair.nameI + " (columns)");
  markup->Close();
  markup->Open("tr");
  // The empty head fills the corner above the row heads, so that the step numbers stand over their
  // own columns.
  markup->Element("th", "");
  for (int c = 0; c < 3; ++c) markup->Element("th", IntText(c));
  markup->Close();
  for (std::size_t r = 0; r < pair.check->scatter.size(); ++r) {
    markup->Open("tr");
    markup->Element("th", IntText(static_cast<std::int64_t>(r)));
    for (std::int64_t count : pair.check->scatter[r]) {
      markup->Element("td", IntText(count), {{"class", "num"}});
    }
    markup->Close();
  }
  markup->Close();
}

// Turns the scale of one pass into drawing input: first a category for each scale line, then one
// for each code that got no value. The title also serves as the figure's caption in WriteScales.
ScalePictureInput ScaleOf(const ReportModel& model, const PassRecord& pass,
                          std::string_view which) {
  ScalePictureInput input;
  input.title = std::string(which) + " scale of " + pass.scaledName + " (pass " +
                IntText(pass.pass) + ", over " + pass.overName + ")";
  auto code_text = [&](int code) {
    return pass.codesAreScaleValues ? IntText(code) : CodeWithLabel(model, pass.scaledName, code);
  };
  // Requiring a total below zero also rules out a division by zero. With a total of -2.0, a line
  // at -0.5 is placed at 0.25; when the total is absent or 0, no distance is set at all.
  bool distances = pass.logTotal && *pass.logTotal < 0.0f;
  for (const CaseLine& line : pass.scale) {
    ScaleCategory category;
    // Both are sums of logarithms at most 0; their ratio runs from 0 at the
    // first position to 1 at the last.
    if (distances && line.logCum) category.distance = *line.logCum / *pass.logTotal;
    // The bare numbers go to the picture itself and the labelled form to the hover text, where
    // several codes of one line are joined by "; ".
    for (int code : line.codes) {
      category.codes.push_back(IntText(code));
      if (!category.hover.empty()) category.hover += "; ";
      category.hover += code_text(code);
    }
    category.hover += " \xE2\x86\x92 " + IntText(line.value);
    category.step = line.value;
    input.categories.push_back(std::move(category));
  }
  // These codes get neither step nor distance, since the recode gives them no value; the hover
  // text says so instead.
  for (const CaseElseCode& code : pass.caseElse) {
    ScaleCategory category;
    category.codes.push_back(IntText(code.code));
    category.hover = code_text(code.code) + ": CASE ELSE, no value in the fragment";
    input.categories.push_back(std::move(category));
  }
  return input;
}

void WriteScales(const ReportModel& model, const PairRecord& pair, Markup* markup) {
  // First and second scale of each variable: passes 1 and 3 scale j,
  // passes 2 and 4 scale i; the correlation check compares them.
  struct Shown {
    int pass;
    std::string_view which;
  };
  // This order puts both scales of j before both scales of i, so that the first and second scale
  // of a variable stand next to each other.
  for (const Shown& shown :
       {Shown{1, "First"}, Shown{3, "Second"}, Shown{2, "First"}, Shown{4, "Second"}}) {
    const PassRecord* pass = pair.Pass(shown.pass);
    if (!pass || pass->scale.empty()) continue;
    ScalePictureInput input = ScaleOf(model, *pass, shown.which);
    markup->Open("figure", {{"class", "scale-figure"}});
    DrawScale(input, markup);
    markup->Element("figcaption", input.title);
    markup->Close();
  }
}

// Each source is optional at two levels: an unset function is skipped, and so is one that returns
// no text, which avoids a heading with nothing below it.
void WriteSyntax(const ReportModel& model, const PairRecord& pair, const SyntaxSources& syntax,
                 Markup* markup) {
  struct Shown {
    const PairSyntax* source;
    std::string_view heading;
  };
  for (const Shown& shown : {Shown{&syntax.spss, "SPSS and PSPP (recode.sps)"},
                             Shown{&syntax.r, "R (in merovant_recode of recode.R)"}}) {
    // Calling an empty std::function throws std::bad_function_call, so this test must come before
    // the call.
    if (!*shown.source) continue;
    std::string lines = (*shown.source)(model, pair);
    if (lines.empty()) continue;
    markup->Element("h4", shown.heading);
    markup->Element("pre", lines, {{"class", "syntax"}});
  }
}

}  // namespace

// Writes the whole section of one pair. Its id comes from PairAnchor, as do the links in the pair
// map, the retained table and the variables table; all of them must keep using that function or
// the links break.
void WritePairSection(const ReportModel& model, const PairRecord& pair, const SyntaxSources& syntax,
                      Markup* markup) {
  markup->Open("section", {{"class", "pair"}, {"id", PairAnchor(pair)}});
  markup->Element("h3", PairTitle(pair));
  markup->Open("dl", {{"class", "facts"}});
  markup->Element("dt", pair.nameJ);
  markup->Element("dd", VariableLabel(model, pair.nameJ));
  markup->Element("dt", pair.nameI);
  markup->Element("dd", VariableLabel(model, pair.nameI));
  if (pair.check && pair.check->line) {
    markup->Element("dt", "Correlation line");
    markup->Element("dd", *pair.check->line);
  }
  markup->Close();
  WritePassTable(pair, markup);
  markup->Open("div", {{"class", "figures"}});
  WriteCrossTable(model, pair, markup);
  WriteScatter(model, pair, markup);
  markup->Close();
  markup->Open("div", {{"class", "figures"}});
  WriteScales(model, pair, markup);
  markup->Close();
  WriteSyntax(model, pair, syntax, markup);
  markup->Close();
}

}  // namespace report
