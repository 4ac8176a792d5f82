/*
 * Runs StructureTest on a prepared pass and checks what it leaves behind: the bytes of the
 * listing, the console and the summary file, the pass result, and whether the pair's listing
 * survives. Prepare sets up the same small table for each test, and the tests differ in the pass
 * number, the way out and the threshold. The first group follows one way out at a time. The
 * parameterized group at the end goes through the two halves of the summary header line, which
 * pass 1 begins and pass 2 completes.
 */
#include <cstddef>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/pass_builder.h"
#include "testing/stage_fixture.h"
#include "workbench/file_numbers.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {
namespace {

using testing_support::StageFixture;

// Prepare puts a file of this name on disk, so a failed pass has something to delete.
constexpr const char* kListingName = "2-1.LST";

// A combined table after the combination cycles: scaled codes 1..K (2 or 3)
// present over the reference codes 3 and 7; code 5 was combined into 1 and
// still holds 2 cases that only the final relisting moves. The chi-square
// terms add up to 12.5 for K = 3 (12.25 for K = 2); the negative term of
// row 3 is printed but not added.
void Prepare(StageFixture& f, PassState& pass, int pass_index, int K) {
  // Variable 2 is scaled over variable 1; entry 0 of the variables is unused. The one-letter name
  // "A" makes the blank in front of short names visible in the summary.
  RunState& run = f.run;
  run.passIndex = pass_index;
  run.answers.variables.assign(3, Variable{});
  run.referenceVar = 1;
  run.scaledVar = 2;
  run.answers.variables[1].name = "BC";
  run.answers.variables[1].startColumn = 15.0f;
  run.answers.variables[1].width = 1.0f;
  run.answers.variables[2].name = "A";
  run.answers.variables[2].startColumn = 12.0f;
  run.answers.variables[2].width = 2.0f;
  run.pairListingName = kListingName;
  // The chi-square terms are added onto this value, so it has to start at 0 for every pass.
  run.passResult = 0.0f;
  run.passThreshold = 4.0f;
  f.WriteFile(kListingName, "earlier passes\r\n");

  pass = testing_support::EmptyTwoDigitPass();
  pass.ReferenceSeen[3] = 1;
  pass.ReferenceSeen[7] = 1;
  for (int s = 1; s <= K; ++s) {
    pass.ScaledSeen[At(s)] = 1.0f;
    // The kept codes were present in two cycles, while code 5 below gets 1 because it was combined
    // away after the first.
    pass.CyclesPresent[At(s)] = 2.0f;
  }
  pass.CrossCounts(1, 3) = 10;
  pass.CrossCounts(1, 7) = 5;
  pass.CrossCounts(2, 3) = 4;
  pass.CrossCounts(2, 7) = 12;
  if (K == 3) pass.CrossCounts(3, 7) = 100;
  // The final relisting moves these 2 cases into row 1, whose count under reference code 3 then
  // goes from 10 to 12. Without the relisting the row still shows 10.
  pass.CrossCounts(5, 3) = 2;
  pass.CyclesPresent[5] = 1.0f;
  pass.CrossCounts(9, 7) = 40;  // absent code: no row

  pass.categoryCount = K;
  pass.categoryCountReal = static_cast<float>(K);
  pass.referenceCategoryCount = 2;
  // Rows and columns are counted from 1, so three categories over two reference categories need 4
  // by 3 entries.
  pass.CategoryCounts = Table2<float>(4, 3);
  pass.ChiSquareTerms = Table2<float>(4, 3);
  pass.ChiSquareTerms(1, 1) = 3.25f;
  pass.ChiSquareTerms(2, 2) = 9.0f;
  if (K == 3) {
    pass.ChiSquareTerms(3, 1) = 0.25f;
    pass.ChiSquareTerms(3, 2) = -2.0f;
  }
  // Entry 1, the first one used, combines code 5 into code 1.
  pass.keptCode = {0, 1};
  pass.mergedCode = {0, 5};
  pass.combinationCount = 1;
  pass.tieCount = 1;
  // The tie line rounds this down and shows 2.
  pass.breakCount = 2.7f;
}

// Looks at the disk, not at the open files: a listing can be closed and kept, or closed and
// deleted.
bool ListingExists(const StageFixture& f) {
  return std::filesystem::exists(f.dir + "/" + kListingName);
}

// With 12.5 over a threshold of 4, pass 1 leaves the listing open for the next pass and writes the
// first half of the header line, without a line end.
TEST(StructureTestTest, NormalPassRelistsShowsTheTablesAndPasses) {
  StageFixture f;
  PassState pass;
  Prepare(f, pass, 1, 3);

  StructureTest(f.run, pass, StructureEntry::kNormal);

  // The relisting line comes first because the table after it already contains the moved cases.
  // The terms 3.25 and 0.25 appear as +3.3 and +0.3, and the -2.0 is printed although the sum
  // leaves it out.
  EXPECT_EQ(f.listing.bytes(),
            " 5 zu 1 \r\n"
            "Die addierten Beobachtungen  12 vs 15 :\r\n"
            "      3      7\r\n"
            " 1     12      5\r\n"
            " 2      4     12\r\n"
            " 3      0    100\r\n"
            "Die CHI2:\r\n"
            "   +3.3   +0.0\r\n"
            "   +0.0   +9.0\r\n"
            "   +0.3   -2.0\r\n"
            "CHI2  12 Komb Ties 1  2 \r\n");
  // Halves to even for the CHI2 item.
  EXPECT_EQ(f.Console(), "CHI2  12 Komb Ties 1  2 \r\n");
  EXPECT_EQ(f.run.passResult, 12.5f);
  // The name "A" is padded to two characters, and the result field holds 12.5 rounded to a whole
  // number before it is formatted.
  EXPECT_EQ(f.summary.bytes(), " A   12    2  BC   15    1   12");
  EXPECT_TRUE(f.run.summaryLine.standing());
  EXPECT_TRUE(f.files.IsOpen(kSummaryFile));  // open for the run, flushed
  EXPECT_TRUE(f.files.IsOpen(kListingFile));
  EXPECT_TRUE(ListingExists(f));
}

// Both passes write to the same summary, so the bytes checked at the end are one whole line made
// of two halves.
TEST(StructureTestTest, HeaderLineOfAPairOverPassesOneAndTwo) {
  StageFixture f;
  {
    PassState pass;
    Prepare(f, pass, 1, 3);
    StructureTest(f.run, pass, StructureEntry::kNormal);
  }
  // Pass 2 opens the summary file for appending again.
  f.files.AttachWriter(kSummaryFile, &f.summary, "e:summe.txt");
  {
    PassState pass;
    // Preparing again also sets the result back to 0; otherwise the terms of pass 2 would be added
    // to the 12.5 of pass 1.
    Prepare(f, pass, 2, 3);
    StructureTest(f.run, pass, StructureEntry::kNormal);
  }
  // The pass-2 field rounds 12.5 half away from zero.
  EXPECT_EQ(f.summary.bytes(), " A   12    2  BC   15    1   12   13\r\n");
  // Two names of 2 characters, a gap of 2 and six fields of 5 make 36 characters, followed by the
  // two of the line end.
  EXPECT_EQ(f.summary.bytes().size(), 36u + 2u);
  EXPECT_FALSE(f.run.summaryLine.standing());
}

// A name of three characters is not cut and pushes the rest of the line to the right, while the
// one-letter "Q" still gets its blank.
TEST(StructureTestTest, LongerNamesAreWrittenUnchanged) {
  StageFixture f;
  PassState pass;
  Prepare(f, pass, 1, 3);
  f.run.answers.variables[2].name = "XYZ";
  f.run.answers.variables[1].name = "Q";
  StructureTest(f.run, pass, StructureEntry::kNormal);
  EXPECT_EQ(f.summary.bytes(), "XYZ   12    2   Q   15    1   12");
}

// The sum of 12.25 is above the threshold of 4, yet the pass fails because of the way out. Row 1
// keeps its 10, since nothing is relisted here.
TEST(StructureTestTest, FewCategoriesHaveNoRelistingAndNoStructure) {
  StageFixture f;
  PassState pass;
  Prepare(f, pass, 3, 2);

  StructureTest(f.run, pass, StructureEntry::kFewCategories);

  EXPECT_EQ(f.listing.bytes(),
            "Die addierten Beobachtungen  12 vs 15 :\r\n"
            "      3      7\r\n"
            " 1     10      5\r\n"
            " 2      4     12\r\n"
            "Die CHI2:\r\n"
            "   +3.3   +0.0\r\n"
            "   +0.0   +9.0\r\n"
            "CHI2  12 Komb Ties 1  2 \r\n");
  EXPECT_EQ(f.Console(), "CHI2  12 Komb Ties 1  2 \r\n!!!KEINE STRUKTUR!!!\r\n");
  // The -1 is set after the result line has been printed, so the listing and the console still
  // show 12.
  EXPECT_EQ(f.run.passResult, -1.0f);
  EXPECT_FALSE(f.files.IsOpen(kListingFile));
  EXPECT_FALSE(ListingExists(f));
}

// No sum was formed, so the CHI2 text is left out and the tie items stand alone on the console;
// the listing gets nothing.
TEST(StructureTestTest, RejectedScaleShowsOnlyTheTieLine) {
  StageFixture f;
  PassState pass;
  Prepare(f, pass, 3, 3);

  StructureTest(f.run, pass, StructureEntry::kRejectedAtOnce);

  EXPECT_EQ(f.Console(), "Komb Ties 1  2 \r\n");
  EXPECT_EQ(f.listing.bytes(), "");
  EXPECT_EQ(f.summary.bytes(), "");
  EXPECT_EQ(f.run.passResult, -1.0f);
  EXPECT_FALSE(f.files.IsOpen(kListingFile));
  EXPECT_FALSE(ListingExists(f));
}

// A scale that passes 5 and 6 reject after its recode closes the pass as a
// passing scale would, with the same lines, and only then fails it.
TEST(StructureTestTest, RejectedAfterRecodeClosesAsNormalButFails) {
  StageFixture normal;
  PassState normalPass;
  Prepare(normal, normalPass, 5, 3);
  StructureTest(normal.run, normalPass, StructureEntry::kNormal);

  StageFixture f;
  PassState pass;
  Prepare(f, pass, 5, 3);
  StructureTest(f.run, pass, StructureEntry::kRejectedAfterRecode);

  EXPECT_EQ(f.listing.bytes(), normal.listing.bytes());
  EXPECT_EQ(f.Console(), normal.Console());
  EXPECT_EQ(normal.run.passResult, 12.5f);
  EXPECT_EQ(f.run.passResult, -1.0f);
  EXPECT_FALSE(ListingExists(f));
}

// There is no table and no sum, but the result line is still written and shows the -1 set
// beforehand. Being below the threshold, pass 1 writes no header half.
TEST(StructureTestTest, DichotomyPrintsTheResultLineOnly) {
  StageFixture f;
  PassState pass;
  Prepare(f, pass, 1, 3);
  f.run.passResult = -1.0f;  // as the recode generator leaves it

  StructureTest(f.run, pass, StructureEntry::kDichotomy);

  EXPECT_EQ(f.listing.bytes(), "CHI2 -1 Komb Ties 1  2 \r\n");
  EXPECT_EQ(f.Console(), "CHI2 -1 Komb Ties 1  2 \r\n");
  EXPECT_EQ(f.summary.bytes(), "");
  EXPECT_EQ(f.run.passResult, -1.0f);
  EXPECT_FALSE(ListingExists(f));
}

// The result stays 0 instead of becoming -1, which is still below the threshold of 4, so the
// listing is given up without a line being printed.
TEST(StructureTestTest, EarlyAbortOnlyCloses) {
  StageFixture f;
  PassState pass;
  Prepare(f, pass, 3, 3);

  StructureTest(f.run, pass, StructureEntry::kEarlyAbort);

  EXPECT_EQ(f.listing.bytes(), "");
  EXPECT_EQ(f.Console(), "");
  EXPECT_EQ(f.run.passResult, 0.0f);  // stays as the driver set it
  EXPECT_FALSE(f.files.IsOpen(kListingFile));
  EXPECT_FALSE(ListingExists(f));
}

// Pass 6 is the last one: the listing is closed although the pass succeeded, and its file must
// still be there afterwards. The summary stays empty because passes after the second add nothing
// to it.
TEST(StructureTestTest, SuccessfulPassSixClosesButKeepsTheListing) {
  StageFixture f;
  PassState pass;
  Prepare(f, pass, 6, 3);
  StructureTest(f.run, pass, StructureEntry::kNormal);
  EXPECT_EQ(f.run.passResult, 12.5f);
  EXPECT_FALSE(f.files.IsOpen(kListingFile));
  EXPECT_TRUE(ListingExists(f));
  EXPECT_EQ(f.summary.bytes(), "");
}

// 12.5 against 12.6 fails even though the two lie close together, because the unrounded sum is
// compared.
TEST(StructureTestTest, PassBelowItsThresholdFails) {
  StageFixture f;
  PassState pass;
  Prepare(f, pass, 4, 3);
  f.run.passThreshold = 12.6f;
  StructureTest(f.run, pass, StructureEntry::kNormal);
  EXPECT_EQ(f.run.passResult, -1.0f);
  EXPECT_FALSE(f.files.IsOpen(kListingFile));
  EXPECT_FALSE(ListingExists(f));
}

// Describes the run before the pass ends and what must be left after it; `deleted` stands for both
// the removed file and the closed listing.
struct SummaryCase {
  const char* what;
  int pass;
  StructureEntry entry;
  float threshold;
  bool halfStanding;  // the summary flag when the pass ends
  const char* summary;
  bool standingAfter;
  float result;
  bool deleted;
};
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.what; }

class SummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryTest, WritesItsHalfOfTheHeaderLine) {
  const SummaryCase& c = GetParam();
  StageFixture f;
  PassState pass;
  // Few categories get the table with two codes, so their sum is 12.25 instead of 12.5.
  Prepare(f, pass, c.pass, c.entry == StructureEntry::kFewCategories ? 2 : 3);
  f.run.passThreshold = c.threshold;
  // Just the flag is set and no text is written, so the expected summary of a pass 2 case holds
  // the second half alone.
  if (c.halfStanding) f.run.summaryLine.HalfWritten();
  if (c.entry == StructureEntry::kDichotomy) f.run.passResult = -1.0f;

  StructureTest(f.run, pass, c.entry);

  EXPECT_EQ(f.summary.bytes(), c.summary) << c.what;
  EXPECT_EQ(f.run.summaryLine.standing(), c.standingAfter) << c.what;
  EXPECT_EQ(f.run.passResult, c.result) << c.what;
  EXPECT_TRUE(f.files.IsOpen(kSummaryFile)) << c.what;  // open for the run, flushed
  EXPECT_EQ(ListingExists(f), !c.deleted) << c.what;
  // An open listing and an existing file go together here because no case runs pass 6, which
  // closes the listing and keeps it.
  EXPECT_EQ(f.files.IsOpen(kListingFile), !c.deleted) << c.what;
}

