/*
 * Builds fixed-width date and time texts from two-digit pieces. The time is rounded on local
 * copies of the fields before anything is written, while the date uses the reading unchanged.
 */
#include "text/clock_text.h"

namespace text {

namespace {

void AppendTwoDigits(int value, std::string* out) {
  // Meant for 0 to 99: the outer % 10 drops a hundreds digit, so 123 would give "23".
  out->push_back(static_cast<char>('0' + value / 10 % 10));
  out->push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::string DateText(const ClockReading& now) {
  std::string text;
  AppendTwoDigits(now.month, &text);
  text.push_back('-');
  AppendTwoDigits(now.day, &text);
  text.push_back('-');
  // Two halves keep early years four wide: 980 splits into 9 and 80, giving "0980".
  AppendTwoDigits(now.year / 100, &text);
  AppendTwoDigits(now.year % 100, &text);
  return text;
}

std::string TimeText(const ClockReading& now) {
  int second = now.second;
  int minute = now.minute;
  int hour = now.hour;
  if (now.hundredths >= 50) {
    ++second;
    if (second >= 60) {
      second = 0;
      if (++minute >= 60) {
        minute = 0;
        // The date is not moved on: the time alone wraps to midnight.
        if (++hour >= 24) hour = 0;
      }
    }
  }
  std::string text;
  AppendTwoDigits(hour, &text);
  text.push_back(':');
  AppendTwoDigits(minute, &text);
  text.push_back(':');
  AppendTwoDigits(second, &text);
  return text;
}

}  // namespace text
