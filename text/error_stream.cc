/*
 * Carries characters written to a redirected stream to the platform's stderr, single ones through
 * overflow and runs through xsputn, until the redirect's destructor restores the previous buffer.
 */
#include "text/error_stream.h"

#include <string_view>

namespace text {

ErrorStreamBuffer::int_type ErrorStreamBuffer::overflow(int_type c) {
  // An eof argument carries no character; not_eof reports success without writing.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  platform_->ErrorWrite(std::string_view(&byte, 1));
  return c;
}

std::streamsize ErrorStreamBuffer::xsputn(const char* s, std::streamsize n) {
  if (n > 0) platform_->ErrorWrite(std::string_view(s, static_cast<std::size_t>(n)));
  return n;
}

ErrorStreamRedirect::ErrorStreamRedirect(std::ostream& stream, Platform* platform)
    : buffer_(platform), stream_(stream), previous_(stream.rdbuf(&buffer_)) {}

ErrorStreamRedirect::~ErrorStreamRedirect() { stream_.rdbuf(previous_); }

}  // namespace text
