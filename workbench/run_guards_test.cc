#include "workbench/run_guards.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string_view>

namespace workbench {
namespace {

void Say(std::string_view text) {
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

// A terminating signal inside a hold waits for the outermost hold to end and
// then ends the process by that signal; the statements of the hold all run.
// Of two signals held, the lower-numbered one ends it.
TEST(SignalHoldDeathTest, SignalTakesEffectWhenTheOutermostHoldEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SignalGuard guard(nullptr, nullptr, "unused");
        {
          SignalHold outer;
          {
            SignalHold inner;
            raise(SIGTERM);
            Say("inner hold ran on;");
          }
          Say("outer hold ran on;");
        }
        Say("past the hold");
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "inner hold ran on;outer hold ran on;$");
  EXPECT_EXIT(
      {
        SignalGuard guard(nullptr, nullptr, "unused");
        {
          SignalHold hold;
          raise(SIGTERM);
          raise(SIGINT);
          Say("held both;");
        }
        _exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "held both;$");
}

// Without a hold the guard ends the process at once.
TEST(SignalHoldDeathTest, SignalOutsideAHoldEndsTheRunAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SignalGuard guard(nullptr, nullptr, "unused");
        { SignalHold hold; }
        raise(SIGTERM);
        Say("ran on");
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^$");
}

}  // namespace
}  // namespace workbench
