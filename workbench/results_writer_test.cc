/*
 * Holds the results writer to its format, from the text of one value up to the file of a whole
 * run. A pair's line is compared with a JSON document built separately from the same record, from
 * PairRecordDocument down through PassJson and CheckJson, so a format change must be made on both
 * sides. The file tests share a fixture with a temporary directory and a fake platform, and call
 * the writer in order: Open, Start, the run record, pairs, one end record. The last tests run
 * RunMerovant and read its file back.
 */
#include "workbench/results_writer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fake_platform.h"
#include "testing/stage_fixture.h"
#include "text/field_text.h"
#include "text/run_time_error.h"
#include "workbench/run_driver.h"
#include "workbench/run_state.h"

namespace workbench {
namespace {

using testing_support::FakePlatform;

// Takes two hex digits per byte, so "4284" gives the bytes 0x42 and 0x84. The bound k + 1 < size
// leaves out a lone last digit, and an empty text gives no bytes.
std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  }
  return bytes;
}

// One input and what the record must say about it; raw is true where shown alone cannot give the
// bytes back and name_raw has to carry them.
struct TextCase {
  const char* what;
  std::string bytes;
  std::string shown;  // the JSON string
  bool raw;           // _raw given
};

// GoogleTest finds this overload through the argument's namespace and prints the label; without it
// a failing case would appear as a dump of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

class DataTextTest : public ::testing::TestWithParam<TextCase> {};

// Whatever the bytes, the record is valid UTF-8 and gives them back.
TEST_P(DataTextTest, KeepsUtf8AndDecodesTheRestLosslessly) {
  const TextCase& c = GetParam();
  ResultsJson record;
  PutDataText(record, "name", c.bytes);
  const std::string line = RecordLine(record);  // throws on invalid UTF-8
  const ResultsJson back = ResultsJson::parse(line);
  EXPECT_EQ(back["name"].get<std::string>(), c.shown) << c.what;
  EXPECT_EQ(back.contains("name_raw"), c.raw) << c.what;
  const std::string original =
      c.raw ? Unhex(back["name_raw"].get<std::string>()) : back["name"].get<std::string>();
  EXPECT_EQ(original, c.bytes) << c.what;
}

// A text that is not wholly valid UTF-8 is decoded byte by byte as code page 437: "a\xC3" ends
// inside a sequence, so 0xC3 becomes U+251C, written E2 94 9C, and name_raw is given. Literals are
// split before "e" because a hex escape takes in the hex digits that follow it. The NUL case
// passes its length, 3, since a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataTextTest,
    ::testing::Values(
        TextCase{"ASCII", "A1", "A1", false},
        TextCase{"UTF-8 umlaut", "Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e", false},
        TextCase{"code page 437 umlaut", "k\x81mmern", "k\xC3\xBCmmern", true},
        TextCase{"cut-off UTF-8 sequence", "a\xC3", "a\xE2\x94\x9C", true},
        TextCase{"overlong encoding of /", "\xC0\xAF", "\xE2\x94\x94\xC2\xBB", true},
        TextCase{"encoded surrogate", "\xED\xA0\x80", "\xCF\x86\xC3\xA1\xC3\x87", true},
        TextCase{"quote, backslash and control bytes", "\"\\\x01\r\n", "\"\\\x01\r\n", false},
        TextCase{"NUL inside", std::string("a\0b", 3), std::string("a\0b", 3), false},
        TextCase{"empty", "", "", false}));

// Reals are the stored 32-bit values: the shortest decimal that reads back
// to the same float, not the longer expansion of the float widened to a
// double.
TEST(ResultsJsonTest, RealsAreTheShortestTextOfTheStoredFloat) {
  struct Case {
    float value;
    const char* text;
  };
  // The literals are rounded to float first: 16777217 lies between two floats and becomes
  // 16777216, hence the text 1.6777216e+07. 600.0 and -0.0 keep their point, so they read back as
  // reals and not as integers.
  for (const Case& c : {Case{0.1f, "0.1"}, Case{1.0f / 3.0f, "0.33333334"},
                        Case{540.99005f, "540.99005"}, Case{-0.6745f, "-0.6745"},
                        Case{600.0f, "600.0"}, Case{16777217.0f, "1.6777216e+07"},
                        Case{1e-7f, "1e-07"}, Case{-0.0f, "-0.0"}}) {
    ResultsJson record;
    record["r"] = c.value;
    const std::string line = record.dump();
    EXPECT_EQ(line, std::string("{\"r\":") + c.text + "}") << c.text;
    // Checks the expected text itself, which must read back to the same float. Negative zero
    // equals zero here, so its sign is checked only by the text comparison above.
    EXPECT_EQ(std::strtof(c.text, nullptr), c.value) << c.text;
  }
  ResultsJson record;
  record["r"] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(record.dump(), "{\"r\":null}");
}

