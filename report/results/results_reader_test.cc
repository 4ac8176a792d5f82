/*
 * These tests check the reading of a results file, both what comes back from a good one and the
 * messages a bad one is refused with. Nearly every text is built from one sample of five lines: a
 * run record, the pairs 1, 2 and 1, 3 and 2, 3, and an end record. A test changes a piece of it or
 * rearranges its lines, then parses the result from memory. Refusals are listed in tables that one
 * helper runs, and the line numbers in their messages count on that layout. Only the missing file
 * test goes through a path.
 */
#include "report/results/results_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_error.h"
#include "report/test_support.h"

namespace report {
namespace {

using testing::ReadText;
using testing::TestData;

// Reads the file anew at each call, so a test can edit its copy without touching another's.
std::string Sample() { return ReadText(TestData("two_pairs.jsonl")); }

// The last line gets its newline too, so a list of whole records gives a text whose last record is
// also ended.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Changes the first occurrence only: an edit of a key that several records share lands in the
// earliest one, which decides the line number a test expects. The text is taken by value, so the
// caller's stays as it was. When `from` is not found, the test is marked failed and the text comes
// back unchanged, because replace() at npos would throw.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ResultsReader, ReadsRunPairsAndEnd) {
  Results results = ParseResults(Sample(), "r.jsonl", nullptr);
  // ASSERT rather than EXPECT wherever an index or a dereference follows: the test stops here
  // instead of reading past the end of a short list.
  ASSERT_EQ(results.run.variables.size(), 3u);
  EXPECT_EQ(results.run.variables[1].name, "B");
  // The sample size is optional; compared with a plain value, an empty one is unequal, so this
  // also checks that it is present.
  EXPECT_EQ(results.run.sampleSize, 12.0f);
  // Every pair's outcome; whole records of the retained pairs only.
  ASSERT_EQ(results.outcomes.size(), 3u);
  // The two lists are indexed differently: `outcomes` has an entry for all three pairs, `pairs`
  // only for the retained pair 1, 2. Pair 1, 3 is therefore outcomes[1] and has no entry in
  // `pairs`.
  ASSERT_EQ(results.pairs.size(), 1u);
  const PairRecord& kept = results.pairs[0];
  EXPECT_TRUE(kept.retained);
  ASSERT_EQ(kept.passes.size(), 6u);
  const PassRecord& first = kept.passes[0];
  EXPECT_EQ(first.scaled, 2);
  ASSERT_EQ(first.scale.size(), 3u);
  // One CASE line can give several codes the same value: here 2 and 9 both become 1.
  EXPECT_EQ(first.scale[1].codes, (std::vector<int>{2, 9}));
  EXPECT_EQ(first.scale[1].value, 1);
  ASSERT_EQ(first.combinations.size(), 2u);
  EXPECT_EQ(first.combinations[0].merged, 4);
  ASSERT_TRUE(kept.check);
  // The number and its printed form are kept side by side; the text has no zero before the point,
  // so it could not be had back from the float by plain formatting.
  EXPECT_EQ(*kept.check->r34.value, -0.5f);
  EXPECT_EQ(*kept.check->r34.text, "-.5000");
  EXPECT_EQ(kept.check->scatter[0][2], 3);
  const PairOutcome& dropped = results.outcomes[1];
  EXPECT_FALSE(dropped.retained);
  EXPECT_EQ(dropped.deepestPass, 2);
  // The reasons in an outcome are looked up through the Results that holds it, so an outcome alone
  // is not enough to print them.
  EXPECT_EQ(results.Word(dropped.reason), "pass_failed");
  EXPECT_EQ(results.Word(dropped.passReason), "below_threshold");
  EXPECT_EQ(results.Word(dropped.passReasonText), "chi-square below twice the degrees of freedom");
  // The listing of pair 2, 3 is named with the higher index first.
  EXPECT_EQ(results.outcomes[2].listing, "3-2.LST");
  EXPECT_EQ(results.retainedCount, 1);
  ASSERT_TRUE(results.end);
  EXPECT_EQ(results.end->kind, EndKind::kCompleted);
  EXPECT_EQ(results.end->collated.size(), 1u);
}

TEST(ResultsReader, RealsComeBackAsTheStoredFloats) {
  // 0.1f's shortest text read through double and then rounded would still
  // give 0.1f; a value next to a rounding boundary shows the difference.
  std::string text = Replaced(Sample(), "\"chi_square\": 20.5", "\"chi_square\": 16777217");
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold. It lies halfway between
  // 16777216 and 16777218, and the tie goes to the even significand, 16777216.
  Results results = ParseResults(text, "r.jsonl", nullptr);
  EXPECT_EQ(*results.pairs[0].passes[0].chiSquare, 16777216.0f);
  text = Replaced(Sample(), "\"r34\": -0.5", "\"r34\": 0.4472136");
  results = ParseResults(text, "r.jsonl", nullptr);
  // Exact equality is meant: the literal and the text in the file are the same decimal, so both
  // must round to the same float.
  EXPECT_EQ(*results.pairs[0].check->r34.value, 0.4472136f);
}

TEST(ResultsReader, RawBytesReplaceTheDecodedText) {
  std::string text = Replaced(Sample(), "\"remark\": \"q3\"",
                              "\"remark\": \"\u00c4q\", \"remark_raw\": \"8e71\"");
  // The hexadecimal digits 8e71 stand for two bytes, 0x8E and 'q'. They must win over the decoded
  // remark beside them, whose first letter is a different byte sequence in UTF-8.
  Results results = ParseResults(text, "r.jsonl", nullptr);
  EXPECT_EQ(results.run.variables[2].remark, "\x8eq");
}

TEST(ResultsReader, AFileWithoutEndRecordIsReportedWithANote) {
  std::vector<std::string> lines = testing::Lines(Sample(), "\n");
  // Drops the end record and leaves the run record and three pairs, each still ended by a newline,
  // so nothing is cut short and only the end is absent.
  lines.pop_back();
  std::vector<std::string> notes;
  Results results = ParseResults(Joined(lines), "r.jsonl", &notes);
  // The missing end is no error: the pairs are all kept, `end` stays empty and the caller learns
  // of it from the one note.
  EXPECT_FALSE(results.end);
  EXPECT_EQ(results.outcomes.size(), 3u);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("no end record"), std::string::npos);
}

