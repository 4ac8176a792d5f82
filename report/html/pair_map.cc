#include "report/html/pair_map.h"

#include <algorithm>
#include <array>
#include <map>

#include "report/html/svg.h"

namespace report {

namespace {

constexpr int kColumnNameGap = 8;

struct MapLayout {
  int cell = 0;    // side of one cell
  int left = 0;    // room for the row names
  int bottom = 0;  // room for the column names
  int top = 4;     // room above the first row's name
  int label_every = 1;  // every how many variables an axis is labelled
  int font = 0;
  int size = 0;  // side of the matrix
};

MapLayout LayoutFor(const PairMapInput& input) {
  MapLayout layout;
  int m = static_cast<int>(input.axis_names.size());
  std::size_t longest = 0;
  for (const std::string& name : input.axis_names) longest = std::max(longest, name.size());
  if (m <= kDetailedMapLimit) {
    // Small maps get larger cells, up to a readable picture of 560 units.
    layout.cell = std::clamp(560 / std::max(m, 1), 14, 36);
    layout.font = std::clamp(layout.cell - 3, 11, 14);
    longest = std::min<std::size_t>(longest, 24);
    layout.left = 12 + (layout.font * 2 / 3) * static_cast<int>(longest);
  } else {
    // As large as fits about 1,100 units, at least 2: a map of 400
    // variables stays within a screen.
    layout.cell = std::clamp(1100 / m, 2, 10);
    layout.font = 12;
    layout.label_every = 10;
    // "400 " and at most 12 characters of the name.
    longest = std::min<std::size_t>(longest, 12) + 4;
    layout.left = 12 + 8 * static_cast<int>(longest);
  }
  // The first row's name reaches above its small cell, and the column names
  // begin a little below the matrix, clear of the last row's name.
  layout.top = 4 + layout.font / 2;
  layout.bottom = layout.left + kColumnNameGap;
  layout.size = layout.cell * m;
  return layout;
}

// Names on the axes are cut, the whole name stays in the hover texts.
std::string AxisLabel(const PairMapInput& input, const MapLayout& layout, int position) {
  std::string name = input.axis_names[static_cast<std::size_t>(position)];
  std::size_t room = layout.label_every == 1 ? 24 : 12;
  if (name.size() > room) name = name.substr(0, room - 1) + "\xE2\x80\xA6";
  if (layout.label_every == 1) return name;
  return IntText(position + 1) + " " + name;
}

bool Labelled(const MapLayout& layout, int position) {
  return layout.label_every == 1 || position == 0 || (position + 1) % layout.label_every == 0;
}

void DrawAxes(const PairMapInput& input, const MapLayout& layout, Markup* markup) {
  int m = static_cast<int>(input.axis_names.size());
  markup->Open("g", {{"class", "axis"}, {"font-size", IntText(layout.font)}});
  for (int k = 0; k < m; ++k) {
    if (!Labelled(layout, k)) continue;
    int middle = k * layout.cell + layout.cell / 2;
    std::string label = AxisLabel(input, layout, k);
    std::size_t at = static_cast<std::size_t>(k);
    std::string hover = at < input.axis_labels.size() && !input.axis_labels[at].empty()
                            ? input.axis_labels[at]
                            : input.axis_names[at];
    markup->Open("g");
    markup->Element("title", hover);
    SvgText(markup, layout.left - 4, layout.top + middle + layout.font / 3, label, Anchor::kEnd,
            "row-name");
    SvgTextUpward(markup, layout.left + middle + layout.font / 3,
                  layout.top + layout.size + kColumnNameGap, label, Anchor::kEnd, "column-name");
    markup->Close();
  }
  markup->Close();
}

// A diamond on the centre of a cell; at least a few units across so it
// shows on the small cells of a large map.
void AddDiamond(const MapLayout& layout, const PairCell& cell, std::string* data) {
  int half = std::max(layout.cell / 2 - 2, 3);
  int cx = layout.left + cell.column * layout.cell + layout.cell / 2;
  int cy = layout.top + cell.row * layout.cell + layout.cell / 2;
  *data += 'M' + IntText(cx) + ' ' + IntText(cy - half) + 'l' + IntText(half) + ' ' +
           IntText(half) + 'l' + IntText(-half) + ' ' + IntText(half) + 'l' + IntText(-half) + ' ' +
           IntText(-half) + 'z';
}

void DrawRetainedMarks(const PairMapInput& input, const MapLayout& layout, Markup* markup) {
  std::string diamonds;
  for (const PairCell& cell : input.cells) {
    if (cell.stage == PairStage::kRetained) AddDiamond(layout, cell, &diamonds);
  }
  if (!diamonds.empty()) SvgPath(markup, diamonds, "retained-mark");
}

void DrawDetailedCells(const PairMapInput& input, const MapLayout& layout, Markup* markup) {
  for (const PairCell& cell : input.cells) {
    std::string css = "cell " + std::string(StyleOf(cell.stage).css_class);
    int x = layout.left + cell.column * layout.cell;
    int y = layout.top + cell.row * layout.cell;
    if (!cell.link.empty()) markup->Open("a", {{"href", cell.link}});
    SvgRectWithTitle(markup, x, y, layout.cell, layout.cell, css, cell.description);
    if (!cell.link.empty()) markup->Close();
  }
}

// Digits of the hover table: every pair's summary as a fixed-width number.
constexpr std::string_view kDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string FixedWidthNumber(std::size_t value, int width) {
  std::string text(static_cast<std::size_t>(width), '0');
  for (int k = width - 1; k >= 0; --k) {
    text[static_cast<std::size_t>(k)] = kDigits[value % kDigits.size()];
    value /= kDigits.size();
  }
  return text;
}

// The hover table of a large map: the distinct summaries as a hidden list,
// and one fixed-width index per matrix place ('.' where no pair was
// examined), row by row.
void WriteHoverTable(const PairMapInput& input, const MapLayout& layout, Markup* markup) {
  std::map<std::string, std::size_t> index_of;
  std::vector<const std::string*> summaries;
  for (const PairCell& cell : input.cells) {
    auto [it, added] = index_of.emplace(cell.summary, summaries.size());
    if (added) summaries.push_back(&it->first);
  }
  int width = 1;
  for (std::size_t reach = kDigits.size(); reach < summaries.size(); reach *= kDigits.size()) {
    ++width;
  }
  std::size_t m = input.axis_names.size();
  std::string places(m * m * static_cast<std::size_t>(width), '.');
  for (const PairCell& cell : input.cells) {
    std::size_t at =
        (static_cast<std::size_t>(cell.row) * m + static_cast<std::size_t>(cell.column)) *
        static_cast<std::size_t>(width);
    places.replace(at, static_cast<std::size_t>(width),
                   FixedWidthNumber(index_of[cell.summary], width));
  }
  markup->Open("div", {{"class", "pair-hover-table"},
                       {"hidden", "hidden"},
                       {"data-m", IntText(static_cast<std::int64_t>(m))},
                       {"data-cell", IntText(layout.cell)},
                       {"data-left", IntText(layout.left)},
                       {"data-top", IntText(layout.top)},
                       {"data-width", IntText(width)},
                       {"data-places", places}});
  markup->Open("ol", {{"class", "names"}});
  for (const std::string& name : input.axis_names) markup->Element("li", name);
  markup->Close();
  markup->Open("ol", {{"class", "summaries"}});
  for (const std::string* summary : summaries) markup->Element("li", *summary);
  markup->Close();
  markup->Close();
}

void DrawCompactCells(const PairMapInput& input, const MapLayout& layout, Markup* markup) {
  std::array<RectPath, kPairStageCount> paths;
  for (const CellRun& run : CellRuns(input.cells)) {
    paths[static_cast<std::size_t>(run.stage)].Add(
        layout.left + run.first * layout.cell, layout.top + run.row * layout.cell,
        (run.last - run.first + 1) * layout.cell, layout.cell);
  }
  for (int s = 0; s < kPairStageCount; ++s) {
    const RectPath& path = paths[static_cast<std::size_t>(s)];
    if (path.empty()) continue;
    SvgPath(markup, path.data(),
            "cells " + std::string(StyleOf(static_cast<PairStage>(s)).css_class));
  }
  // Retained pairs keep their own hover text and link: they are few.
  for (const PairCell& cell : input.cells) {
    if (cell.link.empty()) continue;
    markup->Open("a", {{"href", cell.link}});
    SvgRectWithTitle(markup, layout.left + cell.column * layout.cell,
                     layout.top + cell.row * layout.cell, layout.cell, layout.cell, "hit",
                     cell.description);
    markup->Close();
  }
}

}  // namespace

std::vector<CellRun> CellRuns(const std::vector<PairCell>& cells) {
  // The places alone are sorted: a large map's cells, texts and all, are
  // not copied.
  std::vector<CellRun> places;
  places.reserve(cells.size());
  for (const PairCell& cell : cells) places.push_back({cell.row, cell.column, cell.column, cell.stage});
  std::sort(places.begin(), places.end(), [](const CellRun& a, const CellRun& b) {
    return a.row != b.row ? a.row < b.row : a.first < b.first;
  });
  std::vector<CellRun> runs;
  for (const CellRun& cell : places) {
    if (!runs.empty()) {
      CellRun& last = runs.back();
      if (last.row == cell.row && last.stage == cell.stage && last.last + 1 == cell.first) {
        last.last = cell.first;
        continue;
      }
    }
    runs.push_back(cell);
  }
  return runs;
}

void DrawPairMap(const PairMapInput& input, Markup* markup) {
  MapLayout layout = LayoutFor(input);
  bool detailed = static_cast<int>(input.axis_names.size()) <= kDetailedMapLimit;
  int width = layout.left + layout.size + 8;
  int height = layout.top + layout.size + layout.bottom;
  markup->Open("div", {{"class", detailed ? "pair-map detailed" : "pair-map compact"}});
  OpenSvg(markup, width, height, "Pair map: one cell per pair examined", "pair-map-picture");
  // Places of pairs not examined are hatched, so that they stay apart from
  // the lightest stage in grey print too.
  markup->Open("defs");
  markup->Open("pattern", {{"id", "not-examined"},
                           {"width", "8"},
                           {"height", "8"},
                           {"patternUnits", "userSpaceOnUse"}});
  SvgRect(markup, 0, 0, 8, 8, "hatch-ground");
  SvgPath(markup, "M0 8L8 0M-2 2L2 -2M6 10L10 6", "hatch");
  markup->Close();
  markup->Close();
  SvgRect(markup, layout.left, layout.top, layout.size, layout.size, "map-frame");
  if (detailed) {
    DrawDetailedCells(input, layout, markup);
  } else {
    DrawCompactCells(input, layout, markup);
  }
  DrawRetainedMarks(input, layout, markup);
  DrawAxes(input, layout, markup);
  markup->Close();  // svg
  if (!detailed) WriteHoverTable(input, layout, markup);
  markup->Close();  // div
}

}  // namespace report