// The pair's record as a document, member by member as
// docs/results-format.md lists them: the oracle the line made piece by
// piece is held to.
ResultsJson Codes(const std::vector<std::int32_t>& codes) {
  ResultsJson list = ResultsJson::array();
  for (std::int32_t c : codes) list.push_back(c);
  return list;
}

// An index outside the list gives an empty name instead of a bad access: with three entries, both
// 7 and -1 do. The sign is tested before the cast to an unsigned size.
void PutName(ResultsJson& object, const std::string& key, const RunAnswers& run, int index) {
  const bool listed = index >= 0 && static_cast<std::size_t>(index) < run.variables.size();
  PutDataText(object, key, listed ? run.variables[static_cast<std::size_t>(index)].name : "");
}

ResultsJson PassJson(const PassRecord& pass, const RunAnswers& run) {
  ResultsJson p;
  p["pass"] = pass.pass;
  p["scaled"] = pass.scaled;
  PutName(p, "scaled_name", run, pass.scaled);
  p["over"] = pass.over;
  PutName(p, "over_name", run, pass.over);
  // The wording changes at pass 5: passes 1 to 4 are labelled as codes, 5 and 6 as scale values.
  p["codes_are"] = pass.pass >= 5 ? "scale values" : "codes";
  p["outcome"] = pass.passed ? "passed" : "failed";
  const ReasonWords reason = WordsOf(pass.reason);
  p["reason"] = reason.word;
  // A rejection's words are joined to the reason's with ": ", while reason and rejection keep
  // their single words. Without a rejection the text stays the reason's alone.
  std::string reasonText = reason.text;
  if (pass.rejection != ScaleRejection::kNone) {
    const ReasonWords rejection = WordsOf(pass.rejection);
    p["rejection"] = rejection.word;
    reasonText.append(": ").append(rejection.text);
  } else {
    p["rejection"] = nullptr;
  }
  p["reason_text"] = reasonText;
  p["chi_square"] = pass.chiSquare ? ResultsJson(*pass.chiSquare) : ResultsJson(nullptr);
  p["chi_square_printed"] =
      pass.chiSquarePrinted ? ResultsJson(*pass.chiSquarePrinted) : ResultsJson(nullptr);
  p["df"] = pass.degreesOfFreedom;
  p["threshold"] = pass.threshold;
  p["categories_before"] = pass.codesBefore.size();
  p["categories_after"] = pass.categoriesAfter;
  p["reference_categories"] = pass.referenceCategories;
  p["codes_before"] = Codes(pass.codesBefore);
  p["codes_after"] = Codes(pass.codesAfter);
  ResultsJson combinations = ResultsJson::array();
  for (const CombinationEntry& e : pass.combinations) {
    combinations.push_back(ResultsJson{{"kept", e.kept}, {"merged", e.merged}});
  }
  p["combinations"] = std::move(combinations);
  ResultsJson table;
  table["rows"] = Codes(pass.table.rows);
  table["columns"] = Codes(pass.table.columns);
  ResultsJson counts = ResultsJson::array();
  // The counts lie flat, row after row, and are cut at the number of columns: with two columns,
  // 10, 0, -1, 2147483647, 5, 6 become [10,0], [-1,2147483647], [5,6]. A width of zero skips the
  // loop, which could not advance otherwise, and the min keeps a short last row inside the vector.
  const std::size_t width = pass.table.columns.size();
  for (std::size_t at = 0; width != 0 && at < pass.table.counts.size(); at += width) {
    const auto row = pass.table.counts.begin() + static_cast<std::ptrdiff_t>(at);
    counts.push_back(Codes({row, row + static_cast<std::ptrdiff_t>(
                                           std::min(width, pass.table.counts.size() - at))}));
  }
  table["counts"] = std::move(counts);
  p["table"] = std::move(table);
  p["log_total"] = pass.logTotal ? ResultsJson(*pass.logTotal) : ResultsJson(nullptr);
  p["ties"] = pass.ties;
  p["chain_breaks"] = pass.chainBreaks;
  if (pass.fragmentWritten) {
    ResultsJson scale = ResultsJson::array();
    for (const FragmentLine& line : pass.fragment) {
      // Positions count from 1, the logs from 0. In FullPass position 1 takes 0.1 and position 2
      // the next log, while position 3 finds only two logs and gets null.
      const std::size_t k = static_cast<std::size_t>(line.position - 1);
      ResultsJson entry{
          {"position", line.position}, {"codes", Codes(line.codes)}, {"value", line.value}};
      entry["log_cum"] = k < pass.logCumulated.size() ? ResultsJson(pass.logCumulated[k])
                                                       : ResultsJson(nullptr);
      scale.push_back(std::move(entry));
    }
    ResultsJson caseElse = ResultsJson::array();
    for (const ElseCode& e : pass.caseElse) {
      caseElse.push_back(ResultsJson{{"code", e.code}, {"map_value", e.mapValue}});
    }
    p["scale"] = std::move(scale);
    p["case_else"] = std::move(caseElse);
  } else {
    p["scale"] = nullptr;
    p["case_else"] = nullptr;
  }
  return p;
}

