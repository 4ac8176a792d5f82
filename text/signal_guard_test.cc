#include "text/signal_guard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string>

namespace text {
namespace {

constexpr std::array<int, 2> kSignals = {SIGTERM, SIGHUP};

// The write end of the pipe the child reports on.
int g_report = -1;

void Report(const char* text) { (void)!write(g_report, text, std::char_traits<char>::length(text)); }

void SayLastWords(int sig) {
  char letter = static_cast<char>('A' + sig);
  (void)!write(g_report, &letter, 1);
}

void SayEarlierHandler(int) { Report("e"); }

const std::string kHangupWords(1, static_cast<char>('A' + SIGHUP));

// What a child wrote to its report pipe, and how it ended: the signal that
// ended it, or -1 and its exit code.
struct ChildEnd {
  std::string reported;
  int signal = -1;
  int exit_code = -1;
};

// Runs `body` in a child process, which then exits with code 3.
ChildEnd RunChild(const std::function<void()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    g_report = pipe_ends[1];
    body();
    _exit(3);
  }
  close(pipe_ends[1]);
  ChildEnd end;
  char buffer[16];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    end.reported.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  return end;
}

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

// Sets up a child as the case says and raises SIGHUP in it.
TEST_P(TerminatingSignalGuardTest, SignalEndsTheProcessAfterItsLastWords) {
  const GuardCase& c = GetParam();
  ChildEnd end = RunChild([&c] {
    if (c.before == Before::kIgnored) signal(SIGHUP, SIG_IGN);
    if (c.before == Before::kOwnHandler) signal(SIGHUP, SayEarlierHandler);
    {
      TerminatingSignalGuard guard(kSignals, SayLastWords);
      if (!c.guard_ends_first) raise(SIGHUP);
    }
    if (c.guard_ends_first) raise(SIGHUP);
  });
  EXPECT_EQ(end.reported, c.reported);
  if (c.died_by_signal) {
    EXPECT_EQ(end.signal, SIGHUP);
  } else {
    EXPECT_EQ(end.exit_code, 3);
  }
}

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
  ChildEnd end = RunChild([] {
    TerminatingSignalGuard guard(kSignals, SayLastWords);
    {
      DeferredSignalHold outer;
      {
        DeferredSignalHold inner;
        raise(SIGHUP);
        raise(SIGTERM);
        Report("1");
      }
      Report("2");
    }
  });
  // SIGHUP is the lower number of the two, and the last words are said once.
  EXPECT_EQ(end.reported, "12" + kHangupWords);
  EXPECT_EQ(end.signal, SIGHUP);
}

}  // namespace
}  // namespace text
