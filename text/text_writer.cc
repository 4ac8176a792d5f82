/*
 * Turns items, literals, zone jumps and tabs into bytes for a sink, while column_ tracks how many
 * characters stand on the current line. Items and literals share Put, which decides whether to
 * start a new line and then sends the text whole or character by character through PutChar.
 * NextZone, TabTo and the wrap rules work from column_, so code that writes to the sink must keep
 * it in step. The raw and recorded paths bypass these rules and take the resulting column from
 * their caller.
 */
#include "text/text_writer.h"

#include <array>

namespace text {

namespace {

// Upper half of code page 437, as Unicode code points.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Three bytes are enough because the callers pass only kCp437High entries, the largest being
// 0x25A0. For 0x00E4 the two-byte branch gives 0xC0 | 3 and 0x80 | 0x24, that is C3 A4.
void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool HasHighByte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view cp437_text) {
  std::string out;
  for (char c : cp437_text) {
    // char may be signed; without the cast a high byte could be negative and pass for ASCII.
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(kCp437High[b - 0x80], &out);
    }
  }
  return out;
}

void TextWriter::PutChar(char c, bool literal) {
  // The console wraps late: the line end is written only when a further
  // character arrives on a full line, so a line that fills all 80 columns
  // and then ends gets exactly one CR LF.
  if (width_ > 0 && column_ >= width_) {
    sink_->Put("\r\n");
    column_ = 0;
  }
  auto b = static_cast<unsigned char>(c);
  if (literal && utf8_literals_ && b >= 0x80) {
    std::string encoded;
    AppendUtf8(kCp437High[b - 0x80], &encoded);
    sink_->Put(encoded);
  } else {
    sink_->Put(std::string_view(&c, 1));
  }
  // Counts one column per source character, even when its UTF-8 form took two or three bytes.
  ++column_;
}

void TextWriter::Put(std::string_view text, bool literal) {
  // A text too long for the rest of the line moves to a new one: at column 70 of 80, 12 characters
  // exceed the 10 left. At column 0 a line end would only add an empty line, so an overlong text
  // stays and is wrapped by PutChar.
  if (width_ > 0 && column_ != 0 && static_cast<int>(text.size()) > width_ - column_) {
    EndLine();
  }
  // Bytes that all fit before the wrap column and need no transcoding go
  // out in one piece: PutChar would write them one by one, unchanged.
  const bool transcoded = literal && utf8_literals_ && HasHighByte(text);
  // Must be worked out after the possible EndLine above, which resets column_. Width 0 needs its
  // own test, since width_ - column_ would be zero or negative there.
  const bool fits = width_ == 0 || static_cast<int>(text.size()) <= width_ - column_;
  if (fits && !transcoded) {
    sink_->Put(text);
    column_ += static_cast<int>(text.size());
    return;
  }
  for (char c : text) PutChar(c, literal);
}

void TextWriter::WriteItem(std::string_view text) { Put(text, false); }

void TextWriter::WriteLiteral(std::string_view cp437_text) { Put(cp437_text, true); }

void TextWriter::NextZone() {
  // Integer division finds the current zone: column 60 is in zone 4, so the next starts at 70.
  // With width 80 a zone from 70 would reach 84, so the line ends instead.
  int next = (column_ / kZoneWidth + 1) * kZoneWidth;
  if (width_ > 0 && next + kZoneWidth > width_) {
    EndLine();
    return;
  }
  sink_->Put(std::string(static_cast<std::size_t>(next - column_), ' '));
  column_ = next;
}

void TextWriter::TabTo(int n) {
  if (n < 1) n = 1;
  // Only positions beyond the width are reduced, so 80 on an 80-column line stays 80, while 85
  // becomes 5 and 160 becomes 0 and then 1.
  if (width_ > 0 && n > width_) {
    n %= width_;
    if (n == 0) n = 1;
  }
  // Columns count from 1 here; column_ counts from 0, so the next print
  // position is column_ + 1.
  if (column_ + 1 > n) EndLine();
  int target = n - 1;
  if (target > column_) {
    sink_->Put(std::string(static_cast<std::size_t>(target - column_), ' '));
    column_ = target;
  }
}

void TextWriter::EndLine() {
  sink_->Put("\r\n");
  column_ = 0;
}

// Each end is an offset into bytes as a whole, not a piece length: "abcde" with ends 2 and 5 is
// put as "ab" and "cde". The ends must not decrease, and bytes after the last one are not written.
void ByteSink::PutPieces(std::string_view bytes, const std::uint32_t* ends, std::size_t count) {
  std::size_t begin = 0;
  for (std::size_t k = 0; k < count; ++k) {
    Put(bytes.substr(begin, ends[k] - begin));
    begin = ends[k];
  }
}

void TextWriter::WritePieces(std::string_view bytes, const std::uint32_t* ends, std::size_t count,
                             int column_after) {
  sink_->PutPieces(bytes, ends, count);
  // The column cannot be told from the bytes here; a wrong value would misplace later tabs, zones
  // and wraps.
  column_ = column_after;
}

void TextWriter::WriteRaw(std::string_view bytes, int column_after) {
  sink_->Put(bytes);
  column_ = column_after;
}

}  // namespace text
