#include "text/signal_guard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

namespace text {
namespace {

constexpr std::array<int, 2> kSignals = {SIGTERM, SIGHUP};

// The write end of the pipe the child reports on.
int g_report = -1;

void SayLastWords(int sig) {
  char letter = static_cast<char>('A' + sig);
  (void)!write(g_report, &letter, 1);
}

void SayEarlierHandler(int) { (void)!write(g_report, "e", 1); }

enum class Before { kDefault, kIgnored, kOwnHandler };

struct GuardCase {
  const char* what;
  Before before;
  bool guard_ends_first;  // the guard is gone again when the signal comes
  bool died_by_signal;
  std::string reported;
};
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.what; }

class TerminatingSignalGuardTest : public ::testing::TestWithParam<GuardCase> {};

// Sets up a child as the case says, raises SIGHUP in it and reports what
// the child wrote and how it ended.
TEST_P(TerminatingSignalGuardTest, SignalEndsTheProcessAfterItsLastWords) {
  const GuardCase& c = GetParam();
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    g_report = pipe_ends[1];
    if (c.before == Before::kIgnored) signal(SIGHUP, SIG_IGN);
    if (c.before == Before::kOwnHandler) signal(SIGHUP, SayEarlierHandler);
    {
      TerminatingSignalGuard guard(kSignals, SayLastWords);
      if (!c.guard_ends_first) raise(SIGHUP);
    }
    if (c.guard_ends_first) raise(SIGHUP);
    _exit(3);
  }
  close(pipe_ends[1]);
  std::string reported;
  char buffer[16];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) reported.append(buffer, n);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(reported, c.reported);
  if (c.died_by_signal) {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
  }
}

const std::string kHangupWords(1, static_cast<char>('A' + SIGHUP));

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminatingSignalGuardTest,
    ::testing::Values(
        GuardCase{"caught: last words, then death by the signal", Before::kDefault, false, true,
                  kHangupWords},
        GuardCase{"caught over an earlier handler", Before::kOwnHandler, false, true,
                  kHangupWords},
        GuardCase{"an ignored signal stays ignored", Before::kIgnored, false, false, ""},
        GuardCase{"the earlier handler is back after the guard", Before::kOwnHandler, true, false,
                  "e"},
        GuardCase{"the default is back after the guard", Before::kDefault, true, true, ""}));

// The statements of a hold run to its end; the signal then takes effect.
TEST(DeferredSignalHoldTest, ASignalDuringTheHoldTakesEffectWhenItEnds) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    g_report = pipe_ends[1];
    TerminatingSignalGuard guard(kSignals, SayLastWords);
    {
      DeferredSignalHold outer;
      {
        DeferredSignalHold inner;
        raise(SIGHUP);
        raise(SIGTERM);
        (void)!write(g_report, "1", 1);
      }
      (void)!write(g_report, "2", 1);
    }
    _exit(3);
  }
  close(pipe_ends[1]);
  std::string reported;
  char buffer[16];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) reported.append(buffer, n);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // SIGHUP is the lower number of the two.
  EXPECT_EQ(reported, "12" + kHangupWords);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

}  // namespace
}  // namespace text