// The field has a sign and four decimals but no digit before the point, so a magnitude of 1 does
// not fit and comes out marked with %, as in "%+1.0000".
std::string FieldText(float r) { return text::FieldText("+.####", r); }

// An undefined check keeps its keys, with null for the coefficients and their texts, so the record
// has the same members either way. The line depends on retained alone and is null for a dropped
// pair.
ResultsJson CheckJson(const CorrelationRecord& check) {
  ResultsJson c;
  const std::pair<const char*, float> coefficients[] = {
      {"r12", check.r12}, {"r34", check.r34}, {"r56", check.r56}};
  for (const auto& [key, r] : coefficients) {
    c[key] = check.defined ? ResultsJson(r) : ResultsJson(nullptr);
  }
  for (const auto& [key, r] : coefficients) {
    c[std::string(key) + "_text"] =
        check.defined ? ResultsJson(FieldText(r)) : ResultsJson(nullptr);
  }
  c["defined"] = check.defined;
  c["retained"] = check.retained;
  if (check.retained) {
    c["line"] = "r12, scatter r34, r56 " + FieldText(check.r12) +
                FieldText(check.r34) + FieldText(check.r56);
  } else {
    c["line"] = nullptr;
  }
  ResultsJson scatter = ResultsJson::array();
  for (const auto& row : check.scatter) {
    ResultsJson cells = ResultsJson::array();
    for (std::int64_t count : row) cells.push_back(count);
    scatter.push_back(std::move(cells));
  }
  c["scatter"] = std::move(scatter);
  return c;
}

// Takes the decision and its reason from the check, not from the passes: a pair without a check
// counts as pass_failed, even when its list of passes is empty.
ResultsJson PairRecordDocument(const PairRecord& pair, const RunAnswers& run) {
  ResultsJson r;
  r["record"] = "pair";
  r["i"] = pair.i;
  r["j"] = pair.j;
  PutName(r, "name_i", run, pair.i);
  PutName(r, "name_j", run, pair.j);
  r["listing"] = pair.listing;
  const bool retained = pair.check && pair.check->retained;
  r["listing_kept"] = retained;
  ResultsJson passes = ResultsJson::array();
  for (const PassRecord& pass : pair.passes) passes.push_back(PassJson(pass, run));
  r["passes"] = std::move(passes);
  r["deepest_pass"] = pair.passes.empty() ? 0 : pair.passes.back().pass;
  r["decision"] = retained ? "retained" : "dropped";
  // The order matters: a missing check has to be ruled out before its defined flag is read, and an
  // undefined one before correlations_differ is what remains.
  if (retained) {
    r["reason"] = "retained";
  } else if (!pair.check) {
    r["reason"] = "pass_failed";
  } else if (!pair.check->defined) {
    r["reason"] = "correlation_undefined";
  } else {
    r["reason"] = "correlations_differ";
  }
  r["check"] = pair.check ? CheckJson(*pair.check) : ResultsJson(nullptr);
  return r;
}

// Three entries for two names: the tests number their variables from 1, so entry 0 stays a
// default. The second name is not valid UTF-8, which brings a name_raw key into the records that
// use it.
RunAnswers TwoVariables() {
  RunAnswers run;
  run.variables.assign(3, Variable{});
  run.variables[1].name = "A1";
  run.variables[2].name = "B\x84";  // code page 437
  return run;
}

