// Names of the imported variables: they become the case file suffix
// (KARTE<name>) and the first item of the list record, and merovant's
// summary lines are laid out for two characters.
#ifndef IMPORT_SHORT_NAMES_H_
#define IMPORT_SHORT_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

#include "import/options.h"

namespace survey_import {

// How many two-character names there are.
int ShortNameCapacity();

// The n-th two-character name (0-based): A1..A9, A0, AA..AZ, B1, ...
std::string ShortName(int n);

// Whether `name` can stand after "KARTE" in a file name and as an unquoted
// list item: ASCII letters, digits and "_", at most 64 of them.
bool IsValidSuffix(std::string_view name);

struct NamingResult {
  std::vector<std::string> names;  // one per input name
  std::vector<std::string> warnings;
};

// Names for `originals`, in input order. kShort gives every variable the
// next two-character name; kOriginal keeps each original that is a valid
// suffix not taken before (without regard to case, for file systems that
// ignore it) and gives the others the next two-character name not taken.
// Throws ImportError when the two-character names run out.
NamingResult AssignNames(const std::vector<std::string>& originals, NameRule rule);

}  // namespace survey_import

#endif  // IMPORT_SHORT_NAMES_H_
