/*
 * Feeds hand-written summary lines and a small variable list to ListMixWarnings and compares the
 * warnings it returns. The first test holds whole texts against a table of cases, so number, order
 * and wording of the warnings all count; the second looks only at how a long list of names is
 * shortened.
 */
#include "workbench/list_mix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workbench {
namespace {

// A variable list whose entries 1 to M are `entries` (entry 0 stays empty).
VariableList ListOf(std::vector<Variable> entries) {
  VariableList list(1);
  list.insert(list.end(), entries.begin(), entries.end());
  return list;
}

Variable Named(const std::string& name, float start, float width) {
  Variable v;
  v.name = name;
  v.startColumn = start;
  v.width = width;
  return v;
}

TEST(ListMixTest, SummaryAgainstTheRunsList) {
  const VariableList list = ListOf({Named("A", 1, 1), Named("BC", 12, 2), Named("D", 3, 1)});
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> warnings;
  };
  const std::string tail = "; velk3.txt collates them together with this run's pairs";
  // In the fourth case XY and Q are missing from the list, BC matches at 12, 2, and the second XY
  // adds nothing. In the fifth, BC at 4, 1 differs from 12, 2 and is described in full, while D at
  // 9, 2 differs from 3, 1 and is only named.
  const std::vector<Case> cases = {
      {"an empty summary", {}, {}},
      {"the same variables, a correlation line and a half line finished by -1",
       {"BC   12    2   A    1    1  344   27", "r12, scatter r34, r56 +.5000+.5000+.5000",
        " D    3    1   A    1    1   20   -1"},
       {}},
      {"lines that are no header lines are passed over",
       {"", "some text", "BC   12    2   A"}, {}},
      {"another survey's variables",
       {"XY    1    1  BC   12    2   40   -1", " Q    7    1  XY    1    1   33   -1"},
       {"summe.txt of the output directory holds pairs of variables that are not in this "
        "run's variable list: XY, Q" + tail}},
      {"a name of the list for other columns",
       {"BC    4    1   A    1    1  344   27", " D    9    2  BC    4    1   12   -1"},
       {"summe.txt of the output directory names variables of this run's list for other columns "
        "(BC at column 4, width 1 there, at column 12, width 2 in this run's list; also D)" + tail}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListMixWarnings(c.lines, list), c.warnings) << c.what;
  }
}

TEST(ListMixTest, LongListsOfNamesAreCut) {
  std::vector<std::string> lines;
  // K to R are eight names, so five are shown and three counted. A stands in every line with its
  // listed columns and must not bring a second warning.
  for (char c = 'K'; c <= 'R'; ++c) {
    lines.push_back(std::string(" ") + c + "    1    1   A    1    1   40   -1");
  }
  const std::vector<std::string> warnings = ListMixWarnings(lines, ListOf({Named("A", 1, 1)}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(": K, L, M, N, O and 3 more;"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace workbench