// A pair that came through six passes to the check. The flags are set as given, not worked out
// from the coefficients, so callers must choose values that suit them.
PairRecord CheckedPair(bool defined, bool retained, float r12, float r34, float r56) {
  PairRecord pair{1, 2, "2-1.LST", {}, std::nullopt, {}};
  for (int p = 1; p <= 6; ++p) {
    PassRecord pass;
    pass.pass = p;
    pass.passed = true;
    pass.reason = PassReason::kThresholdPassed;
    pair.passes.push_back(pass);
  }
  CorrelationRecord check;
  check.defined = defined;
  check.retained = retained;
  check.r12 = r12;
  check.r34 = r34;
  check.r56 = r56;
  check.scatter = {{5, 0, 1}, {0, 7, 0}, {2, 0, 9}};
  pair.check = check;
  return pair;
}

TEST(ResultsJsonTest, RetainedPairCarriesTheCorrelationLineAsPrinted) {
  const RunAnswers run = TwoVariables();
  const ResultsJson r =
      ResultsJson::parse(PairRecordLine(CheckedPair(true, true, 1.0f, -1.0f, 1.0f), run));
  EXPECT_EQ(r["decision"], "retained");
  EXPECT_EQ(r["reason"], "retained");
  EXPECT_EQ(r["listing_kept"], true);
  EXPECT_EQ(r["deepest_pass"], 6);
  EXPECT_EQ(r["name_j"], "B\xC3\xA4");
  EXPECT_EQ(r["name_j_raw"], "42" "84");
  const ResultsJson& check = r["check"];
  // A magnitude of 1 overflows the field, as on the console.
  EXPECT_EQ(check["r12_text"], "%+1.0000");
  EXPECT_EQ(check["r34_text"], "%-1.0000");
  EXPECT_EQ(check["line"], "r12, scatter r34, r56 %+1.0000%-1.0000%+1.0000");
  EXPECT_EQ(check["r34"].get<float>(), -1.0f);
  EXPECT_EQ(check["scatter"][2][2], 9);
}

TEST(ResultsJsonTest, DroppedPairsSayWhy) {
  const RunAnswers run = TwoVariables();
  struct Case {
    PairRecord pair;
    const char* reason;
  };
  PairRecord failed{1, 2, "2-1.LST", {}, std::nullopt, {}};
  PassRecord pass;
  pass.pass = 1;
  pass.reason = PassReason::kBelowThreshold;
  failed.passes.push_back(pass);
  for (const Case& c : {Case{failed, "pass_failed"},
                        Case{CheckedPair(false, false, 0, 0, 0), "correlation_undefined"},
                        Case{CheckedPair(true, false, 0.5f, 0.5f, 0.25f), "correlations_differ"}}) {
    const ResultsJson r = ResultsJson::parse(PairRecordLine(c.pair, run));
    EXPECT_EQ(r["decision"], "dropped") << c.reason;
    EXPECT_EQ(r["reason"], c.reason);
    EXPECT_EQ(r["listing_kept"], false) << c.reason;
    // The failed pair has no check, so the members of r["check"] can be asked for only in this
    // branch. The line is null for both dropped checks, the coefficient only for the undefined
    // one.
    if (c.pair.check) {
      EXPECT_TRUE(r["check"]["line"].is_null()) << c.reason;
      EXPECT_EQ(r["check"]["r56"].is_null(), !c.pair.check->defined) << c.reason;
    } else {
      EXPECT_TRUE(r["check"].is_null());
      EXPECT_EQ(r["passes"][0]["reason"], "below_threshold");
      EXPECT_TRUE(r["passes"][0]["scale"].is_null());
    }
  }
}

// A pass with every part filled, the fragment written or not.
PassRecord FullPass(int number, bool fragment, ScaleRejection rejection) {
  // The values exercise the number writing and need not fit a real pass: a count of -1, the
  // largest 32-bit integer, -0.0, an infinity. Even pass numbers swap the scaled and the over
  // variable, and a rejection makes the pass a failed one.
  PassRecord pass;
  pass.pass = number;
  pass.scaled = number % 2 == 0 ? 2 : 1;
  pass.over = number % 2 == 0 ? 1 : 2;
  pass.passed = rejection == ScaleRejection::kNone;
  pass.reason = pass.passed ? PassReason::kThresholdPassed : PassReason::kScaleRejected;
  pass.rejection = rejection;
  pass.table = {{1, 2, 9}, {3, 4}, {10, 0, -1, 2147483647, 5, 6}};
  pass.chiSquare = 540.99005f;
  pass.chiSquarePrinted = 541;
  pass.degreesOfFreedom = 2;
  pass.threshold = 1.0f / 3.0f;
  pass.codesBefore = {1, 2, 9};
  pass.codesAfter = {1, 2};
  pass.categoriesAfter = 2;
  pass.referenceCategories = 2;
  pass.combinations = {{1, 9}, {2, 3}};
  pass.logTotal = -0.0f;
  pass.logCumulated = {0.1f, 16777217.0f};
  pass.ties = 1;
  pass.chainBreaks = -3;
  pass.fragmentWritten = fragment;
  // The last line has no log of its own.
  pass.fragment = {{1, {1, 9}, 0}, {2, {2}, 2}, {3, {}, 1}};
  pass.caseElse = {{7, 1e-7f}, {8, std::numeric_limits<float>::infinity()}};
  return pass;
}

