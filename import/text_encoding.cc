/*
 * Turns input chunks into UTF-8 text. The first Feed settles the mode: with an iconv handle open,
 * chunks go through Convert, otherwise through Check, which verifies the bytes and passes them on.
 * Both carry the bytes of a split character over in pending_ and keep offset_ at the input
 * position where those bytes begin, so errors name places in the whole input. A returned view
 * points into out_ and holds only until the next Feed; Finish must follow the last chunk to catch
 * a leftover.
 */
#include "import/text_encoding.h"

#include <iconv.h>

#include <cerrno>

#include "import/errors.h"
#include "text/utf8.h"

namespace survey_import {

namespace {

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that
// cannot start one.
std::size_t SequenceLength(unsigned char lead) {
  // C0 and C1 could only begin overlong forms, and F5 and above only code points past U+10FFFF, so
  // both ranges give 0.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `text` at `at` holds a whole, well-formed sequence of `length`
// bytes (no overlong forms, surrogates or code points past U+10FFFF).
bool WellFormed(std::string_view text, std::size_t at, std::size_t length) {
  auto byte = [&text, at](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  // Only the continuation bytes that `length` covers are tested, so Check can also pass in a cut
  // prefix; the range tests on the second byte wait for the whole sequence.
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return false;
  }
  if (length == 3) {
    if (byte(0) == 0xE0 && byte(1) < 0xA0) return false;
    if (byte(0) == 0xED && byte(1) > 0x9F) return false;
  }
  if (length == 4) {
    if (byte(0) == 0xF0 && byte(1) < 0x90) return false;
    if (byte(0) == 0xF4 && byte(1) > 0x8F) return false;
  }
  return true;
}

std::string Hex(unsigned char byte) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

}  // namespace

Utf8Decoder::Utf8Decoder(std::string encoding) : encoding_(std::move(encoding)) {
  if (!encoding_.empty()) Open(encoding_.c_str());
}

Utf8Decoder::~Utf8Decoder() {
  if (iconv_ != nullptr) iconv_close(static_cast<iconv_t>(iconv_));
}

void Utf8Decoder::Open(const char* from) {
  iconv_t handle = iconv_open("UTF-8", from);
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    throw ImportError(std::string("unknown encoding '") + from + "'");
  }
  iconv_ = handle;
}

std::string_view Utf8Decoder::Feed(std::string_view chunk) {
  if (!started_) {
    started_ = true;
    if (iconv_ == nullptr &&
        (chunk.substr(0, 2) == "\xFF\xFE" || chunk.substr(0, 2) == "\xFE\xFF")) {
      encoding_ = "UTF-16";
      Open("UTF-16");
    }
  }
  return iconv_ != nullptr ? Convert(chunk) : Check(chunk);
}

std::string_view Utf8Decoder::Convert(std::string_view chunk) {
  pending_.append(chunk);
  out_.resize(pending_.size() * 4 + 16);
  char* in = pending_.data();
  std::size_t inLeft = pending_.size();
  char* out = out_.data();
  std::size_t outLeft = out_.size();
  // EINVAL means the input stops inside a character, which is no error yet: `in` then points at
  // the first unconverted byte, and the rest stays in pending_.
  if (iconv(static_cast<iconv_t>(iconv_), &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) &&
      errno != EINVAL) {
    std::int64_t at = offset_ + (in - pending_.data());
    throw ImportError("is not " + encoding_ + " text (byte " +
                      Hex(static_cast<unsigned char>(*in)) + " at offset " + std::to_string(at) +
                      ")");
  }
  out_.resize(out_.size() - outLeft);
  offset_ += static_cast<std::int64_t>(pending_.size() - inLeft);
  pending_.erase(0, pending_.size() - inLeft);
  return out_;
}

std::string_view Utf8Decoder::Check(std::string_view chunk) {
  // A sequence cut by the previous chunk is completed first.
  out_ = pending_;
  out_.append(chunk);
  pending_.clear();
  std::size_t k = 0;
  while (k < out_.size()) {
    auto lead = static_cast<unsigned char>(out_[k]);
    if (lead < 0x80) {
      ++k;
      continue;
    }
    std::size_t length = SequenceLength(lead);
    if (length != 0 && k + length > out_.size()) {
      // A prefix that may still become a character.
      if (WellFormed(std::string_view(out_).substr(0, out_.size()), k, out_.size() - k)) {
        // E2 82 at the end of a chunk is kept back here; when AC starts the next chunk, they join
        // to E2 82 AC.
        pending_ = out_.substr(k);
        out_.resize(k);
        break;
      }
    }
    // The length test comes before WellFormed, which would otherwise read past the end of out_.
    if (length == 0 || k + length > out_.size() || !WellFormed(out_, k, length)) {
      throw ImportError("is not UTF-8 text (byte " + Hex(lead) + " at offset " +
                        std::to_string(offset_ + static_cast<std::int64_t>(k)) +
                        "); name its encoding with --encoding, e.g. --encoding latin1");
    }
    k += length;
  }
  offset_ += static_cast<std::int64_t>(out_.size());
  return out_;
}

void Utf8Decoder::Finish() {
  if (!pending_.empty()) {
    throw ImportError("ends inside a character (offset " + std::to_string(offset_) + ")");
  }
}

bool IsUtf8(std::string_view text) { return text::IsUtf8(text); }

// With "a" followed by C3 A9 and maxBytes 2, text[2] is the continuation byte A9, so the cut moves
// back to 1 and the split character is left out whole.
std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t cut = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace survey_import
