/*
 * Writes the page's section on how firmly the run's pairs hold up when the run is replicated.
 * WriteStabilitySection sorts the rows of the stability table into two groups, PairTable writes
 * each group as a table, and two helpers draw a small inline SVG for every row. All of them append
 * to the same Markup, so each Open needs its Close in the right order, including the one that
 * OpenPicture leaves to its caller. Without a stability table nothing is written.
 */
#include "report/html/html_stability.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "report/html/palette.h"
#include "report/results/stability_file.h"
#include "report/variable_names.h"

namespace report {

namespace {

// Also the scale of every horizontal position: X multiplies a share by it, and the viewBox has the
// same width.
constexpr int kBarWidth = 160;
// The drawing code has fixed vertical positions, such as the middle line at 7, that fit this
// height and must change with it.
constexpr int kBarHeight = 14;
// Light enough for the black interval drawn across it to stand out, in
// grey print as well.
std::string_view BarFill() { return HeatShade(3); }

// A share as a whole percentage, "95 %"; a coefficient with two decimals.
std::string Fixed(double value, int decimals) {
  // to_chars reports an error instead of writing past the buffer, and the text becomes "?". It
  // also ignores the locale, so the decimal separator stays a point, as SVG attributes require.
  char buffer[32];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}
// The no-break space keeps the number and its sign on one line.
std::string Percent(double share) { return Fixed(share * 100.0, 0) + "\xC2\xA0%"; }
// A share of 0.25 gives "40.0". Nothing is clamped, so values must lie in 0..1 to stay inside the
// picture.
std::string X(double share) { return Fixed(share * kBarWidth, 1); }

std::string PairLabel(const ReportModel& model, const StabilityRow& row) {
  return OriginalName(model, row.nameJ) + " \xC3\x97 " + OriginalName(model, row.nameI);
}

// Gives, for example, "190 of 200, 95 % (91 %–97 %)".
std::string ShareText(const StabilityRow& row) {
  return IntText(row.retained) + " of " + IntText(row.replicates) + ", " + Percent(row.share) +
         " (" + Percent(row.low) + "\xE2\x80\x93" + Percent(row.high) + ")";
}

// A picture of one row's figures, the figures themselves as its text for
// readers that do not see it.
void OpenPicture(std::string_view cls, const std::string& label, Markup* markup) {
  // The svg element is still open on return; the caller draws into it and closes it.
  markup->Open("svg", {{"class", cls},
                       {"width", IntText(kBarWidth)},
                       {"height", IntText(kBarHeight)},
                       {"viewBox", "0 0 " + IntText(kBarWidth) + " " + IntText(kBarHeight)},
                       {"role", "img"},
                       {"aria-label", label}});
  markup->Element("title", label);
}

// A horizontal bar over 0..1: the share filled, its interval drawn across.
void ShareBar(const StabilityRow& row, Markup* markup) {
  OpenPicture("stability-bar", "retained in " + ShareText(row), markup);
  // SVG paints in document order: the grey track first, then the share, then the interval, which
  // would be hidden if it came earlier.
  markup->Empty("rect", {{"x", "0"}, {"y", "2"}, {"width", IntText(kBarWidth)}, {"height", "10"},
                         {"fill", "#eeeeee"}});
  markup->Empty("rect", {{"x", "0"}, {"y", "2"}, {"width", X(row.share)}, {"height", "10"},
                         {"fill", BarFill()}});
  markup->Empty("line", {{"x1", X(row.low)}, {"x2", X(row.high)}, {"y1", "7"}, {"y2", "7"},
                         {"stroke", "#000000"}, {"stroke-width", "1.5"}});
  // Short upright strokes mark both ends, so that even a very narrow interval stays visible.
  for (double end : {row.low, row.high}) {
    markup->Empty("line", {{"x1", X(end)}, {"x2", X(end)}, {"y1", "3"}, {"y2", "11"},
                           {"stroke", "#000000"}, {"stroke-width", "1.5"}});
  }
  markup->Close();
}

// The |r34| interval over 0..1 with its median as a dot; a dash when no
// replicate reached the check.
void CoefficientCell(const StabilityRow& row, Markup* markup) {
  markup->Open("td");
  // Only the median is tested, so a row that has one must also carry the low and high values
  // dereferenced below.
  if (!row.r34Median) {
    markup->Text("\xE2\x80\x94");
    markup->Close();
    return;
  }
  const std::string label = "|r34| " + Fixed(*row.r34Median, 2) + " (" + Fixed(*row.r34Low, 2) +
                            "\xE2\x80\x93" + Fixed(*row.r34High, 2) + ")";
  OpenPicture("stability-interval", label, markup);
  markup->Empty("line", {{"x1", "0"}, {"x2", IntText(kBarWidth)}, {"y1", "7"}, {"y2", "7"},
                         {"stroke", "#bbbbbb"}, {"stroke-width", "1"}});
  markup->Empty("line", {{"x1", X(*row.r34Low)}, {"x2", X(*row.r34High)}, {"y1", "7"},
                         {"y2", "7"}, {"stroke", "#000000"}, {"stroke-width", "2"}});
  markup->Empty("circle", {{"cx", X(*row.r34Median)}, {"cy", "7"}, {"r", "3.5"},
                           {"fill", BarFill()}, {"stroke", "#000000"}});
  markup->Close();
  // The figures are repeated as visible text beside the picture, since a title or label does not
  // show in print.
  markup->Text(" " + label);
  markup->Close();
}

// linkToSections may be true only for pairs that have a section on the page; otherwise the links
// would lead nowhere.
void PairTable(const ReportModel& model, const std::vector<const StabilityRow*>& rows,
               bool linkToSections, Markup* markup) {
  markup->Open("table", {{"class", "stability"}});
  markup->Open("thead");
  markup->Open("tr");
  // The last literal is split because a hex escape takes every hex digit that follows: unsplit,
  // the 97 would become part of \x93.
  for (const char* head : {"Pair", "Retained in the replicates", "Share (95 % interval)",
                           "|r34| median (2.5\xE2\x80\x93" "97.5 %)"}) {
    markup->Element("th", head);
  }
  markup->Close();
  markup->Close();
  markup->Open("tbody");
  for (const StabilityRow* row : rows) {
    markup->Open("tr");
    markup->Open("td");
    if (linkToSections) {
      // Must spell the same id as PairAnchor, i before j.
      markup->Element("a", PairLabel(model, *row),
                      {{"href", "#pair-" + IntText(row->i) + "-" + IntText(row->j)}});
    } else {
      markup->Text(PairLabel(model, *row));
    }
    markup->Close();
    markup->Open("td");
    ShareBar(*row, markup);
    markup->Close();
    markup->Element("td", ShareText(*row));
    CoefficientCell(*row, markup);
    markup->Close();
  }
  markup->Close();
  markup->Close();
}

}  // namespace

void WriteStabilitySection(const ReportModel& model, Markup* markup) {
  if (!model.stability) return;
  const StabilityTable& table = *model.stability;
  // The pointers refer to rows of the model's table, which stays unchanged while the section is
  // written.
  std::vector<const StabilityRow*> base, often;
  for (const StabilityRow& row : table.rows) {
    // A missing baseRetained counts as not retained. A pair the run retained belongs here however
    // low its share is; others are listed only from kOftenRetained up, and the rest are left out.
    if (row.baseRetained.value_or(false)) {
      base.push_back(&row);
    } else if (row.share >= kOftenRetained) {
      often.push_back(&row);
    }
  }
  // Highest share first, with ties kept in table order. The first group is not sorted and keeps
  // the order of the table.
  std::stable_sort(often.begin(), often.end(),
                   [](const StabilityRow* a, const StabilityRow* b) { return a->share > b->share; });
  markup->Open("section", {{"id", "stability"}});
  markup->Element("h2", "Stability");
  markup->Element(
      "p", "Over " + IntText(table.replicates) +
               " replicates of this run by merovant-stability: how often each pair the run "
               "retained is retained again, with the 95 % interval of that share, and how far "
               "|r34| moves over the replicates that reached the correlation check. The guide's "
               "section \xE2\x80\x9CReading stability\xE2\x80\x9D says what the figures mean and "
               "what they do not.");
  markup->Element("h3", "Pairs retained in this run");
  if (base.empty()) {
    markup->Element("p", "This run retained no pair.");
  } else {
    PairTable(model, base, true, markup);
  }
  markup->Element("h3", "Often retained in the replicates, not in this run");
  if (often.empty()) {
    // The percentage comes from the constant that filters the rows, so the sentence follows any
    // change to it.
    markup->Element("p", "No other pair was retained in " + Percent(kOftenRetained) +
                             " of the replicates or more.");
  } else {
    // These pairs were not retained in this run, so they get plain names instead of links.
    PairTable(model, often, false, markup);
  }
  markup->Close();
}

}  // namespace report
