/*
 * These tests pin the sequence of generated names, the two naming rules and the suffix check. They
 * compare whole name lists, because the position of a name ties it to its variable, and look for
 * warnings by fragments of their text.
 */
#include "import/short_names.h"

#include <gtest/gtest.h>

#include <set>

#include "import/errors.h"

namespace survey_import {
namespace {

TEST(ShortNameTest, SequenceIsUniqueLetterThenDigitOrLetter) {
  EXPECT_EQ(ShortName(0), "A1");
  EXPECT_EQ(ShortName(8), "A9");
  EXPECT_EQ(ShortName(9), "A0");
  EXPECT_EQ(ShortName(10), "AA");
  EXPECT_EQ(ShortName(36), "B1");
  // Index 935 is the last: 935 / 36 = 25 gives Z, and 935 % 36 = 35 gives Z again.
  EXPECT_EQ(ShortName(ShortNameCapacity() - 1), "ZZ");
  std::set<std::string> seen;
  for (int k = 0; k < ShortNameCapacity(); ++k) {
    std::string name = ShortName(k);
    ASSERT_EQ(name.size(), 2u);
    EXPECT_TRUE(name[0] >= 'A' && name[0] <= 'Z') << name;
    EXPECT_TRUE(IsValidSuffix(name)) << name;
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
}

TEST(ShortNameTest, ShortRuleNamesInInputOrder) {
  NamingResult result = AssignNames({"satisfaction", "q2", "A1"}, NameRule::kShort);
  EXPECT_EQ(result.names, (std::vector<std::string>{"A1", "A2", "A3"}));
  EXPECT_TRUE(result.warnings.empty());

  // One input more than there are names must throw; the repeated "x" does no harm, as kShort never
  // looks at the originals.
  std::vector<std::string> many(static_cast<std::size_t>(ShortNameCapacity()) + 1, "x");
  EXPECT_THROW(AssignNames(many, NameRule::kShort), ImportError);
}

TEST(ShortNameTest, OriginalRuleKeepsValidNamesAndFillsTheRest) {
  // "a1" keeps its name, so the generated names skip A1 (case folded);
  // "x y" and the second "Q2" cannot keep theirs.
  NamingResult result =
      AssignNames({"x y", "a1", "Q2", "q2", "income_total", "Alter"}, NameRule::kOriginal);
  // The first pass claims A1 (from "a1"), Q2, INCOME_TOTAL and ALTER; the second then gives "x y"
  // A2 and "q2" A3.
  EXPECT_EQ(result.names,
            (std::vector<std::string>{"A2", "a1", "Q2", "A3", "income_total", "Alter"}));
  std::string all;
  for (const auto& warning : result.warnings) all += warning + "\n";
  EXPECT_NE(all.find("income_total is longer than two characters"), std::string::npos) << all;
  EXPECT_NE(all.find("Alter is longer"), std::string::npos) << all;
  EXPECT_NE(all.find("'x y' is named A2"), std::string::npos) << all;
  EXPECT_NE(all.find("'q2' is named A3 (its name is taken)"), std::string::npos) << all;
  EXPECT_EQ(all.find("a1 is longer"), std::string::npos) << all;
}

TEST(ShortNameTest, ValidSuffixes) {
  EXPECT_TRUE(IsValidSuffix("Q_17b"));
  EXPECT_TRUE(IsValidSuffix(std::string(64, 'x')));
  EXPECT_FALSE(IsValidSuffix(std::string(65, 'x')));
  // The last entry is two bytes outside ASCII, which the check refuses one by one.
  for (const char* bad : {"", "a b", "a,b", "a\"b", "a/b", "a\\b", "a.b", "\xC3\xA4"}) {
    EXPECT_FALSE(IsValidSuffix(bad)) << bad;
  }
}

}  // namespace
}  // namespace survey_import
