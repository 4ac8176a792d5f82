// One output channel (the console or one open text file) and the rules by
// which output lines are assembled: items, print zones, TAB, line ends and
// the 80-column console wrap.
#ifndef TEXT_TEXT_WRITER_H_
#define TEXT_TEXT_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Where a channel's bytes go. Put receives bytes already in their final
// encoding; Flush pushes buffered bytes out (a failure is reported by the
// sink itself through RunTimeError).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Put(std::string_view bytes) = 0;
  virtual void Flush() {}
  // The same as Put of each piece in turn: `bytes` is the pieces one after
  // the other, `ends` where each ends. A sink that hands its buffer on by
  // its size after a Put may take them at once where no piece would have
  // made it do so.
  virtual void PutPieces(std::string_view bytes, const std::uint32_t* ends, std::size_t count);
  // How many more bytes Put takes, however cut, before the sink hands any
  // on: 0 when it may hand them on at once.
  virtual std::size_t Room() const { return 0; }
};

// Collects everything in memory (tests, and channels assembled before use).
class StringSink : public ByteSink {
 public:
  void Put(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }
  void Clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

inline constexpr int kConsoleWidth = 80;
inline constexpr int kZoneWidth = 14;

class TextWriter {
 public:
  // width 0: no line width (files). utf8_literals: literal texts are
  // transcoded from code page 437 to UTF-8 on the way out (console only).
  TextWriter(ByteSink* sink, int width, bool utf8_literals = false)
      : sink_(sink), width_(width), utf8_literals_(utf8_literals) {}

  // Data bytes (names, codes, labels): written unchanged.
  void WriteItem(std::string_view text);
  // The program's own texts, held in code page 437.
  void WriteLiteral(std::string_view cp437_text);
  void NextZone();
  void TabTo(int n);
  void EndLine();
  // Bytes outside the item and wrap rules (the echo of a typed answer, the
  // error report); the column is set to `column_after`.
  void WriteRaw(std::string_view bytes, int column_after);
  // Pieces put to the sink as they were put before (ByteSink::PutPieces),
  // for output recorded elsewhere; the column is set to `column_after`.
  void WritePieces(std::string_view bytes, const std::uint32_t* ends, std::size_t count,
                   int column_after);

  int column() const { return column_; }
  int width() const { return width_; }
  std::size_t Room() const { return sink_->Room(); }
  bool utf8_literals() const { return utf8_literals_; }
  void Flush() { sink_->Flush(); }

 private:
  void Put(std::string_view text, bool literal);
  void PutChar(char c, bool literal);

  ByteSink* sink_;
  int width_;
  bool utf8_literals_;
  int column_ = 0;
};

// Code page 437 text as UTF-8 (for literal texts on a UTF-8 console).
std::string Cp437ToUtf8(std::string_view cp437_text);

}  // namespace text

#endif  // TEXT_TEXT_WRITER_H_