using E = StructureEntry;

// The same 12.5 gives 12 in pass 1, which rounds halves to even, and 13 in pass 2, which formats
// the value directly. When a first half is standing, a failing pass 2 ends the line with -1,
// whatever its way out. An early abort keeps the result 0: against a threshold of 4 it fails,
// against 0 it passes, writes a 0 and keeps the listing. Without a standing half, pass 2 writes
// nothing even when it passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTest,
    ::testing::Values(
        SummaryCase{"pass 1 passes", 1, E::kNormal, 4, false, " A   12    2  BC   15    1   12",
                    true, 12.5f, false},
        SummaryCase{"pass 1 below threshold", 1, E::kNormal, 20, false, "", false, -1.0f, true},
        SummaryCase{"pass 1 early abort, threshold 0", 1, E::kEarlyAbort, 0, false,
                    " A   12    2  BC   15    1    0", true, 0.0f, false},
        SummaryCase{"pass 1 early abort, threshold 4", 1, E::kEarlyAbort, 4, false, "", false,
                    0.0f, true},
        SummaryCase{"pass 1 rejected scale", 1, E::kRejectedAtOnce, 4, false, "", false, -1.0f,
                    true},
        SummaryCase{"pass 2 passes", 2, E::kNormal, 4, true, "   13\r\n", false, 12.5f, false},
        SummaryCase{"pass 2 below threshold", 2, E::kNormal, 20, true, "   -1\r\n", false, -1.0f,
                    true},
        SummaryCase{"pass 2 few categories", 2, E::kFewCategories, 2, true, "   -1\r\n", false,
                    -1.0f, true},
        SummaryCase{"pass 2 dichotomy", 2, E::kDichotomy, 4, true, "   -1\r\n", false, -1.0f,
                    true},
        SummaryCase{"pass 2 rejected scale", 2, E::kRejectedAtOnce, 4, true, "   -1\r\n", false,
                    -1.0f, true},
        SummaryCase{"pass 2 early abort, threshold 4", 2, E::kEarlyAbort, 4, true, "   -1\r\n",
                    false, 0.0f, true},
        SummaryCase{"pass 2 early abort, threshold 0", 2, E::kEarlyAbort, 0, true, "    0\r\n",
                    false, 0.0f, false},
        SummaryCase{"pass 2 without a standing half", 2, E::kNormal, 4, false, "", false, 12.5f,
                    false},
        SummaryCase{"pass 3 writes nothing", 3, E::kNormal, 4, false, "", false, 12.5f, false},
        SummaryCase{"pass 5 rejected after its recode", 5, E::kRejectedAfterRecode, 4, false, "",
                    false, -1.0f, true}));

}  // namespace
}  // namespace workbench
