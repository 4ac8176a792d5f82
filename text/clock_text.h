// Date and time texts of one clock reading.
#ifndef TEXT_CLOCK_TEXT_H_
#define TEXT_CLOCK_TEXT_H_

#include <string>

#include "text/platform.h"

namespace text {

// "MM-DD-YYYY".
std::string DateText(const ClockReading& now);
// "HH:MM:SS", the seconds taken to the nearest second from the hundredths.
std::string TimeText(const ClockReading& now);

}  // namespace text

#endif  // TEXT_CLOCK_TEXT_H_