// The pair's line made piece by piece is the document's line, byte for
// byte, whatever the record holds.
TEST(ResultsJsonTest, PairLineIsTheDocumentsLine) {
  struct Case {
    const char* what;
    RunAnswers run;
    PairRecord pair;
  };
  const RunAnswers plain = TwoVariables();
  RunAnswers odd = TwoVariables();
  // The quote, the backslash and the control byte must be escaped in JSON; the slash and 0x7F need
  // no escape, and both sides have to treat them alike.
  odd.variables[1].name = "q\"\\\x01/\x7F";
  odd.variables[2].name = "Gr\xC3\xB6\xC3\x9F" "e";
  PairRecord full = CheckedPair(true, true, 1.0f, -1.0f, 0.33333334f);
  // Pass 1 has no fragment, 2 and 5 have one: together they cover null and filled scales, the
  // words of a rejection and both values of codes_are.
  full.passes = {FullPass(1, false, ScaleRejection::kNone),
                 FullPass(2, true, ScaleRejection::kNotMonotonic),
                 FullPass(5, true, ScaleRejection::kNone)};
  full.passes[0].chiSquare.reset();
  full.passes[0].chiSquarePrinted.reset();
  full.passes[0].logTotal.reset();
  full.passes[1].logTotal = std::numeric_limits<float>::quiet_NaN();
  PairRecord undefined = CheckedPair(false, false, 0, 0, 0);
  undefined.check->scatter.clear();
  // Variable 7 lies past the three entries, so name_j comes out empty. With one pass and no check,
  // this pair is also the base for the two number cases below.
  PairRecord outside{0, 7, "7-0.LST", {FullPass(1, true, ScaleRejection::kNone)}, std::nullopt, {}};
  PairRecord oddListing{2, 1, "\xE2\x82\xAC\t.LST", {}, std::nullopt, {}};
  // Whole numbers on either side of the last one written without an
  // exponent, and reals just off whole numbers.
  PairRecord wholeReals = outside;
  wholeReals.passes[0].caseElse.clear();
  // 999999.94 is the float just below 1e6 and 2.0000002 the one just above 2: a shortcut that took
  // them for whole numbers would write them wrongly.
  for (float r : {0.0f, -0.0f, 1.0f, -2.0f, 10.0f, 120000.0f, 524288.0f, 999999.0f, -999999.0f,
                  1e6f, -1e6f, 999999.94f, 0.5f, -1.5f, 2.0000002f, 16777216.0f}) {
    wholeReals.passes[0].caseElse.push_back({1, r});
  }
  wholeReals.passes[0].threshold = 12.0f;
  // Integers at the ends of each number of digits.
  PairRecord integers = outside;
  // Four columns cut the twelve counts into three full rows. The lowest 32-bit value is included
  // because its magnitude does not fit the same type, so digits made by negating it would
  // overflow.
  integers.passes[0].table = {{0, 9, 10}, {99, 100, 999, 1000},
                              {0, 9, 10, 99, 100, 999, 1000, -1, -10, -999, 2147483647,
                               std::numeric_limits<std::int32_t>::min()}};
  integers.passes[0].codesAfter = {999, 1000, 12345};
  const Case cases[] = {
      {"no passes", plain, PairRecord{1, 2, "", {}, std::nullopt, {}}},
      {"every part filled, retained", plain, full},
      {"names to escape and to decode", odd, full},
      {"check undefined, empty scatter", odd, undefined},
      {"dropped by the check", plain, CheckedPair(true, false, 0.5f, -0.5f, 0.25f)},
      {"variables outside the list", plain, outside},
      {"listing to escape", plain, oddListing},
      {"whole-number reals", plain, wholeReals},
      {"integers of every length", plain, integers},
  };
  for (const Case& c : cases) {
    // The comparison is of text, so member order, spacing and number format count as much as the
    // values.
    EXPECT_EQ(PairRecordLine(c.pair, c.run), RecordLine(PairRecordDocument(c.pair, c.run))) << c.what;
  }
}