TEST(ResultsReader, ARunEndedAtItsQuestionsHasNoAnswersAndNoList) {
  std::string run = testing::Lines(Sample(), "\n")[0];
  // Cuts the run record from its "answers" key to the end of the line and closes it again with
  // both values null. The new text has to bring its own closing brace, since the old one goes with
  // the tail.
  run = Replaced(run, run.substr(run.find("\"answers\"")), "\"answers\": null, \"variables\": null}");
  const std::string end =
      "{\"record\": \"end\", \"ended\": \"end_of_input\", \"exit_code\": 255, "
      "\"pairs_examined\": 0, \"pairs_retained\": 0, \"collated\": null}";
  Results results = ParseResults(run + "\n" + end + "\n", "r.jsonl", nullptr);
  EXPECT_FALSE(results.run.sampleSize.has_value());
  // The null list is reported by a flag of its own, and the null answers by an empty sample size.
  EXPECT_FALSE(results.run.variablesRead);
  ASSERT_TRUE(results.end);
  EXPECT_EQ(results.end->kind, EndKind::kEndOfInput);
}

// A run ended by a key before its first pair.
const char kKeyBeforeTheFirstPair[] =
    "{\"record\": \"end\", \"ended\": \"key\", \"exit_code\": 0, \"before_pair\": {\"i\": 1, \"j\": 2}, "
    "\"pairs_examined\": 0, \"pairs_retained\": 0}";

// One refused text. `what` only labels a failure in the test's output; `message` may be just a
// part of the error, since it is searched for and not compared whole.
struct BadFile {
  const char* what;
  std::string text;
  std::string message;  // expected in the error, file and line included
};

// Each file is refused with its message.
void ExpectRefused(const std::vector<BadFile>& cases) {
  // A text that is accepted is reported with ADD_FAILURE, which does not return, so the remaining
  // cases still run. Only ReportError is caught; another exception leaves the loop and fails the
  // test.
  for (const BadFile& bad : cases) {
    try {
      ParseResults(bad.text, "r.jsonl", nullptr);
      ADD_FAILURE() << bad.what << ": accepted";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos)
          << bad.what << ": " << error.what();
    }
  }
}

