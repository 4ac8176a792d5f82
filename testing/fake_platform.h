// A platform for tests: scripted answers and key presses, a captured
// console and stderr, a fixed clock. Files stay real (tests use a temporary
// directory).
#ifndef TESTING_FAKE_PLATFORM_H_
#define TESTING_FAKE_PLATFORM_H_

#include <deque>
#include <optional>
#include <string>

#include "text/platform.h"

namespace testing_support {

class FakePlatform : public text::Platform {
 public:
  std::deque<std::string> answers;
  std::string keys;  // one byte per poll
  std::string console;
  std::string errors;
  text::ClockReading clock{2026, 12, 23, 8, 5, 9, 0};
  bool utf8 = false;

  text::ClockReading Now() override { return clock; }
  void ConsoleWrite(std::string_view bytes) override { console.append(bytes); }
  void ConsoleFlush() override {}
  void ErrorWrite(std::string_view bytes) override { errors.append(bytes); }
  bool ConsoleIsTerminal() override { return false; }
  bool InputIsTerminal() override { return false; }
  std::optional<std::string> ReadAnswerLine() override {
    if (answers.empty()) return std::nullopt;
    std::string line = answers.front();
    answers.pop_front();
    return line;
  }
  std::string PollKey() override {
    if (keys.empty()) return "";
    std::string key(1, keys.front());
    keys.erase(0, 1);
    return key;
  }
  void EnterKeyMode() override {}
  void LeaveKeyMode() override {}
  bool ConsoleIsUtf8() override { return utf8; }
};

}  // namespace testing_support

#endif  // TESTING_FAKE_PLATFORM_H_
