/*
 * Checks the pacing, the exact stderr bytes and the wording of progress lines against a
 * FakePlatform. The tests set its clock, terminal flag and width by hand, then compare what
 * gathers in `errors`, control characters included. Each platform is declared before its line
 * because the line's destructor may still write to it. Inner scopes end a line or a redirect
 * early, so that what its destructor does can be checked too.
 */
#include "text/progress.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "testing/fake_platform.h"
#include "text/error_stream.h"

namespace {

using text::ProgressChoice;
using text::ProgressLine;
using text::ProgressMode;

// One millisecond in the clock's nanoseconds: 250 * kMs is the interval in place, 10'000 * kMs the
// one for lines.
constexpr std::int64_t kMs = 1'000'000;

// kAuto needs both a terminal and worthwhile work, while kOn ignores the worth and lets the
// terminal pick the form.
TEST(ChooseProgressMode, ChoiceTerminalAndWorth) {
  struct Case {
    ProgressChoice choice;
    bool terminal;
    bool worth;
    ProgressMode expected;
  } cases[] = {
      {ProgressChoice::kAuto, true, true, ProgressMode::kInPlace},
      {ProgressChoice::kAuto, true, false, ProgressMode::kOff},
      {ProgressChoice::kAuto, false, true, ProgressMode::kOff},
      {ProgressChoice::kOn, true, false, ProgressMode::kInPlace},
      {ProgressChoice::kOn, false, false, ProgressMode::kLines},
      {ProgressChoice::kOff, true, true, ProgressMode::kOff},
  };
  for (const Case& c : cases) {
    testing_support::FakePlatform platform;
    platform.error_terminal = c.terminal;
    // The choice is cast because a scoped enum has no stream output of its own.
    EXPECT_EQ(text::ChooseProgressMode(platform, c.choice, c.worth), c.expected)
        << static_cast<int>(c.choice) << " " << c.terminal << " " << c.worth;
  }
}

TEST(ProgressLine, InPlaceIsPacedRewrittenAndClearedBeforeOtherStderrText) {
  testing_support::FakePlatform platform;
  platform.error_terminal = true;
  {
    ProgressLine line(&platform, ProgressMode::kInPlace, "prog: ");
    platform.steady_ns = 100 * kMs;
    EXPECT_FALSE(line.Due()) << "a blink of work shows nothing";
    // Exactly on the due time counts as due; the next line is then due at 500 ms, which makes 400
    // ms too early.
    platform.steady_ns = 250 * kMs;
    ASSERT_TRUE(line.Due());
    line.Show("1 of 3");
    platform.steady_ns = 400 * kMs;
    EXPECT_FALSE(line.Due()) << "at most four lines a second";
    platform.steady_ns = 500 * kMs;
    ASSERT_TRUE(line.Due());
    line.Show("2 of 3");
    EXPECT_EQ(platform.errors, "\rprog: 1 of 3\x1b[K\rprog: 2 of 3\x1b[K");

    platform.errors.clear();
    // The first message removes the standing line; the second finds none, so only one erase
    // sequence is expected.
    platform.ErrorWrite("prog: a warning\n");
    platform.ErrorWrite("prog: another\n");
    EXPECT_EQ(platform.errors, "\r\x1b[Kprog: a warning\nprog: another\n");
    EXPECT_NEAR(line.Elapsed(), 0.5, 1e-9);

    platform.errors.clear();
    // Show does not ask the clock. This line is left standing so that the destructor has something
    // to erase.
    line.Show("3 of 3");
  }
  EXPECT_EQ(platform.errors, "\rprog: 3 of 3\x1b[K\r\x1b[K") << "gone at the end";
  // The destructor must also unregister, or the next ErrorWrite would reach a line that no longer
  // exists.
  EXPECT_EQ(platform.standing_line(), nullptr);
  platform.errors.clear();
  platform.ErrorWrite("later\n");
  EXPECT_EQ(platform.errors, "later\n");
}

TEST(ProgressLine, LinesAreRareAndPlainAndTheLastOneStays) {
  testing_support::FakePlatform platform;
  ProgressLine line(&platform, ProgressMode::kLines, "prog: ");
  // One millisecond short of the ten seconds.
  platform.steady_ns = 9'999 * kMs;
  EXPECT_FALSE(line.Due());
  platform.steady_ns = 10'000 * kMs;
  ASSERT_TRUE(line.Due());
  line.Show("half");
  // A plain line never counts as standing, so the note comes without an erase sequence before it.
  platform.ErrorWrite("prog: a note\n");
  // Finish writes although the clock has not moved since the last line.
  line.Finish("all");
  EXPECT_EQ(platform.errors, "prog: half\nprog: a note\nprog: all\n");
  EXPECT_EQ(platform.standing_line(), nullptr);
}

TEST(ProgressLine, OffWritesNothing) {
  testing_support::FakePlatform platform;
  platform.error_terminal = true;
  // The clock steps a whole second, so the silence cannot come from pacing.
  platform.steady_step_ns = 1000 * kMs;
  {
    ProgressLine line(&platform, ProgressMode::kOff, "prog: ");
    EXPECT_FALSE(line.Due());
    line.Show("x");
    line.ShowFraction("reading", 0.5);
    line.Finish("done");
  }
  // A default-made line has a null platform, so Show must return before using it.
  ProgressLine silent;
  silent.Show("y");
  EXPECT_EQ(platform.errors, "");
}

TEST(ProgressLine, ALineWiderThanTheTerminalIsCutSoItNeverWraps) {
  testing_support::FakePlatform platform;
  platform.error_terminal = true;
  // Twelve columns leave room for 11 bytes: the prefix takes 6 and 5 digits remain, as there is no
  // ", " to cut at.
  platform.error_columns = 12;
  ProgressLine line(&platform, ProgressMode::kInPlace, "prog: ");
  line.Show("0123456789");
  EXPECT_EQ(platform.errors, "\rprog: 01234\x1b[K");
  // Whole parts go first, from the end.
  platform.errors.clear();
  platform.error_columns = 18;
  // Room is 17, and the second ", " begins at byte 17, so the cut falls there and "a b" just
  // stays.
  line.Show("1 of 2, a b, c d e");
  EXPECT_EQ(platform.errors, "\rprog: 1 of 2, a b\x1b[K");
  platform.errors.clear();
  // Here the second ", " begins at byte 19, past the room of 17, so the cut falls back to the
  // first one at 12.
  line.Show("1 of 2, a b c, d");
  EXPECT_EQ(platform.errors, "\rprog: 1 of 2\x1b[K");
}

TEST(ProgressLine, FractionAndCountShowOnlyWhenDueAndChanged) {
  testing_support::FakePlatform platform;
  platform.error_terminal = true;
  platform.steady_step_ns = 300 * kMs;  // every reading is due
  ProgressLine line(&platform, ProgressMode::kInPlace, "p: ");
  line.ShowFraction("reading", 0.421);
  line.ShowFraction("reading", 0.425);  // still 42%
  // A fraction above 1 is clamped, so this reads 100%, not 170%.
  line.ShowFraction("reading", 1.7);
  line.ShowCount("writing", 3, 12, "case files");
  EXPECT_EQ(platform.errors,
            "\rp: reading 42%\x1b[K\rp: reading 100%\x1b[K\rp: writing 3 of 12 case files\x1b[K");
  // After a clear the same text is shown again.
  platform.errors.clear();
  platform.ErrorWrite("note\n");
  line.ShowCount("writing", 3, 12, "case files");
  EXPECT_EQ(platform.errors, "\r\x1b[Knote\n\rp: writing 3 of 12 case files\x1b[K");
}

TEST(ProgressLine, AStepShowsAtOnceOnATerminalOnceTheWorkIsNoBlink) {
  testing_support::FakePlatform platform;
  platform.error_terminal = true;
  ProgressLine line(&platform, ProgressMode::kInPlace, "p: ");
  // Under a quarter second since the start, even a step stays hidden.
  platform.steady_ns = 200 * kMs;
  line.ShowStep("writing a");
  EXPECT_EQ(platform.errors, "");
  platform.steady_ns = 300 * kMs;
  ASSERT_TRUE(line.Due());
  line.Show("reading 99%");
  // Only 10 ms after the last line, yet both steps show, because ShowStep waits for the start of
  // the work and not for the next due time.
  platform.steady_ns = 310 * kMs;
  line.ShowStep("writing b");
  line.ShowStep("writing c");
  EXPECT_FALSE(line.Due()) << "a step counts as a line shown";
  EXPECT_EQ(platform.errors, "\rp: reading 99%\x1b[K\rp: writing b\x1b[K\rp: writing c\x1b[K");

  // As lines, steps keep the ten-second pace: "a" comes too early, "b" is due at 10 s, and "c" is
  // dropped because the next is due at 20 s.
  testing_support::FakePlatform file;
  ProgressLine lines(&file, ProgressMode::kLines, "p: ");
  lines.ShowStep("writing a");
  file.steady_ns = 10'000 * kMs;
  lines.ShowStep("writing b");
  lines.ShowStep("writing c");
  EXPECT_EQ(file.errors, "p: writing b\n");
}

TEST(ProgressLine, DoneCountsWithALinearEstimateOnceASecondHasPassed) {
  testing_support::FakePlatform platform;
  ProgressLine line(&platform, ProgressMode::kLines, "p: ");
  platform.steady_ns = 900 * kMs;
  // Called for its clock reading: DoneText is const and uses the last one stored. At 0.9 s there
  // is no estimate yet.
  line.Elapsed();
  EXPECT_EQ(line.DoneText(1, 20, "replicates"), "1 of 20 replicates (5%), 0:00 elapsed");
  // 21 s for 3 units is 7 s each, so the other 17 need 119 s, which rounds up to 120.
  platform.steady_ns = 21'000 * kMs;
  line.Elapsed();
  EXPECT_EQ(line.DoneText(3, 20, "replicates"),
            "3 of 20 replicates (15%), about 120 s left, 0:21 elapsed");  // 119 s
  // No estimate at either end: with 0 done there is no rate, and with all done nothing is left.
  EXPECT_EQ(line.DoneText(0, 20, "replicates"), "0 of 20 replicates (0%), 0:21 elapsed");
  EXPECT_EQ(line.DoneText(20, 20, "replicates"), "20 of 20 replicates (100%), 0:21 elapsed");
  // At 21 s the first line, due at 10 s, is overdue, so this one is written.
  line.ShowDone(3, 20, "replicates");
  EXPECT_EQ(platform.errors, "p: 3 of 20 replicates (15%), about 120 s left, 0:21 elapsed\n");
}

TEST(ErrorStream, StreamedMessagesClearTheLineFirstAndTheStreamIsGivenBack) {
  testing_support::FakePlatform platform;
  platform.error_terminal = true;
  ProgressLine line(&platform, ProgressMode::kInPlace, "p: ");
  std::ostringstream before;
  std::ostream err(before.rdbuf());
  {
    text::ErrorStreamRedirect redirect(err, &platform);
    line.Show("half");
    // The message is streamed in several pieces, but the line is erased once, before the first of
    // them.
    err << "p: note: " << 42 << '\n';
    err << "p: more\n" << std::flush;
  }
  // With the redirect gone, the stream writes to its former buffer again and the platform gets
  // nothing.
  err << "after";
  EXPECT_EQ(platform.errors, "\rp: half\x1b[K\r\x1b[Kp: note: 42\np: more\n");
  EXPECT_EQ(before.str(), "after");
}

// Elapsed time rounds down and time left rounds up, so 10.5 s gives "0:10" but "about 20 s left".
// Rows lie on both sides of each change of unit, at 120 s, one hour and ten hours. Negative input
// counts as zero, and hours run on past 24.
TEST(ProgressTexts, ElapsedAndTimeLeft) {
  struct Case {
    double seconds;
    const char* elapsed;
    const char* left;
  } cases[] = {
      {-3.0, "0:00", "about 10 s left"},
      {0.0, "0:00", "about 10 s left"},
      {7.9, "0:07", "about 10 s left"},
      {10.0, "0:10", "about 10 s left"},
      {10.5, "0:10", "about 20 s left"},
      {119.0, "1:59", "about 120 s left"},
      {120.0, "2:00", "about 2 min left"},
      {754.0, "12:34", "about 13 min left"},
      {3540.0, "59:00", "about 59 min left"},
      {3599.5, "59:59", "about 1 h 00 min left"},
      {3600.0, "1:00:00", "about 1 h 00 min left"},
      {3723.0, "1:02:03", "about 1 h 03 min left"},
      {35999.0, "9:59:59", "about 10 h 00 min left"},
      {36000.0, "10:00:00", "about 10 h left"},
      {90061.0, "25:01:01", "about 26 h left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::ElapsedText(c.seconds), c.elapsed) << c.seconds;
    EXPECT_EQ(text::TimeLeftText(c.seconds), c.left) << c.seconds;
  }
}

}  // namespace
