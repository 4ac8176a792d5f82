// Text of an input as UTF-8: converted from another encoding through iconv,
// or checked to be UTF-8 already, chunk by chunk so that large files never
// need a second copy in memory.
#ifndef IMPORT_TEXT_ENCODING_H_
#define IMPORT_TEXT_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace survey_import {

class Utf8Decoder {
 public:
  // `encoding` empty: the text is UTF-8 (a UTF-16 byte order mark at its
  // start switches to UTF-16). Throws ImportError for an encoding iconv
  // does not know.
  explicit Utf8Decoder(std::string encoding);
  ~Utf8Decoder();
  Utf8Decoder(const Utf8Decoder&) = delete;
  Utf8Decoder& operator=(const Utf8Decoder&) = delete;

  // The UTF-8 text of `chunk`, where a character split at the chunk's end
  // waits for the next one. Throws ImportError at bytes that are no text of
  // the encoding, naming their offset.
  std::string_view Feed(std::string_view chunk);
  // Throws ImportError when the text ended inside a character.
  void Finish();

 private:
  void Open(const char* from);
  std::string_view Convert(std::string_view chunk);
  std::string_view Check(std::string_view chunk);

  std::string encoding_;
  void* iconv_ = nullptr;  // iconv_t
  bool started_ = false;
  std::string pending_;  // bytes of a character not yet complete
  std::string out_;
  std::int64_t offset_ = 0;  // input bytes before `pending_`
};

// Whether `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// The length of the longest start of `text` that is at most `maxBytes` long
// and does not end inside a UTF-8 character.
std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes);

}  // namespace survey_import

#endif  // IMPORT_TEXT_ENCODING_H_
