/*
 * Checks ParseResults and ReadResults against a sample results file and damaged copies of it.
 * Sample() loads the text, Replaced() edits one spot in it, and testing::Lines() with Joined()
 * take it apart and put chosen records together again. The result goes to ParseResults under the
 * made-up path "r.jsonl", so expected messages can spell out file and line. The sample holds four
 * lines: the run record, a retained pair, a dropped pair and the end record. The line numbers in
 * the expected errors rest on that order.
 */
#include "report/results_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_error.h"
#include "report/test_support.h"

namespace report {
namespace {

using testing::ReadText;
using testing::TestData;

std::string Sample() { return ReadText(TestData("two_pairs.jsonl")); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Changes the first occurrence only. A `from` that is not there fails the test but returns the
// text unedited, so a sample that has drifted from these strings is reported by the missing piece,
// not just by a puzzling parse result.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ResultsReader, ReadsRunPairsAndEnd) {
  Results results = ParseResults(Sample(), "r.jsonl", nullptr);
  ASSERT_EQ(results.run.variables.size(), 3u);
  EXPECT_EQ(results.run.variables[1].name, "B");
  EXPECT_EQ(results.run.sampleSize, 12.0f);
  ASSERT_EQ(results.pairs.size(), 2u);
  const PairRecord& kept = results.pairs[0];
  EXPECT_TRUE(kept.retained);
  ASSERT_EQ(kept.passes.size(), 6u);
  const PassRecord& first = kept.passes[0];
  EXPECT_EQ(first.scaled, 2);
  ASSERT_EQ(first.scale.size(), 3u);
  EXPECT_EQ(first.scale[1].codes, (std::vector<int>{2, 9}));
  EXPECT_EQ(first.scale[1].value, 1);
  ASSERT_EQ(first.combinations.size(), 2u);
  EXPECT_EQ(first.combinations[0].merged, 4);
  ASSERT_TRUE(kept.check);
  EXPECT_EQ(*kept.check->r34.value, -0.5f);
  EXPECT_EQ(*kept.check->r34.text, "-.5000");
  EXPECT_EQ(kept.check->scatter[0][2], 3);
  EXPECT_FALSE(results.pairs[1].retained);
  EXPECT_EQ(results.pairs[1].passes.back().reason, "below_threshold");
  ASSERT_TRUE(results.end);
  EXPECT_EQ(results.end->kind, EndKind::kCompleted);
  EXPECT_EQ(results.end->collated.size(), 1u);
}

TEST(ResultsReader, RealsComeBackAsTheStoredFloats) {
  // 0.1f's shortest text read through double and then rounded would still
  // give 0.1f; a value next to a rounding boundary shows the difference.
  std::string text = Replaced(Sample(), "\"chi_square\": 20.5", "\"chi_square\": 16777217");
  Results results = ParseResults(text, "r.jsonl", nullptr);
  // 16777217 is 2^24 + 1, which a float cannot hold; it lies halfway between 16777216 and 16777218
  // and rounds to the even neighbour, 16777216.
  EXPECT_EQ(*results.pairs[0].passes[0].chiSquare, 16777216.0f);
  text = Replaced(Sample(), "\"r34\": -0.5", "\"r34\": 0.4472136");
  results = ParseResults(text, "r.jsonl", nullptr);
  EXPECT_EQ(*results.pairs[0].check->r34.value, 0.4472136f);
}

// The hexadecimal digits 8e71 stand for the two bytes 0x8e and 'q'. With both keys present the
// remark must be those bytes, not the UTF-8 text. They are not valid UTF-8, so a remark has to be
// handled as bytes.
TEST(ResultsReader, RawBytesReplaceTheDecodedText) {
  std::string text = Replaced(Sample(), "\"remark\": \"q3\"",
                              "\"remark\": \"\u00c4q\", \"remark_raw\": \"8e71\"");
  Results results = ParseResults(text, "r.jsonl", nullptr);
  EXPECT_EQ(results.run.variables[2].remark, "\x8eq");
}

TEST(ResultsReader, AFileWithoutEndRecordIsReportedWithANote) {
  std::vector<std::string> lines = testing::Lines(Sample(), "\n");
  // Drops the end record; the run record and both pairs stay, so the loss costs a note and an
  // empty `end`, not an error.
  lines.pop_back();
  std::vector<std::string> notes;
  Results results = ParseResults(Joined(lines), "r.jsonl", &notes);
  EXPECT_FALSE(results.end);
  EXPECT_EQ(results.pairs.size(), 2u);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("no end record"), std::string::npos);
}

TEST(ResultsReader, ARunEndedAtItsQuestionsHasNoAnswersAndNoList) {
  std::string run = testing::Lines(Sample(), "\n")[0];
  // Everything from the answers key to the end of the run record is replaced, which is why the new
  // piece brings its own closing brace.
  run = Replaced(run, run.substr(run.find("\"answers\"")), "\"answers\": null, \"variables\": null}");
  const std::string end =
      "{\"record\": \"end\", \"ended\": \"end_of_input\", \"exit_code\": 255, "
      "\"pairs_examined\": 0, \"pairs_retained\": 0, \"collated\": null}";
  Results results = ParseResults(run + "\n" + end + "\n", "r.jsonl", nullptr);
  EXPECT_FALSE(results.run.sampleSize.has_value());
  EXPECT_FALSE(results.run.variablesRead);
  ASSERT_TRUE(results.end);
  EXPECT_EQ(results.end->kind, EndKind::kEndOfInput);
}

struct BadFile {
  const char* what;
  std::string text;
  std::string message;  // expected in the error, file and line included
};

TEST(ResultsReader, RefusesWhatIsNotAWholeResultsFile) {
  const std::string sample = Sample();
  const std::vector<std::string> lines = testing::Lines(sample, "\n");
  std::vector<BadFile> cases = {
      {"empty", "", "r.jsonl: is empty"},
      {"cut in a record", sample.substr(0, sample.size() - 20), "r.jsonl:4: the last record is cut short"},
      {"another JSON file", "{\"name\": \"x\", \"version\": 1}\n", "r.jsonl:1: not a merovant results file"},
      {"not JSON", "merovant 12-25-2026\r\n", "r.jsonl:1: not a merovant results file"},
      {"another format", Replaced(sample, "merovant-results", "other"), "r.jsonl:1: run record: not a merovant results file"},
      {"older version", Replaced(sample, "\"version\": 1", "\"version\": 0"),
       "r.jsonl:1: run record: results format version 0; this program reads version 1"},
      {"damaged pair", Joined({lines[0], lines[1].substr(0, 100), lines[2]}),
       "r.jsonl:2: not a JSON record"},
      {"record after the end", Joined({lines[0], lines[3], lines[1]}), "r.jsonl:3: a record after the end record"},
      {"second run", Joined({lines[0], lines[0]}), "r.jsonl:2: a second run record"},
      {"missing key", Replaced(sample, "\"deepest_pass\": 6,", ""), "r.jsonl:2: pair record: no \"deepest_pass\""},
      {"wrong type", Replaced(sample, "\"i\": 1, \"j\": 2", "\"i\": \"1\", \"j\": 2"),
       "r.jsonl:2: pair record: \"i\" is not a whole number"},
      {"pair beyond the list", Replaced(sample, "\"i\": 1, \"j\": 2", "\"i\": 1, \"j\": 7"),
       "r.jsonl:2: pair record: \"j\" is 7, outside 1..3"},
      {"names not in the list", Replaced(sample, "\"name_j\": \"B\"", "\"name_j\": \"X\""),
       "r.jsonl:2: pair record: the names do not match"},
      {"code beyond the tables", Replaced(sample, "\"codes\": [2, 9]", "\"codes\": [2, 1000]"),
       "r.jsonl:2: pair record, pass 1, CASE line: \"codes\" is 1000, outside 0..999"},
      {"bad raw bytes", Replaced(sample, "\"remark\": \"q3\"", "\"remark\": \"q3\", \"remark_raw\": \"7g\""),
       "r.jsonl:1: run record, variable 3: \"remark_raw\" is not hexadecimal"},
      {"retained without check", Replaced(sample, "\"decision\": \"dropped\"", "\"decision\": \"retained\""),
       "r.jsonl:3: pair record: retained without a passed correlation check"},
  };
  for (const BadFile& bad : cases) {
    try {
      ParseResults(bad.text, "r.jsonl", nullptr);
      // ADD_FAILURE notes the wrongly accepted file and lets the loop go on to the remaining
      // cases; FAIL would leave the test at once.
      ADD_FAILURE() << bad.what << ": accepted";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos)
          << bad.what << ": " << error.what();
    }
  }
}

TEST(ResultsReader, NamesAMissingFile) {
  try {
    ReadResults(TestData("no-such.jsonl"), nullptr);
    FAIL();
  } catch (const ReportError& error) {
    // The text is searched, not compared whole, since the path of the test data directory stands
    // in front of the name.
    EXPECT_NE(std::string(error.what()).find("no-such.jsonl: cannot be read: no such file"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace report