// A listing name that is not UTF-8 fails the line as it fails the document.
TEST(ResultsJsonTest, PairLineRefusesAListingThatIsNotUtf8) {
  const RunAnswers run = TwoVariables();
  // PairRecordDocument puts the listing name in as it stands, without the code page 437 decoding
  // that variable names get, so the byte 0x81 reaches the JSON library and is refused.
  const PairRecord pair{1, 2, "\x81.LST", {}, std::nullopt, {}};
  EXPECT_THROW((void)RecordLine(PairRecordDocument(pair, run)), ResultsJson::type_error);
  EXPECT_THROW((void)PairRecordLine(pair, run), ResultsJson::type_error);
}

// Parses line by line, so a record cut off or glued to another throws and fails the test. A file
// that cannot be opened gives an empty list, which the callers' size checks catch.
std::vector<ResultsJson> ReadRecords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<ResultsJson> records;
  std::string line;
  while (std::getline(in, line)) records.push_back(ResultsJson::parse(line));
  return records;
}

// GoogleTest makes a new object for each test, so each has its own directory and fake platform.
// path is built from dir, which therefore has to be declared first.
class ResultsWriterTest : public ::testing::Test {
 protected:
  std::string dir = testing_support::MakeTempDir();
  std::string path = dir + "/run.jsonl";
  FakePlatform platform;
  RunAnswers run = TwoVariables();

