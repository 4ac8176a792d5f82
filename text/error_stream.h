// Standard error as a C++ stream that writes through the platform, so that
// a progress line standing there is cleared before any other text
// (Platform::ErrorWrite). The programs whose messages go to an ostream point
// std::cerr here for the length of a run.
#ifndef TEXT_ERROR_STREAM_H_
#define TEXT_ERROR_STREAM_H_

#include <iostream>
#include <streambuf>

#include "text/platform.h"

namespace text {

// Unbuffered: every piece goes out as it is written, as std::cerr's would.
class ErrorStreamBuffer final : public std::streambuf {
 public:
  explicit ErrorStreamBuffer(Platform* platform) : platform_(platform) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  Platform* platform_;
};

// Points `stream` at the platform's stderr while it lives.
class ErrorStreamRedirect {
 public:
  ErrorStreamRedirect(std::ostream& stream, Platform* platform);
  ~ErrorStreamRedirect();
  ErrorStreamRedirect(const ErrorStreamRedirect&) = delete;
  ErrorStreamRedirect& operator=(const ErrorStreamRedirect&) = delete;

 private:
  ErrorStreamBuffer buffer_;
  std::ostream& stream_;
  std::streambuf* previous_;
};

}  // namespace text

#endif  // TEXT_ERROR_STREAM_H_
