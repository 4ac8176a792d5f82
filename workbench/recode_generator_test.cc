/*
 * Runs GenerateRecodeFragment on small hand-made passes and compares the BASIC text byte for byte,
 * on the listing and on the console, along with the recode map, the exit and the pass result. A
 * test fills a Fragment, Prepare spreads it over the run's carried tables and the pass's 1-based
 * arrays, and the generator then works on those. Prepare must come before the generator, and
 * sentinels of 9 go into the map between the two, so that an entry the generator leaves alone can
 * be told from one it writes. Two parameterised suites cover the walk through the combination log
 * and the dichotomy exit.
 */
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/stage_fixture.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {
namespace {

using testing_support::StageFixture;

// These lines go to the listing alone, so the console expectations leave them out.
constexpr const char* kTail = "CASE ELSE: GOSUB 1999:\r\nEND SELECT\r\nRETURN 260\r\n";

// One pass as the generator sees it, in the order its output shows. The values need at least as
// many elements as the codes, since Prepare reads both by the same position without a check. The
// defaults give the header text "V07 12  2 ": a number that is not negative prints with a blank
// before and after it, hence the two blanks in the middle.
struct Fragment {
  // Selects the row of the carried tables, the number after "Index =" and, being below 5 or not,
  // whether a missing value 1 ends the pass.
  int pass = 1;
  std::string name = "V07";
  float startColumn = 12.0f;
  float width = 2.0f;
  std::vector<float> codes;   // in scale order
  std::vector<float> values;  // ScaleValue by scale position
  std::vector<std::pair<int, int>> log;  // (kept, merged), in recorded order
};

// Codes stand in PresentCode by ascending index while ScaleOrder lists them
// from the last index back, so the lookup has to go through ScaleOrder.
void Prepare(StageFixture& f, PassState& pass, const Fragment& g) {
  RunState& run = f.run;
  const int K = static_cast<int>(g.codes.size());
  run.passIndex = g.pass;
  // Slots 0 to 2, so that index 2, the scaled variable, exists.
  run.answers.variables.assign(3, Variable{});
  run.scaledVar = 2;
  run.referenceVar = 1;
  run.answers.variables[2].name = g.name;
  run.answers.variables[2].startColumn = g.startColumn;
  run.answers.variables[2].width = g.width;
  pass.categoryCount = K;
  // The generator takes the number of CASE lines from this real count, rounded, and not from
  // categoryCount.
  pass.categoryCountReal = static_cast<float>(K);
  pass.ScaleOrder.assign(At(K + 1), 0.0f);
  for (int k = 1; k <= K; ++k) {
    // With codes {3, 1, 2}, K is 3 and position 1 gets index 3: PresentCode holds 2, 1, 3 at
    // indices 1, 2, 3, and reading it by position would list the codes in the wrong order.
    const int index = K + 1 - k;
    pass.ScaleOrder[At(k)] = static_cast<float>(index);
    run.carried.Write(CarriedTable::kPresentCode, At(g.pass), At(index), g.codes[At(k - 1)]);
    // Values are stored by scale position, not by category index, because the generator reads them
    // with k directly.
    run.carried.Write(CarriedTable::kScaleValue, At(g.pass), At(k), g.values[At(k - 1)]);
  }
  const std::size_t entries = g.log.size();
  // Entry 0 of the log becomes entry 1 here. The walk counts down to 1 and never looks at slot 0;
  // an empty log leaves combinationCount at 0 and no search starts.
  pass.keptCode.assign(entries + 1, 0);
  pass.mergedCode.assign(entries + 1, 0);
  for (std::size_t e = 0; e < entries; ++e) {
    pass.keptCode[e + 1] = g.log[e].first;
    pass.mergedCode[e + 1] = g.log[e].second;
  }
  pass.combinationCount = static_cast<int>(entries);
}

// Code 3 matches entry 2, which merged 5; the search for 5 goes on below it and finds entry 1,
// which merged 7, giving 3, 5, 7. Code 2 finds 4 in entry 3, and nothing was combined into 4.
TEST(RecodeGeneratorTest, FragmentWithChainedCombinations) {
  StageFixture f;
  PassState pass;
  Fragment g;
  g.codes = {3.0f, 1.0f, 2.0f};
  g.values = {0.0f, 1.0f, 2.0f};
  g.log = {{5, 7}, {3, 5}, {2, 4}};
  Prepare(f, pass, g);
  // The 9 must survive: the generator writes the codes it lists and does not clear the rest of the
  // row.
  f.run.carried.Write(CarriedTable::kRecodeMap, 1, 6, 9.0f);  // a code no CASE line lists

  EXPECT_EQ(GenerateRecodeFragment(f.run, pass), RecodeExit::kNormal);

  const std::string cases =
      "CASE 3 , 5 , 7 : C$=mid$(str$( 0 ),2,1)\r\n"
      "CASE 1 : C$=mid$(str$( 1 ),2,1)\r\n"
      "CASE 2 , 4 : C$=mid$(str$( 2 ),2,1)\r\n";
  EXPECT_EQ(f.listing.bytes(), "SELECT CASE X 'V07 12  2 Index = 1 \r\n" + cases + kTail);
  EXPECT_EQ(f.Console(), cases);
  EXPECT_EQ(f.Map(1, 3), 0.0f);
  EXPECT_EQ(f.Map(1, 5), 0.0f);
  EXPECT_EQ(f.Map(1, 7), 0.0f);
  EXPECT_EQ(f.Map(1, 1), 1.0f);
  EXPECT_EQ(f.Map(1, 2), 2.0f);
  EXPECT_EQ(f.Map(1, 4), 2.0f);
  EXPECT_EQ(f.Map(1, 6), 9.0f);
  // The generator sets passResult only on the dichotomy exit, and here the value 1 at position 2
  // prevents that.
  EXPECT_EQ(f.run.passResult, 0.0f);
}

// One log and the CASE lines and map entries it must lead to. An entry in `untouched` is preset to
// 9, a value no case uses on its scale.
struct CaseLine {
  const char* what;
  int pass;
  std::vector<float> codes;
  std::vector<float> values;
  std::vector<std::pair<int, int>> log;
  const char* lines;  // the CASE lines, on the listing and on the console
  std::vector<std::pair<int, float>> mapped;    // RecodeMap entries afterwards
  std::vector<int> untouched;                   // entries left at their sentinel
};
// GoogleTest finds this overload by argument-dependent lookup and names a failing case by its
// description instead of dumping its bytes.
void PrintTo(const CaseLine& c, std::ostream* os) { *os << c.what; }

class CaseLineTest : public ::testing::TestWithParam<CaseLine> {};

TEST_P(CaseLineTest, ListsAndMapsTheCombinedCodes) {
  const CaseLine& c = GetParam();
  StageFixture f;
  PassState pass;
  Fragment g;
  g.pass = c.pass;
  g.codes = c.codes;
  g.values = c.values;
  g.log = c.log;
  Prepare(f, pass, g);
  for (int code : c.untouched) f.run.carried.Write(CarriedTable::kRecodeMap, c.pass, code, 9.0f);

  // The exit is not looked at. The cases all use pass 5, where a scale without the value 1 adds no
  // message; in passes 1 to 4 that message would follow the CASE lines and break the console
  // comparison.
  GenerateRecodeFragment(f.run, pass);

  const std::string header = "SELECT CASE X 'V07 12  2 Index =" +
                             std::string(" ") + std::to_string(c.pass) + " \r\n";
  EXPECT_EQ(f.listing.bytes(), header + c.lines + kTail) << c.what;
  EXPECT_EQ(f.Console(), c.lines) << c.what;
  for (const auto& [code, value] : c.mapped) {
    EXPECT_EQ(f.Map(c.pass, code), value) << c.what << ": code " << code;
  }
  for (int code : c.untouched) EXPECT_EQ(f.Map(c.pass, code), 9.0f) << c.what << ": code " << code;
}

// The order of the log decides each result. For {3,5}, {5,7}, {8,9}, {1,3}, code 1 matches entry 4
// and leads to 3, which is sought in entries 3 to 1 and found in entry 1. Code 5 would then be
// sought below entry 1, where nothing is left, so the 7 of entry 2 is not reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseLineTest,
    ::testing::Values(
        CaseLine{"no combinations: one code per line",
                 5,
                 {4, 8},
                 {0, 2},
                 {},
                 "CASE 4 : C$=mid$(str$( 0 ),2,1)\r\n"
                 "CASE 8 : C$=mid$(str$( 2 ),2,1)\r\n",
                 {{4, 0.0f}, {8, 2.0f}},
                 {5}},
        CaseLine{"negative value keeps its blank behind",
                 5,
                 {4, 8},
                 {-1, 2},
                 {{4, 6}},
                 "CASE 4 , 6 : C$=mid$(str$(-1 ),2,1)\r\n"
                 "CASE 8 : C$=mid$(str$( 2 ),2,1)\r\n",
                 {{4, -1.0f}, {6, -1.0f}},
                 {}},
        CaseLine{"code 46 is listed but not followed",
                 5,
                 {3},
                 {1},
                 {{46, 8}, {3, 46}},
                 "CASE 3 , 46 : C$=mid$(str$( 1 ),2,1)\r\n",
                 {{3, 1.0f}, {46, 1.0f}},
                 {8}},
        CaseLine{"any other code is followed",
                 5,
                 {3},
                 {1},
                 {{45, 8}, {3, 45}},
                 "CASE 3 , 45 , 8 : C$=mid$(str$( 1 ),2,1)\r\n",
                 {{3, 1.0f}, {45, 1.0f}, {8, 1.0f}},
                 {}},
        CaseLine{"chain built in the opposite order lists only the direct code",
                 5,
                 {3},
                 {1},
                 {{3, 5}, {5, 7}},
                 "CASE 3 , 5 : C$=mid$(str$( 1 ),2,1)\r\n",
                 {{3, 1.0f}, {5, 1.0f}},
                 {7}},
        CaseLine{"latest entry first, each followed at once by its own chain",
                 5,
                 {1},
                 {2},
                 {{6, 9}, {1, 6}, {1, 4}},
                 "CASE 1 , 4 , 6 , 9 : C$=mid$(str$( 2 ),2,1)\r\n",
                 {{1, 2.0f}, {4, 2.0f}, {6, 2.0f}, {9, 2.0f}},
                 {}},
        CaseLine{"deeper levels also search from the latest entry",
                 5,
                 {1},
                 {2},
                 {{6, 8}, {6, 9}, {1, 6}},
                 "CASE 1 , 6 , 9 , 8 : C$=mid$(str$( 2 ),2,1)\r\n",
                 {{6, 2.0f}, {8, 2.0f}, {9, 2.0f}},
                 {}},
        CaseLine{"a deeper level searches only below the entry that led to it",
                 5,
                 {1},
                 {2},
                 {{3, 5}, {5, 7}, {8, 9}, {1, 3}},
                 "CASE 1 , 3 , 5 : C$=mid$(str$( 2 ),2,1)\r\n",
                 {{3, 2.0f}, {5, 2.0f}},
                 {7, 9}},
        CaseLine{"a code combined twice is listed twice, the later map write wins",
                 5,
                 {3, 2},
                 {0, 2},
                 {{3, 5}, {2, 5}},
                 "CASE 3 , 5 : C$=mid$(str$( 0 ),2,1)\r\n"
                 "CASE 2 , 5 : C$=mid$(str$( 2 ),2,1)\r\n",
                 {{3, 0.0f}, {2, 2.0f}, {5, 2.0f}},
                 {}},
        CaseLine{"a code outside the map is listed but not entered",
                 5,
                 {3},
                 {1},
                 {{3, 1200}},
                 "CASE 3 , 1200 : C$=mid$(str$( 1 ),2,1)\r\n",
                 {{3, 1.0f}},
                 {}}));

// Level n uses entry 43 - n and lists code n + 1. Level 41 thus lists 42 from entry 2 and stops,
// although entry 1 would lead on to 43.
TEST(RecodeGeneratorTest, WalkStopsFollowingAtLevel41) {
  StageFixture f;
  PassState pass;
  Fragment g;
  g.pass = 5;
  g.codes = {1.0f};
  g.values = {0.0f};
  // A chain 1 <- 2 <- 3 <- ... <- 43, each link recorded before the one that
  // leads to it: entry i keeps 43 - i and merges 44 - i.
  for (int i = 1; i <= 42; ++i) g.log.push_back({43 - i, 44 - i});
  Prepare(f, pass, g);
  f.run.carried.Write(CarriedTable::kRecodeMap, 5, 43, 9.0f);

  GenerateRecodeFragment(f.run, pass);

  // Levels 1 to 41 list the codes 2 to 42; code 43 lies one level deeper.
  std::string line = "CASE 1 ";
  for (int code = 2; code <= 42; ++code) line += ", " + std::to_string(code) + " ";
  line += ": C$=mid$(str$( 0 ),2,1)\r\n";
  // The listing does not wrap, so the same items stand there on one long line.
  EXPECT_EQ(f.listing.bytes(), "SELECT CASE X 'V07 12  2 Index = 5 \r\n" + line + kTail);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kRecodeMap, 5, 42), 0.0f);
  EXPECT_EQ(f.run.carried.Read(CarriedTable::kRecodeMap, 5, 43), 9.0f);

  // The console wraps at 80 columns before an item that does not fit: the
  // "," and each number are items of their own.
  std::string console = "CASE 1 ";
  for (int code = 2; code <= 42; ++code) {
    console += ",";
    // "CASE 1 " takes 7 columns, codes 2 to 9 four each and 10 to 17 five each, 79 in all. The
    // comma fills column 80 and " 18 " moves to the next line. There " 18 " takes 4 columns and 19
    // to 33 take 75, again 79, so the break comes before 34.
    if (code == 18 || code == 34) console += "\r\n";
    console.append(" ").append(std::to_string(code)).append(" ");
  }
  console += ": C$=mid$(str$( 0 ),2,1)\r\n";
  EXPECT_EQ(f.Console(), console);
}