  ~ResultsWriterTest() override {
    // The error_code form reports a failure through ec instead of throwing, which would end the
    // program in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

TEST_F(ResultsWriterTest, RefusesDirectoriesAndUncreatableNames) {
  // An Open that succeeds returns no text, and value_or turns that into "", where the search finds
  // nothing. The check thus fails for a success as well as for a different message.
  EXPECT_NE(ResultsWriter(platform, dir).Open().value_or("").find("is a directory"),
            std::string::npos);
  EXPECT_NE(ResultsWriter(platform, dir + "/none/run.jsonl").Open().value_or("").find(
                "cannot be written"),
            std::string::npos);
  EXPECT_TRUE(ResultsWriter(platform, "").Open().has_value());
  EXPECT_FALSE(std::filesystem::exists(dir + "/none"));
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A slip of the option must not overwrite the variable list or a summary:
// only an empty file or an earlier results file is replaced.
TEST_F(ResultsWriterTest, ReplacesOnlyEmptyFilesAndEarlierResults) {
  struct Case {
    const char* what;
    std::string bytes;
    bool replaced;
  };
  for (const Case& c :
       {Case{"a variable list", "A1,6,1,8,5,\"Arbeit\"\r\n", false},
        Case{"a summary line", "B2    6    2  A1    6    1  541  538\r\n", false},
        Case{"an empty file", "", true},
        Case{"an earlier results file",
             "{\"record\":\"run\",\"format\":\"merovant-results\",\"version\":1}\n", true}}) {
    {
      // The inner block closes the stream, so the bytes are in the file before the writer looks at
      // it.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    ResultsWriter writer(platform, path);
    const std::optional<std::string> refusal = writer.Open();
    EXPECT_EQ(!refusal.has_value(), c.replaced) << c.what;
    if (refusal) {
      EXPECT_NE(refusal->find("not a results file"), std::string::npos) << c.what;
      EXPECT_EQ(FileBytes(path), c.bytes) << c.what;
    }
  }
}

// A signal before the run record was written still leaves a file a reader
// takes: the run record, then the end record naming the signal and pair.
TEST_F(ResultsWriterTest, SignalEndIsPreparedBeforehand) {
  struct Case {
    int sig;
    const char* name;
  };
  for (const Case& c : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}, Case{SIGXFSZ, "SIGXFSZ"}}) {
    {
      // The writer goes out of scope before the file is read. The next round opens the same path
      // again and replaces what this one left, as an earlier results file.
      ResultsWriter writer(platform, path);
      ASSERT_FALSE(writer.Open().has_value());
      // Neither AnswersGiven nor WriteRun is called, so the run record is still pending when the
      // signal comes: WriteSignalEnd has to write both lines, the first with null answers.
      writer.Start(run, RunFacts{"1.0.0", platform.clock, "d", "e", false, false});
      writer.BeginPair(1, 2);
      writer.BeginPass(3);
      writer.WriteSignalEnd(c.sig);
      writer.WriteEnd(EndFacts{});  // the end is written once only
    }
    const std::vector<ResultsJson> records = ReadRecords(path);
    ASSERT_EQ(records.size(), 2u) << c.name;
    EXPECT_EQ(records[0]["record"], "run");
    EXPECT_EQ(records[0]["started"], "2026-12-23T08:05:09");
    EXPECT_TRUE(records[0]["answers"].is_null());
    EXPECT_EQ(records[1]["ended"], "signal");
    EXPECT_EQ(records[1]["signal"], c.sig);
    EXPECT_EQ(records[1]["signal_name"], c.name);
    EXPECT_EQ(records[1]["during_pair"],
              (ResultsJson{{"i", 1}, {"j", 2}, {"pass", 3}, {"check", false}}));
    EXPECT_TRUE(records[1]["exit_code"].is_null());
  }
}

// The end records prepared for a signal are, byte for byte, the ones the
// writer makes from the facts: before and after the run record, at a pair,
// in a pass, in the check and between pairs, for every signal.
TEST_F(ResultsWriterTest, PreparedSignalEndsAreTheRecordsOfTheFacts) {
  ResultsWriter writer(platform, path);
  ASSERT_FALSE(writer.Open().has_value());
  writer.Start(run, RunFacts{"1.0.0", platform.clock, "d", "e", false, false});
  // Compares the bytes held ready for each terminating signal with those EndLines makes from the
  // place given here. A step that changed the place without renewing the prepared records would
  // show up.
  auto expect = [&](const std::optional<PairPlace>& place, const std::string& when) {
    for (int sig : text::kTerminatingSignals) {
      EndFacts facts;
      facts.ended = RunEnd::kSignal;
      facts.signal = sig;
      facts.duringPair = place;
      EXPECT_EQ(writer.PreparedSignalEnd(sig), writer.EndLines(facts)) << when << ", signal " << sig;
    }
  };
  expect(std::nullopt, "started");
  writer.BeginPair(1, 2);
  expect(PairPlace{1, 2, std::nullopt, false}, "a pair before the run record");
  writer.AnswersGiven();
  expect(PairPlace{1, 2, std::nullopt, false}, "answers given");
  writer.WriteRun();
  expect(PairPlace{1, 2, std::nullopt, false}, "run record written");
  // Twelve pairs take the indices from one digit to two: the ninth round has 9 and 10, the tenth
  // 10 and 11. Prepared text must follow such a change of length.
  for (int pair = 0; pair < 12; ++pair) {
    writer.BeginPair(pair + 1, pair + 2);
    for (int pass = 1; pass <= 6; ++pass) {
      writer.BeginPass(pass);
      expect(PairPlace{pair + 1, pair + 2, pass, false}, "pass " + std::to_string(pass));
    }
    writer.BeginCheck();
    expect(PairPlace{pair + 1, pair + 2, std::nullopt, true}, "check");
    // Writing the pair ends its place, so the prepared record names no pair until the next
    // BeginPair.
    writer.WritePair(CheckedPair(pair % 3 == 0, true, 1.0f, 1.0f, 1.0f));
    expect(std::nullopt, "after pair " + std::to_string(pair));
  }
}

// A pair's line made where the pair ran leaves a record that is written as
// the whole record is: the same line, the same counts in the end record.
TEST_F(ResultsWriterTest, RecordWhoseLineWasTakenIsWrittenAsTheWholeRecord) {
  PairRecord failed{1, 2, "2-1.LST", {FullPass(1, false, ScaleRejection::kNone)}, std::nullopt, {}};
  const PairRecord pairs[] = {CheckedPair(true, true, 1.0f, 1.0f, 1.0f),
                              CheckedPair(true, false, 0.5f, -0.5f, 0.25f), failed};
  std::string files[2];
  for (int taken = 0; taken < 2; ++taken) {
    {
      ResultsWriter writer(platform, path);
      ASSERT_FALSE(writer.Open().has_value());
      writer.Start(run, RunFacts{"1.0.0", platform.clock, "d", "e", true, true});
      writer.WriteRun();
      // Loops over copies, because TakePairRecordLine empties the passes of the record it is given
      // and the second round's pairs must match the first's.
      for (PairRecord pair : pairs) {
        writer.BeginPair(pair.i, pair.j);
        if (taken == 1) {
          std::string line = TakePairRecordLine(pair, run);
          EXPECT_TRUE(pair.passes.empty());
          writer.WritePair(pair, std::move(line));
        } else {
          writer.WritePair(pair);
        }
      }
      writer.WriteEnd(EndFacts{});
    }
    files[taken] = FileBytes(path);
  }
  EXPECT_EQ(files[1], files[0]);
  const std::vector<ResultsJson> records = ReadRecords(path);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[4]["pairs_examined"], 3);
  EXPECT_EQ(records[4]["pairs_retained"], 1);
}

// A write that fails is an output fault; the file is not written again, so
// it never ends in a record glued to a broken one.
TEST_F(ResultsWriterTest, WriteFailureIsReportedAndEndsTheFile) {
  // The run record is the first write and the pair's line the second, so the fault strikes the
  // pair.
  platform.Fail(testing_support::FaultOp::kWrite, 2, ENOSPC, "run.jsonl");
  ResultsWriter writer(platform, path);
  ASSERT_FALSE(writer.Open().has_value());
  writer.Start(run, RunFacts{"1.0.0", platform.clock, "d", "e", true, true});
  writer.WriteRun();
  writer.BeginPair(1, 2);
  // Caught by hand and not with EXPECT_THROW, because the number, the action and the file name
  // inside the error are checked too.
  try {
    writer.WritePair(CheckedPair(true, true, 0.5f, 0.5f, 0.5f));
    FAIL() << "no error";
  } catch (const text::RunTimeFailure& failure) {
    EXPECT_EQ(failure.number, text::kErrDiskFull);
    EXPECT_EQ(failure.where.action, text::FileAction::kWriting);
    EXPECT_EQ(failure.where.name, path);
  }
  // Only the second write fails: anything written after it would show.
  writer.WriteEndQuietly(EndFacts{});
  writer.WriteSignalEnd(SIGINT);
  const std::vector<ResultsJson> records = ReadRecords(path);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["record"], "run");
}