TEST(ResultsReader, RefusesWhatIsNotAWholeResultsFile) {
  const std::string sample = Sample();
  const std::vector<std::string> lines = testing::Lines(sample, "\n");
  // The cut sample loses its last 20 bytes, newline included, and so is called cut short, while
  // the damaged pair is ended by a newline and followed by another record, and so is called not
  // JSON. The retained case turns the decision of pair 1, 3, the first dropped one, which ended at
  // pass 2 and has no check to show.
  std::vector<BadFile> cases = {
      {"empty", "", "r.jsonl: is empty"},
      {"cut in a record", sample.substr(0, sample.size() - 20), "r.jsonl:5: the last record is cut short"},
      {"another JSON file", "{\"name\": \"x\", \"version\": 1}\n", "r.jsonl:1: not a merovant results file"},
      {"not JSON", "merovant 12-25-2026\r\n", "r.jsonl:1: not a merovant results file"},
      {"another format", Replaced(sample, "merovant-results", "other"), "r.jsonl:1: run record: not a merovant results file"},
      {"older version", Replaced(sample, "\"version\": 1", "\"version\": 0"),
       "r.jsonl:1: run record: results format version 0; this program reads version 1"},
      {"damaged pair", Joined({lines[0], lines[1].substr(0, 100), lines[2]}),
       "r.jsonl:2: not a JSON record"},
      {"record after the end", Joined({lines[0], kKeyBeforeTheFirstPair, lines[1]}),
       "r.jsonl:3: a record after the end record"},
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
  ExpectRefused(cases);
}

// Records that read, but not as one run writes them: pairs out of the
// pair loop's order, left out or twice, an end record that disagrees with
// them, and values no run gives a field the outputs use. The file, the line
// and the field are named.
TEST(ResultsReader, RefusesRecordsThatDoNotFitTogether) {
  const std::string sample = Sample();
  const std::vector<std::string> lines = testing::Lines(sample, "\n");
  const std::string& end = lines[4];
  // The run of three variables expects 1, 2 then 1, 3 then 2, 3. A pair ahead of the expected one
  // means pairs are missing; one behind it means a repeat. Some cases adjust a second value so
  // that only the rule under test is broken: with the last pair left out, the count is set to 2,
  // and the key record gets counts of 1 and 1 to agree with the one retained pair read. Likewise a
  // variable count of 4 is within 0..32767 and fails only against the list of 3.
  std::vector<BadFile> cases = {
      {"swapped pairs", Joined({lines[0], lines[2], lines[1], lines[3], end}),
       "r.jsonl:2: pair record: pair 1, 3: pairs are missing before it, the run examines pair 1, 2 next"},
      {"a pair left out", Joined({lines[0], lines[1], lines[3], end}),
       "r.jsonl:3: pair record: pair 2, 3: pairs are missing before it, the run examines pair 1, 3 next"},
      {"a pair twice", Joined({lines[0], lines[1], lines[1], lines[2], lines[3], end}),
       "r.jsonl:3: pair record: pair 1, 2 again or out of order: the run examines pair 1, 3 next"},
      {"the last pair left out, the count fitted",
       Joined({lines[0], lines[1], lines[2], Replaced(end, "\"pairs_examined\": 3", "\"pairs_examined\": 2")}),
       "r.jsonl:4: end record: the run completed, but its pair records end before pair 2, 3"},
      {"pairs_examined", Replaced(sample, "\"pairs_examined\": 3", "\"pairs_examined\": 4"),
       "r.jsonl:5: end record: \"pairs_examined\" is 4, but the file holds 3 pair records"},
      {"pairs_retained", Replaced(sample, "\"pairs_retained\": 1", "\"pairs_retained\": 0"),
       "r.jsonl:5: end record: \"pairs_retained\" is 0, but the file holds 1 retained pairs"},
      {"a key before a pair already read",
       Joined({lines[0], lines[1],
               Replaced(Replaced(kKeyBeforeTheFirstPair, "\"pairs_examined\": 0", "\"pairs_examined\": 1"),
                        "\"pairs_retained\": 0", "\"pairs_retained\": 1")}),
       "r.jsonl:3: end record: \"before_pair\" is pair 1, 2, but the next pair of the run is 1, 3"},
      {"width 0", Replaced(sample, "\"width\": 1.0", "\"width\": 0.0"),
       "r.jsonl:1: run record, variable 1: \"width\" is 0, outside 1..3"},
      {"width 99", Replaced(sample, "\"width\": 1.0", "\"width\": 99"),
       "r.jsonl:1: run record, variable 1: \"width\" is 99, outside 1..3"},
      {"width 2.5", Replaced(sample, "\"width\": 1.0", "\"width\": 2.5"),
       "r.jsonl:1: run record, variable 1: \"width\" is 2.5, not 1, 2 or 3"},
      {"start column 0", Replaced(sample, "\"start_column\": 1.0", "\"start_column\": 0"),
       "r.jsonl:1: run record, variable 1: \"start_column\" is 0, outside 1..32767"},
      {"sample size -800", Replaced(sample, "\"sample_size\": 12.0", "\"sample_size\": -800.0"),
       "r.jsonl:1: run record, answers: \"sample_size\" is -800, outside 1..2147483648"},
      {"variable count -3", Replaced(sample, "\"variable_count\": 3.0", "\"variable_count\": -3.0"),
       "r.jsonl:1: run record, answers: \"variable_count\" is -3, outside 0..32767"},
      {"variable count beside the list", Replaced(sample, "\"variable_count\": 3.0", "\"variable_count\": 4.0"),
       "r.jsonl:1: run record: \"variable_count\" is 4, but \"variables\" holds 3"},
      {"r34 5.0", Replaced(sample, "\"r34\": -0.5", "\"r34\": 5.0"),
       "r.jsonl:2: pair record, check: \"r34\" is 5, outside -1..1"},
      {"a negative chi-square", Replaced(sample, "\"chi_square\": 20.5", "\"chi_square\": -20.5"),
       "r.jsonl:2: pair record, pass 1: \"chi_square\" is -20.5, outside 0.."},
      {"a scale value 7", Replaced(sample, "\"codes\": [2, 9], \"value\": 1", "\"codes\": [2, 9], \"value\": 7"),
       "r.jsonl:2: pair record, pass 1, CASE line: \"value\" is 7, outside 0..2"},
      {"a scatter of 2 by 2", Replaced(sample, "[[0, 1, 3], [1, 2, 1], [3, 1, 0]]", "[[0, 1], [1, 2]]"),
       "r.jsonl:2: pair record, check: \"scatter\" is not a table of 3 by 3"},
  };
  ExpectRefused(cases);
}

// A reordered run examines its pairs in an order drawn from its seed: any
// order reads, but each pair must still come once and all of them in a
// completed run.
TEST(ResultsReader, AReorderedRunTakesItsPairsInAnyOrderOnce) {
  const std::vector<std::string> lines = testing::Lines(Sample(), "\n");
  // The seed's key in the run record is the only change needed to lift the fixed order.
  const std::string run =
      Replaced(lines[0], "\"data_dir\"", "\"permute_order_seed\": \"7\", \"data_dir\"");
  const std::string& end = lines[4];
  Results results = ParseResults(Joined({run, lines[3], lines[1], lines[2], end}), "r.jsonl", nullptr);
  ASSERT_EQ(results.outcomes.size(), 3u);
  // Outcomes stay in the order of the file, not sorted by index: pair 2, 3 was read first and
  // comes first.
  EXPECT_EQ(results.outcomes[0].i, 2);
  // With no fixed order there is no next pair to name, so the messages say only that a pair came
  // again, or how many came. Three variables make 3 * 2 / 2 = 3 pairs, and the end record's count
  // is lowered to 2 so that the completeness check is the one that refuses.
  std::vector<BadFile> cases = {
      {"a pair twice", Joined({run, lines[3], lines[1], lines[3], lines[2], end}),
       "r.jsonl:4: pair record: pair 2, 3 again"},
      {"a pair left out", Joined({run, lines[3], lines[1],
                                  Replaced(end, "\"pairs_examined\": 3", "\"pairs_examined\": 2")}),
       "r.jsonl:4: end record: the run completed, but the file holds 2 of its 3 pairs"},
  };
  ExpectRefused(cases);
}

TEST(ResultsReader, NamesAMissingFile) {
  try {
    // Opens a real path through the default platform, unlike the tests above, which parse text in
    // memory.
    ReadResults(TestData("no-such.jsonl"), nullptr);
    FAIL();
  } catch (const ReportError& error) {
    // The directory in front of the name depends on where the test data lies, so only the end of
    // the path is matched.
    EXPECT_NE(std::string(error.what()).find("no-such.jsonl: cannot be read: no such file"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace report
