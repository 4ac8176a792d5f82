// Import, then the programs that read the result: codes, missing values
// and special codes must arrive in merovant as they were meant, and the
// label text must convert in quillon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "import/test_support.h"

namespace survey_import {
namespace {

using namespace testing;  // the fixture surveys and their cells

constexpr int kCases = 400;
constexpr int kNoAnswer = -1;

// A variable of the test survey with, per case, the code it must arrive
// with (kNoAnswer for an empty line).
struct Expected {
  FixtureVariable variable;
  std::vector<int> codes;
  std::set<int> special;  // codes above the top code
  int width = 1;
};

// A deterministic survey: five variables driven by one latent position,
// each exercising one rule of the import.
std::vector<Expected> Survey(bool stata) {
  std::uint32_t seed = 20240611;
  auto noise = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 16) % 1000) / 5000.0 - 0.1;
  };
  auto step = [](double t, int steps) {
    return std::clamp(static_cast<int>(std::floor(t * steps)), 0, steps - 1);
  };
  Expected ref{testing::NumberVariable("ref", "Bezug", {}), {}, {}, 1};
  // Stata names have at most 32 characters.
  const char* satName = stata ? "zufriedenheit_arbeit" : "zufriedenheit_mit_der_arbeit";
  Expected sat{testing::NumberVariable(satName, "Zufriedenheit \"insgesamt\", Arbeit", {}),
               {}, {6, 7}, 1};
  Expected income{testing::NumberVariable("einkommen", "Einkommen in Hundert", {}), {}, {}, 3};
  Expected hours{testing::NumberVariable("stunden", "Stunden (halbe)", {}), {}, {5}, 1};
  Expected region{testing::TextVariable("region", "Region", {}), {}, {}, 1};
  const char* const regions[] = {"Nord", "Ost", "Sued", "West"};
  for (int k = 0; k < kCases; ++k) {
    double t = static_cast<double>((k * 7919) % kCases) / kCases;
    int r = step(t + noise(), 4);
    ref.variable.cells.push_back(Num(r + 1));
    ref.codes.push_back(r + 1);

    int s = step(t + noise(), 5) + 1;
    if (k % 23 == 5) {
      sat.variable.cells.push_back(stata ? Tag('a') : Num(8));
      sat.codes.push_back(6);
    } else if (k % 29 == 7) {
      sat.variable.cells.push_back(stata ? Tag('b') : Num(9));
      sat.codes.push_back(7);
    } else if (k % 31 == 11) {
      sat.variable.cells.push_back(Miss());
      sat.codes.push_back(kNoAnswer);
    } else {
      sat.variable.cells.push_back(Num(s));
      sat.codes.push_back(s);
    }

    int e = (step(t + noise(), 5) + 1) * 100;
    bool noIncome = k % 37 == 3;
    income.variable.cells.push_back(noIncome ? Miss() : Num(e));
    income.codes.push_back(noIncome ? kNoAnswer : e);

    int h = step(t + noise(), 4);
    if (k % 43 == 2) {
      hours.variable.cells.push_back(stata ? Tag('c') : Num(-1));
      hours.codes.push_back(5);
    } else {
      hours.variable.cells.push_back(Num(0.5 + h));
      hours.codes.push_back(h + 1);
    }

    int g = step(t + noise(), 4);
    bool noRegion = k % 41 == 13;
    region.variable.cells.push_back(Str(noRegion ? "" : regions[g]));
    region.codes.push_back(noRegion ? kNoAnswer : g + 1);
  }
  sat.variable.numberLabels = {{1, "sehr zufrieden"}, {5, "gar nicht"}};
  if (stata) {
    sat.variable.tagLabels = {{'a', "weiss nicht"}, {'b', "keine Angabe"}};
  } else {
    sat.variable.missingValues = {8, 9};
    sat.variable.numberLabels.push_back({9, "keine Angabe"});
    hours.variable.missingRanges = {{-9, -1}};
  }
  return {ref, sat, income, hours, region};
}

// The code of a case file line as merovant reads it: the characters from
// `start` for `width`; none at all is no answer, and the whole number after
// any blanks is the code (so blanks alone would be 0).
int MerovantCode(const std::string& line, int start, int width) {
  auto first = static_cast<std::size_t>(start - 1);
  if (first >= line.size()) return kNoAnswer;
  std::string field = line.substr(first, static_cast<std::size_t>(width));
  std::size_t digits = field.find_first_not_of(' ');
  return digits == std::string::npos ? 0 : std::atoi(field.c_str() + digits);
}

#if defined(MEROVANT_BINARY) && defined(QUILLON_BINARY)
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The codes of each SELECT CASE line merovant prints for `scaled` over
// `reference` in the given pass: a line holds a category and the codes
// combined into it.
std::vector<std::vector<int>> FindCaseLines(const std::string& screen, const std::string& scaled,
                                            const std::string& reference, int pass) {
  std::vector<std::vector<int>> block;
  std::istringstream lines(screen);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inside) {
      inside = line.rfind(scaled + " ", 0) == 0 &&
               line.find(" UEBER " + reference + " ") != std::string::npos &&
               line.find("Index = " + std::to_string(pass)) != std::string::npos;
      continue;
    }
    if (line.rfind("CASE ", 0) != 0) break;
    std::istringstream items(line.substr(5, line.find(':') - 5));
    std::vector<int> codes;
    std::string item;
    while (std::getline(items, item, ',')) codes.push_back(std::atoi(item.c_str()));
    block.push_back(codes);
  }
  return block;
}
#endif

class RoundTripTest : public ::testing::TestWithParam<FixtureFormat> {};

