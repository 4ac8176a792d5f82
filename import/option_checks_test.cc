/*
 * Tests CheckNamedVariables and NearestNames on a small survey built in memory, without reading a
 * file. Helpers make the values and columns, and a table of option settings is run against the one
 * survey, with errors and warnings compared separately.
 */
#include "import/option_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace survey_import {
namespace {

// A count of 0 makes a value that is listed but held by no case.
Value Number(double number, std::int64_t count = 1) {
  Value value;
  value.number = number;
  value.count = count;
  return value;
}

Value Text(const std::string& text) {
  Value value;
  value.kind = ValueKind::kText;
  value.text = text;
  value.count = 1;
  return value;
}

Column ColumnOf(const std::string& name, std::vector<Value> values) {
  Column column;
  column.name = name;
  column.values = std::move(values);
  return column;
}

// q1 and q2 hold 1, 2 and 9 (q2's 9 held by no case), Region texts; id
// was not read (not selected), so its values cannot tell.
Dataset Survey() {
  Dataset dataset;
  dataset.columns.push_back(ColumnOf("q1", {Number(1), Number(2), Number(9)}));
  dataset.columns.push_back(ColumnOf("q2", {Number(1), Number(2), Number(9, 0)}));
  // Mixed case on purpose: the options below write "region", while the messages must show
  // "Region".
  Column region = ColumnOf("Region", {Text("Nord"), Text("k.A.")});
  region.textual = true;
  dataset.columns.push_back(region);
  Column id = ColumnOf("id", {});
  // The other columns leave `selected` at its default, and the warnings expected below depend on
  // that default being true.
  id.selected = false;
  dataset.columns.push_back(id);
  return dataset;
}

// Keeps the order within each severity, so the comparisons check that order but not how errors and
// warnings interleave.
std::vector<std::string> Messages(const std::vector<OptionProblem>& problems, bool errors) {
  std::vector<std::string> messages;
  for (const OptionProblem& problem : problems) {
    if (problem.error == errors) messages.push_back(problem.message);
  }
  return messages;
}

TEST(OptionChecksTest, NamesAndMissingValuesAgainstTheSurvey) {
  struct Case {
    const char* what;
    ImportOptions options;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  };
  // Starts each case from default options, so that no setting carries over to the next.
  auto with = [](auto change) {
    ImportOptions options;
    change(options);
    return options;
  };
  const std::vector<Case> cases = {
      {"nothing named", {}, {}, {}},
      {"names and patterns that match, case ignored",
       with([](ImportOptions& o) {
         // "ID" finds the id column although it was not read: names are checked against every
         // column, selected or not.
         o.select = {"Q*", "region"};
         o.exclude = {"ID"};
         o.weight = "q2";
         o.missingValuesOf = {{"q1", {"9"}}};
         o.orders = {{"region", {}}};
       }),
       {}, {}},
      {"a misspelt name in every option",
       with([](ImportOptions& o) {
         // "regoin" is two replacements from "region", and 2 * 2 <= 6 keeps the suggestion. "qq1"
         // is 1 from q1 but 2 from q2, and 2 * 2 > 3 leaves q2 out.
         o.select = {"qq1"};
         o.exclude = {"regoin"};
         o.weight = "wgt";
         o.missingValuesOf = {{"qq1", {"9"}}};
         o.orders = {{"qq2", {}}};
       }),
       {"--select qq1: no variable has that name (nearest: q1)",
        "--exclude regoin: no variable has that name (nearest: Region)",
        "--weight wgt: no variable has that name",
        "--missing-values qq1: no variable has that name (nearest: q1)",
        "--order qq2: no variable has that name (nearest: q2)"},
       {}},
      {"a pattern matching nothing",
       with([](ImportOptions& o) { o.exclude = {"x*"}; }),
       {"--exclude x*: no variable has that name"}, {}},
      // The weight and the per-variable options name one variable each:
      // a pattern there names none.
      {"a pattern where one name is due",
       with([](ImportOptions& o) { o.missingValuesOf = {{"q*", {"9"}}}; }),
       {"--missing-values q*: no variable has that name (nearest: q1, q2)"}, {}},
      {"missing values that never occur",
       with([](ImportOptions& o) {
         // "9.0" brings no warning, so it must be recognised as the number 9. The 9 of q2 does
         // bring one, because its count is 0.
         o.missingValuesOf = {{"q1", {"8", "9.0"}}, {"q2", {"9"}}, {"region", {"k.A.", "-"}}};
       }),
       {},
       {"--missing-values q1=8: 8 never occurs in q1", "--missing-values q2=9: 9 never occurs in q2",
        "--missing-values Region=-: - never occurs in Region"}},
      {"missing values of every variable",
       with([](ImportOptions& o) { o.missingValues = {"9", "k.A.", "-1"}; }),
       {}, {"--missing-values -1: occurs in no variable"}},
      {"a variable not read cannot tell",
       with([](ImportOptions& o) { o.missingValuesOf = {{"id", {"7"}}}; }), {}, {}},
  };
  const Dataset survey = Survey();
  for (const Case& c : cases) {
    // Names the case in a failure message, as all cases share the same two expectations.
    SCOPED_TRACE(c.what);
    const std::vector<OptionProblem> problems = CheckNamedVariables(c.options, survey);
    EXPECT_EQ(Messages(problems, true), c.errors);
    EXPECT_EQ(Messages(problems, false), c.warnings);
  }
}

TEST(OptionChecksTest, NearestNames) {
  const std::vector<std::string> names = {"alter", "geschlecht", "q1", "q2", "q10", "einkommen"};
  EXPECT_EQ(NearestNames("Q1", names), (std::vector<std::string>{"q1", "q2", "q10"}));
  // One missing letter is a distance of 1, well inside half of the ten letters.
  EXPECT_EQ(NearestNames("geschlcht", names), std::vector<std::string>{"geschlecht"});
  // Every name is at least 3 changes away, more than half the longer length, so nothing is
  // suggested.
  EXPECT_EQ(NearestNames("xyz", names), std::vector<std::string>{});
}

}  // namespace
}  // namespace survey_import