// Numbers are not padded to a fixed width: 105 only makes the header longer. Code 0 is an ordinary
// code and gets its own CASE line.
TEST(RecodeGeneratorTest, HeaderLineOfAThreeDigitVariable) {
  StageFixture f;
  PassState pass;
  Fragment g;
  g.pass = 6;
  g.name = "ABC";
  g.startColumn = 105.0f;
  g.width = 3.0f;
  g.codes = {0.0f};
  g.values = {1.0f};
  Prepare(f, pass, g);
  GenerateRecodeFragment(f.run, pass);
  EXPECT_EQ(f.listing.bytes(),
            std::string("SELECT CASE X 'ABC 105  3 Index = 6 \r\n") +
                "CASE 0 : C$=mid$(str$( 1 ),2,1)\r\n" + kTail);
}

// The values belong to the codes 3, 1, 2 in that order, and `ends` tells whether the pass must
// stop as a dichotomy.
struct DichotomyCase {
  int pass;
  std::vector<float> values;
  bool ends;
};
void PrintTo(const DichotomyCase& c, std::ostream* os) { *os << "pass " << c.pass << " values " << ::testing::PrintToString(c.values); }

class DichotomyTest : public ::testing::TestWithParam<DichotomyCase> {};

// Passes 1 to 4 end without the middle value, after the whole fragment and
// its map entries; passes 5 and 6 never end here.
TEST_P(DichotomyTest, EndsOnlyEarlyPassesWithoutTheMiddleValue) {
  const DichotomyCase& c = GetParam();
  StageFixture f;
  PassState pass;
  Fragment g;
  g.pass = c.pass;
  g.codes = {3.0f, 1.0f, 2.0f};
  g.values = c.values;
  // Code 4 was combined into 2, so its map entry must take the third value even when the pass
  // ends.
  g.log = {{2, 4}};
  Prepare(f, pass, g);

  const RecodeExit exit = GenerateRecodeFragment(f.run, pass);

  const std::string& listing = f.listing.bytes();
  // The closing lines are written before the dichotomy is judged, so the listing is complete on
  // either exit.
  EXPECT_EQ(listing.substr(listing.size() - std::string(kTail).size()), kTail);
  EXPECT_EQ(f.Map(c.pass, 3), c.values[0]);
  EXPECT_EQ(f.Map(c.pass, 1), c.values[1]);
  EXPECT_EQ(f.Map(c.pass, 2), c.values[2]);
  EXPECT_EQ(f.Map(c.pass, 4), c.values[2]);
  const std::string console = f.Console();
  const std::string message = "Abbruch, Dichotomie\r\n";
  // The size is compared first because the subtraction is unsigned and would wrap round on a
  // console text shorter than the message.
  const bool shown = console.size() >= message.size() &&
                     console.substr(console.size() - message.size()) == message;
  if (c.ends) {
    EXPECT_EQ(exit, RecodeExit::kDichotomy) << "pass " << c.pass;
    EXPECT_EQ(f.run.passResult, -1.0f) << "pass " << c.pass;
    EXPECT_TRUE(shown) << "pass " << c.pass;
    // The CASE lines come first, the message after them.
    EXPECT_EQ(console.find("CASE 3 "), 0u) << "pass " << c.pass;
  } else {
    EXPECT_EQ(exit, RecodeExit::kNormal) << "pass " << c.pass;
    EXPECT_EQ(f.run.passResult, 0.0f) << "pass " << c.pass;
    EXPECT_FALSE(shown) << "pass " << c.pass;
  }
}

// Passes 4 and 5 lie on either side of the limit. Pass 4 appears with and without a value 1, which
// shows that the value, and not the pass alone, decides.
INSTANTIATE_TEST_SUITE_P(Cases, DichotomyTest,
                         ::testing::Values(DichotomyCase{1, {0, 2, 2}, true},
                                           DichotomyCase{4, {0, 0, 2}, true},
                                           DichotomyCase{4, {0, 1, 2}, false},
                                           DichotomyCase{5, {0, 2, 2}, false},
                                           DichotomyCase{6, {0, 0, 2}, false}));

}  // namespace
}  // namespace workbench