TEST_P(RoundTripTest, CodesMissingAndSpecialCodesArriveAsMeant) {
  const bool stata = GetParam() == FixtureFormat::kDta;
  testing::TempDir dir;
  std::string input = dir / (stata ? "survey.dta" : "survey.sav");
  std::string out = dir / "data";
  std::vector<Expected> survey = Survey(stata);
  std::vector<FixtureVariable> variables;
  for (const Expected& e : survey) variables.push_back(e.variable);
  testing::WriteFixture(input, GetParam(), variables);

  testing::RunResult run = testing::RunImportCommand({input, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // What merovant reads: the list, then every case file through it.
  auto records = testing::ReadListRecords(testing::ReadFile(out + "/VARS.TXT"));
  ASSERT_EQ(records.size(), survey.size());
  std::vector<std::string> names;
  for (std::size_t v = 0; v < survey.size(); ++v) {
    const Expected& e = survey[v];
    const auto& record = records[v];
    SCOPED_TRACE(e.variable.name);
    names.push_back(record[0]);
    EXPECT_EQ(record[0], "A" + std::to_string(v + 1));
    int start = std::atoi(record[1].c_str());
    int width = std::atoi(record[2].c_str());
    int specialCode = std::atoi(record[3].c_str());
    int topCode = std::atoi(record[4].c_str());
    EXPECT_EQ(width, e.width);
    EXPECT_EQ(record[5].rfind(e.variable.name + ": ", 0), 0u) << record[5];
    EXPECT_EQ(record[5].find('"'), std::string::npos);
    std::set<int> valid;
    for (int code : e.codes) {
      if (code != kNoAnswer && e.special.count(code) == 0) valid.insert(code);
    }
    EXPECT_EQ(topCode, *valid.rbegin());
    for (int code : e.special) EXPECT_GT(code, topCode);
    EXPECT_EQ(valid.count(specialCode), 0u) << "the special code item must not be a category";
    EXPECT_GT(specialCode, topCode);

    std::vector<std::string> lines =
        testing::CrLfLines(testing::ReadFile(out + "/KARTE" + record[0]));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCases));
    for (int k = 0; k < kCases; ++k) {
      ASSERT_EQ(MerovantCode(lines[static_cast<std::size_t>(k)], start, width),
                e.codes[static_cast<std::size_t>(k)])
          << "case " << k + 1;
    }
  }
  std::vector<std::string> answers = testing::CrLfLines(testing::ReadFile(out + "/answers.txt"));
  EXPECT_EQ(answers, (std::vector<std::string>{"d:VARS.TXT", "5", std::to_string(kCases), "1"}));

#if defined(MEROVANT_BINARY) && defined(QUILLON_BINARY)
  // merovant itself, run as the README shows.
  std::string results = dir / "results";
  std::filesystem::create_directory(results);
  std::string screenFile = dir / "screen.txt";
  std::string command = Quoted(MEROVANT_BINARY) + " --data-dir " + Quoted(out) + " --out-dir " +
                        Quoted(results) + " < " + Quoted(out + "/answers.txt") + " > " +
                        Quoted(screenFile) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << testing::ReadFile(screenFile);
  std::string screen = testing::ReadFile(screenFile);
  EXPECT_TRUE(testing::Exists(results + "/velk3.txt"));
  // Each variable scaled over the first one (the reference scaled over the
  // second): every code of the case file is a category there, no empty
  // line has turned into code 0, and the special codes, being above the
  // top code, all go into one category: the anchor (which may be one of
  // them).
  for (std::size_t v = 0; v < survey.size(); ++v) {
    const Expected& e = survey[v];
    SCOPED_TRACE(e.variable.name);
    auto block = v == 0 ? FindCaseLines(screen, names[0], names[1], 2)
                        : FindCaseLines(screen, names[v], names[0], 1);
    std::set<int> expected, seen;
    for (int code : e.codes) {
      if (code != kNoAnswer) expected.insert(code);
    }
    int linesWithSpecial = 0;
    for (const std::vector<int>& codes : block) {
      int special = 0;
      for (int code : codes) {
        EXPECT_TRUE(seen.insert(code).second) << code << " listed twice\n" << screen;
        special += static_cast<int>(e.special.count(code));
      }
      if (special > 0) {
        ++linesWithSpecial;
        EXPECT_EQ(special, static_cast<int>(e.special.size())) << screen;
      }
    }
    EXPECT_EQ(seen, expected) << screen;
    EXPECT_EQ(linesWithSpecial, e.special.empty() ? 0 : 1) << screen;
  }

  // quillon turns the label text into one 116-byte record per variable.
  std::string labels = dir / "labels.txt";
  testing::WriteFile(labels, testing::ReadFile(out + "/LABELS.TXT"));
  std::string quillon = "cd " + Quoted(dir.path()) + " && printf '1\\nlabels.txt\\n5\\n' | " +
                        Quoted(QUILLON_BINARY) + " > quillon.txt 2>&1";
  ASSERT_EQ(std::system(quillon.c_str()), 0) << testing::ReadFile(dir / "quillon.txt");
  std::string records116 = testing::ReadFile(dir / "labels.lab");
  ASSERT_EQ(records116.size(), 5u * 116u);
  EXPECT_EQ(records116.substr(0, 31), "V A1 Bezug                     ");
  EXPECT_EQ(records116.substr(116, 47), "V A2 Zufriedenheit \"insgesamt\", Arbeit         ");
#endif
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest,
                         ::testing::Values(FixtureFormat::kSav, FixtureFormat::kDta));

}  // namespace

namespace testing {
void PrintTo(FixtureFormat format, std::ostream* os) {
  *os << (format == FixtureFormat::kDta ? "dta" : "sav");
}
}  // namespace testing
}  // namespace survey_import
