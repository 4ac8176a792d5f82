/*
 * Indexes the run's variable list by name, then walks the summary's lines once and sorts the
 * variables named in header lines into three outcomes: listed with these columns, missing from the
 * list, or listed with other columns. The last two are gathered in order of first appearance, and
 * each that occurs becomes one warning, missing names first.
 */
#include "workbench/list_mix.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <utility>

#include "workbench/rounding.h"
#include "workbench/summary_line.h"

namespace workbench {

namespace {

// At most this many names in one warning.
constexpr std::size_t kNamesShown = 5;

std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t k = 0; k < names.size() && k < kNamesShown; ++k) {
    text += (k == 0 ? "" : ", ") + names[k];
  }
  if (names.size() > kNamesShown) {
    text += " and " + std::to_string(names.size() - kNamesShown) + " more";
  }
  return text;
}

std::string Columns(int start, int width) {
  return "column " + std::to_string(start) + ", width " + std::to_string(width);
}

}  // namespace

std::vector<std::string> ListMixWarnings(const std::vector<std::string>& lines,
                                         const VariableList& variables) {
  // name: its start columns and widths (a list may name one variable twice)
  std::map<std::string, std::set<std::pair<int, int>>> current;
  // Entry 0 is no variable of the run. Columns are rounded to whole numbers so that they can be
  // matched with those of a header line.
  for (std::size_t k = 1; k < variables.size(); ++k) {
    const Variable& v = variables[k];
    current[v.name].insert({RoundToInt(v.startColumn), RoundToInt(v.width)});
  }
  std::vector<std::string> unknown, moved;
  std::set<std::string> seen;
  std::string firstMove;
  for (const std::string& line : lines) {
    const std::optional<HeaderHalf> header = ParseHeaderLine(line);
    if (!header) continue;
    for (const HeaderVariable* v : {&header->reference, &header->scaled}) {
      // A name with its columns is judged once, however many pairs repeat it. The newline keeps
      // name and number apart: without it, A1 at column 2 and A at column 12 would both begin with
      // A12.
      if (!seen.insert(v->name + "\n" + std::to_string(v->startColumn) + "," +
                       std::to_string(v->width)).second) {
        continue;
      }
      const auto it = current.find(v->name);
      if (it == current.end()) {
        if (std::find(unknown.begin(), unknown.end(), v->name) == unknown.end()) {
          unknown.push_back(v->name);
        }
      } else if (it->second.count({v->startColumn, v->width}) == 0) {
        if (std::find(moved.begin(), moved.end(), v->name) == moved.end()) moved.push_back(v->name);
        if (firstMove.empty()) {
          // For a name listed twice this is the entry with the lowest start column, as the set is
          // ordered.
          const std::pair<int, int> ours = *it->second.begin();
          firstMove = v->name + " at " + Columns(v->startColumn, v->width) + " there, at " +
                      Columns(ours.first, ours.second) + " in this run's list";
        }
      }
    }
  }
  std::vector<std::string> warnings;
  const std::string mixed = "; velk3.txt collates them together with this run's pairs";
  if (!unknown.empty()) {
    warnings.push_back("summe.txt of the output directory holds pairs of variables that are not "
                       "in this run's variable list: " + NameList(unknown) + mixed);
  }
  if (!moved.empty()) {
    std::string also;
    // firstMove already describes moved[0], since both are set in the same step: with BC and D
    // moved, only D is left to name here.
    if (moved.size() > 1) also = "; also " + NameList({moved.begin() + 1, moved.end()});
    warnings.push_back("summe.txt of the output directory names variables of this run's list "
                       "for other columns (" + firstMove + also + ")" + mixed);
  }
  return warnings;
}

}  // namespace workbench
