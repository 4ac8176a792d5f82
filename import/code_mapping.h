// From the values of a column to merovant codes. merovant's tables hold
// codes 0 to 999 and treat every code above a variable's top code as
// special, so: whole numbers 0..999 keep their value, any other set of
// values is numbered 1..k in ascending order, and user-missing values get
// the codes just above the top code.
#ifndef IMPORT_CODE_MAPPING_H_
#define IMPORT_CODE_MAPPING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "import/dataset.h"
#include "import/options.h"

namespace survey_import {

enum class Outcome { kImported, kSkipped, kNotSelected, kWeight };

enum class CodeKind {
  kValid,    // a category
  kSpecial,  // a user-missing value, coded above the top code
  kDropped,  // a user-missing value written as no answer (--missing drop)
};

struct CodeEntry {
  int code = -1;  // -1 for kDropped
  CodeKind kind = CodeKind::kValid;
  std::string value;  // the original value, "lo..hi" for a band
  std::string label;  // its value label
  std::int64_t cases = 0;
};

struct VariableCodes {
  Outcome outcome = Outcome::kSkipped;
  std::string reason;  // why it was skipped, or how its codes were made
  bool constant = false;
  // Fewer than three valid codes: merovant can form no three-step scale
  // with the variable (constant ones included).
  bool fewCategories = false;
  int width = 1;        // digits of the largest code
  int topCode = 0;      // the largest valid code
  int specialCode = 9;  // for the list's specialCode item; never a valid code
  // Per value of the column: its code, or -1 for an empty line.
  std::vector<int> codeOf;
  std::vector<CodeEntry> codes;  // valid codes ascending, then special, then dropped
  std::int64_t missingCases = 0;  // cases with no value at all
  std::vector<std::string> warnings;  // for stderr, without the variable's name
};

struct MappingRules {
  int maxCategories = 20;
  int bands = 0;
  MissingRule missing = MissingRule::kSpecial;
  const TextOrder* order = nullptr;  // --order of this variable, if any
};

// The distinct values a reader keeps of one column before giving it up:
// far more than any import codes, so the counts in messages stay exact for
// columns near the limit.
std::size_t ValueLimit(int maxCategories, int bands, std::size_t declaredMissing);

VariableCodes MapCodes(const Column& column, std::int64_t caseCount, const MappingRules& rules);

// The code of every case, -1 for an empty line.
inline int CaseCode(const Column& column, const VariableCodes& codes, std::size_t caseIndex) {
  std::uint32_t cell = column.cells[caseIndex];
  return cell == kNoValue ? -1 : codes.codeOf[cell];
}

}  // namespace survey_import

#endif  // IMPORT_CODE_MAPPING_H_