// Whole runs on the fake platform: the endings before the pair loop.
struct EarlyEndCase {
  const char* what;
  std::vector<std::string> answers;
  const char* ended;
  int exitCode;
  bool answersGiven;
};

void PrintTo(const EarlyEndCase& c, std::ostream* os) { *os << c.what; }

class EarlyEndTest : public ::testing::TestWithParam<EarlyEndCase> {};

// Runs the whole program on queued answers. Both endings come before a pair is examined, so the
// file must hold a run record with null variables and an end record that counts no pairs.
TEST_P(EarlyEndTest, RunRecordIsWrittenWithWhatIsKnown) {
  const EarlyEndCase& c = GetParam();
  const std::string dir = testing_support::MakeTempDir();
  FakePlatform platform;
  for (const std::string& a : c.answers) platform.answers.push_back(a);
  RunOptions options;
  options.dataDir = dir;
  options.outDir = dir;
  options.resultsPath = dir + "/run.jsonl";
  EXPECT_EQ(RunMerovant(platform, options), c.exitCode) << c.what;
  const std::vector<ResultsJson> records = ReadRecords(options.resultsPath);
  ASSERT_EQ(records.size(), 2u) << c.what;
  EXPECT_EQ(records[0]["answers"].is_null(), !c.answersGiven) << c.what;
  EXPECT_TRUE(records[0]["variables"].is_null()) << c.what;
  EXPECT_EQ(records[1]["ended"], c.ended) << c.what;
  EXPECT_EQ(records[1]["exit_code"], c.exitCode) << c.what;
  EXPECT_EQ(records[1]["pairs_examined"], 0) << c.what;
  if (std::string(c.ended) == "error") {
    EXPECT_EQ(records[1]["error"], text::kErrFileNotFound) << c.what;
    EXPECT_NE(platform.console.find(records[1]["report"].get<std::string>()), std::string::npos)
        << c.what;
  }
  // This suite does not use the ResultsWriterTest fixture, so it removes its directory itself.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The first case queues one answer, so the input ends at the next question and the answers stay
// null. The second answers all four questions and fails on the list it named; both exit with 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyEndTest,
    ::testing::Values(
        EarlyEndCase{"input ends at the second question", {"d:VARS.TXT"}, "end_of_input", 255,
                     false},
        EarlyEndCase{"no variable list", {"d:NONE.TXT", "2", "10", "1"}, "error", 255, true}));

}  // namespace
}  // namespace workbench
