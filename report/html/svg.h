// Inline SVG pictures on integer coordinates: the coordinates are written
// as whole numbers, so no number in a picture depends on float formatting,
// and the picture scales through its viewBox.
#ifndef REPORT_SVG_H_
#define REPORT_SVG_H_

#include <string>
#include <string_view>
#include <vector>

#include "report/html/markup.h"

namespace report {

// The width of a text of valid UTF-8 in a picture's units at a font size
// of font_px, rounded up.
int TextWidth(std::string_view text, int font_px, bool bold = false);
// The text cut to at most `width`, ending in an ellipsis when cut.
std::string FitText(std::string_view text, int width, int font_px, bool bold = false);
// The text broken at blanks into at most max_lines lines of at most
// `width`; a word longer than a line, and the last line when text is left
// over, are cut with an ellipsis.
std::vector<std::string> WrapText(std::string_view text, int width, int font_px, int max_lines);

// Path data made of axis-parallel rectangles, e.g. one path per colour
// holding every cell of that colour.
class RectPath {
 public:
  void Add(int x, int y, int width, int height);
  bool empty() const { return data_.empty(); }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

// Opens <svg> with a viewBox of width x height; `label` names the picture
// for screen readers. Close it with markup->Close().
void OpenSvg(Markup* markup, int width, int height, std::string_view label,
             std::string_view css_class);

void SvgRect(Markup* markup, int x, int y, int width, int height, std::string_view css_class);
// A rectangle with a hover text (<title>).
void SvgRectWithTitle(Markup* markup, int x, int y, int width, int height,
                      std::string_view css_class, std::string_view title);
void SvgPath(Markup* markup, const std::string& data, std::string_view css_class);
void SvgLine(Markup* markup, int x1, int y1, int x2, int y2, std::string_view css_class);

enum class Anchor { kStart, kMiddle, kEnd };
void SvgText(Markup* markup, int x, int y, std::string_view text, Anchor anchor,
             std::string_view css_class);
// A text placed by its class alone (its anchor set by the style sheet):
// for the many numbers of a table.
void SvgPlainText(Markup* markup, int x, int y, std::string_view text,
                  std::string_view css_class);
// A text with a hover text (the whole of a shortened label); upward: turned
// as by SvgTextUpward. An empty title writes none.
void SvgTextWithTitle(Markup* markup, int x, int y, std::string_view text, Anchor anchor,
                      std::string_view css_class, std::string_view title, bool upward = false);
// Text turned a quarter anticlockwise about its anchor point (axis names).
void SvgTextUpward(Markup* markup, int x, int y, std::string_view text, Anchor anchor,
                   std::string_view css_class);

}  // namespace report

#endif  // REPORT_SVG_H_
