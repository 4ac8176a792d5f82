/*
 * Names are handed out in two passes over the input: the first, run under kOriginal only, claims
 * the usable originals, and the second fills each slot still empty with the next free
 * two-character name. An empty string in the result marks a slot not yet named. The set of
 * upper-cased names shared by both passes keeps names distinct even where case is ignored.
 */
#include "import/short_names.h"

#include <set>

#include "import/errors.h"

namespace survey_import {

namespace {

constexpr std::string_view kFirst = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Digits first, so that small surveys get A1, A2, ... as hand-made lists do.
constexpr std::string_view kSecond = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kLongestSuffix = 64;

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

}  // namespace

// 26 first characters times 36 second ones give 936 names, so ShortName takes 0 to 935.
int ShortNameCapacity() { return static_cast<int>(kFirst.size() * kSecond.size()); }

std::string ShortName(int n) {
  auto index = static_cast<std::size_t>(n);
  return {kFirst[index / kSecond.size()], kSecond[index % kSecond.size()]};
}

bool IsValidSuffix(std::string_view name) {
  if (name.empty() || name.size() > kLongestSuffix) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_';
    if (!ok) return false;
  }
  return true;
}

NamingResult AssignNames(const std::vector<std::string>& originals, NameRule rule) {
  NamingResult result;
  result.names.resize(originals.size());
  std::set<std::string> taken;
  if (rule == NameRule::kOriginal) {
    for (std::size_t k = 0; k < originals.size(); ++k) {
      const std::string& original = originals[k];
      // Validity comes first, so a rejected name never enters `taken`; insert then tests and
      // claims in one step, and of "Q2" and "q2" the earlier wins.
      if (!IsValidSuffix(original) || !taken.insert(Folded(original)).second) continue;
      result.names[k] = original;
      if (original.size() > 2) {
        result.warnings.push_back("name " + original + " is longer than two characters: " +
                                  "it shifts the columns of merovant's summary lines");
      }
    }
  }
  int next = 0;
  // Runs after all originals are claimed, or a generated A1 could collide with an original "a1"
  // further down.
  for (std::size_t k = 0; k < originals.size(); ++k) {
    if (!result.names[k].empty()) continue;
    while (next < ShortNameCapacity() && taken.count(ShortName(next)) != 0) ++next;
    if (next >= ShortNameCapacity()) {
      throw ImportError("more variables to import than the " +
                        std::to_string(ShortNameCapacity()) +
                        " two-character names; choose fewer with --select or --exclude");
    }
    result.names[k] = ShortName(next);
    // Generated names are upper case already and need no folding.
    taken.insert(result.names[k]);
    if (rule == NameRule::kOriginal) {
      result.warnings.push_back("'" + originals[k] + "' is named " + result.names[k] +
                                (IsValidSuffix(originals[k])
                                     ? " (its name is taken)"
                                     : " (its name cannot be a file name suffix)"));
    }
    ++next;
  }
  return result;
}

}  // namespace survey_import
