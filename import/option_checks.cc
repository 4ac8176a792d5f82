/*
 * Checks the variable names and missing values given as options against the columns of a dataset
 * and returns the findings as messages. CheckNamedVariables drives one Checker: NamedIn adds an
 * error for a name or pattern that no column matches, with suggestions from NearestNames, and
 * MissingValues adds warnings for declared values that no case holds. The findings gather in one
 * vector, so the order of the calls is the order of the result.
 */
#include "import/option_checks.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

namespace survey_import {

namespace {

// "Q*" becomes "q". The cast matters: std::tolower is undefined for a negative char, which bytes
// above 127 can be.
std::string Folded(const std::string& text) {
  std::string folded;
  for (char c : text) {
    if (c == '*') continue;
    folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return folded;
}

// Levenshtein distance with a single row: before round i, row[j] is the distance between the first
// i - 1 characters of `a` and the first j of `b`. "qq1" to "q1" gives 1, one character dropped.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Kept before the overwrite, since it is the diagonal neighbour of the next column.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// --select and --exclude take patterns; the other options name one
// variable each, ASCII case ignored.
enum class Naming { kPatterns, kNames };

// The sizes are compared first, which also keeps std::equal from running past the end of `b`.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool Names(const std::string& given, const Column& column, Naming naming) {
  return naming == Naming::kPatterns ? MatchesPattern(given, column.name)
                                     : SameName(given, column.name);
}

bool MatchesAny(const std::string& given, const Dataset& dataset, Naming naming) {
  return std::any_of(dataset.columns.begin(), dataset.columns.end(),
                     [&](const Column& column) { return Names(given, column, naming); });
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Keeps references to the options and the dataset, so both must outlive it. names_ follows the
// column order, which settles ties among the suggestions.
class Checker {
 public:
  Checker(const ImportOptions& options, const Dataset& dataset)
      : options_(options), dataset_(dataset) {
    for (const Column& column : dataset.columns) names_.push_back(column.name);
  }

  void NamedIn(const std::string& option, const std::vector<std::string>& given, Naming naming) {
    for (const std::string& name : given) {
      if (MatchesAny(name, dataset_, naming)) continue;
      std::string message = option + " " + name + ": no variable has that name";
      const std::vector<std::string> nearest = NearestNames(name, names_);
      if (!nearest.empty()) message += " (nearest: " + Joined(nearest) + ")";
      problems_.push_back({true, message});
    }
  }

  // Declared missing values that no case of their variable holds. Only
  // variables whose values were read can tell.
  void MissingValues() {
    // A name that fits no column adds nothing here; NamedIn reports it. The warning uses the
    // column's own spelling, so "region" appears as "Region".
    for (const auto& [name, texts] : options_.missingValuesOf) {
      for (const Column& column : dataset_.columns) {
        if (!SameName(name, column.name) || !Readable(column)) continue;
        for (const std::string& text : texts) {
          if (!Holds(column, text)) {
            problems_.push_back({false, "--missing-values " + column.name + "=" + text + ": " +
                                            text + " never occurs in " + column.name});
          }
        }
      }
    }
    // Values declared for every variable need to occur in just one readable column to pass.
    for (const std::string& text : options_.missingValues) {
      bool anywhere = false;
      for (const Column& column : dataset_.columns) {
        anywhere = anywhere || (Readable(column) && Holds(column, text));
      }
      if (!anywhere) {
        problems_.push_back({false, "--missing-values " + text + ": occurs in no variable"});
      }
    }
  }

  // Moves the findings out, hence callable only on an rvalue; the checker is spent afterwards.
  std::vector<OptionProblem> problems() && { return std::move(problems_); }

 private:
  static bool Readable(const Column& column) { return column.selected && !column.tooManyValues; }

  // A value can be listed with a count of 0, which does not make it occur.
  static bool Holds(const Column& column, const std::string& text) {
    return std::any_of(column.values.begin(), column.values.end(), [&](const Value& value) {
      return value.count > 0 && IsDeclaredValue(value, text);
    });
  }

  const ImportOptions& options_;
  const Dataset& dataset_;
  std::vector<std::string> names_;
  std::vector<OptionProblem> problems_;
};

// A template through its `auto` parameter, as the two per-variable options map names to different
// types.
std::vector<std::string> KeysOf(const auto& byName) {
  std::vector<std::string> keys;
  for (const auto& entry : byName) keys.push_back(entry.first);
  return keys;
}

}  // namespace

std::vector<std::string> NearestNames(const std::string& given,
                                      const std::vector<std::string>& names) {
  const std::string folded = Folded(given);
  std::vector<std::pair<std::size_t, std::size_t>> ranked;  // distance, index
  for (std::size_t k = 0; k < names.size(); ++k) {
    // For "qq1" and "q1" the distance is 1, and 2 * 1 <= 3 keeps the name; for "wgt" and "q1" it
    // is 3, and 2 * 3 > 3 drops it.
    const std::size_t distance = EditDistance(folded, Folded(names[k]));
    // Far ones are no help: at most half the longer name changed.
    if (2 * distance <= std::max(folded.size(), names[k].size())) ranked.push_back({distance, k});
  }
  // Has to be stable: "Q1" is at distance 0, 1 and 1 from q1, q2 and q10, and the tie must keep
  // the order of `names`.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> nearest;
  for (std::size_t k = 0; k < ranked.size() && k < 3; ++k) nearest.push_back(names[ranked[k].second]);
  return nearest;
}

std::vector<OptionProblem> CheckNamedVariables(const ImportOptions& options,
                                               const Dataset& dataset) {
  Checker checker(options, dataset);
  checker.NamedIn("--select", options.select, Naming::kPatterns);
  checker.NamedIn("--exclude", options.exclude, Naming::kPatterns);
  // No weight is an empty string, which would otherwise be looked up and reported as an unknown
  // name.
  if (!options.weight.empty()) checker.NamedIn("--weight", {options.weight}, Naming::kNames);
  checker.NamedIn("--missing-values", KeysOf(options.missingValuesOf), Naming::kNames);
  checker.NamedIn("--order", KeysOf(options.orders), Naming::kNames);
  checker.MissingValues();
  return std::move(checker).problems();
}

}  // namespace survey_import
