/*
 * Writes the elements of an inline SVG picture into the Markup it is given. Elements land in call
 * order, and SVG paints later ones over earlier ones, so backgrounds must be written first.
 * OpenSvg leaves its element open for the others to go into; they leave nothing open themselves.
 * RectPath collects many rectangles in one string, which SvgPath then writes as a single element.
 */
#include "report/svg.h"

namespace report {

namespace {

std::string_view AnchorName(Anchor anchor) {
  switch (anchor) {
    case Anchor::kMiddle:
      return "middle";
    case Anchor::kEnd:
      return "end";
    case Anchor::kStart:
      break;
  }
  return "start";
}

}  // namespace

// Add(2, 3, 10, 5) appends "M2 3h10v5h-10z": an absolute move, three relative edges, and z for the
// left edge. Since each rectangle starts with its own absolute move, it does not depend on those
// before it.
void RectPath::Add(int x, int y, int width, int height) {
  data_ += 'M';
  data_ += IntText(x);
  data_ += ' ';
  data_ += IntText(y);
  data_ += 'h';
  data_ += IntText(width);
  data_ += 'v';
  data_ += IntText(height);
  data_ += 'h';
  data_ += IntText(-width);
  data_ += 'z';
}

void OpenSvg(Markup* markup, int width, int height, std::string_view label,
             std::string_view css_class) {
  std::string view_box = "0 0 " + IntText(width) + " " + IntText(height);
  std::string width_text = IntText(width);
  // Only the width is set; the height follows from the proportions of the viewBox.
  markup->Open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                       {"viewBox", view_box},
                       {"width", width_text},
                       {"role", "img"},
                       {"aria-label", label},
                       {"class", css_class}});
}

void SvgRect(Markup* markup, int x, int y, int width, int height, std::string_view css_class) {
  markup->Empty("rect", {{"x", IntText(x)},
                         {"y", IntText(y)},
                         {"width", IntText(width)},
                         {"height", IntText(height)},
                         {"class", css_class}});
}

void SvgRectWithTitle(Markup* markup, int x, int y, int width, int height,
                      std::string_view css_class, std::string_view title) {
  // Opened rather than written empty, because the hover text has to be a child of the rectangle.
  markup->Open("rect", {{"x", IntText(x)},
                        {"y", IntText(y)},
                        {"width", IntText(width)},
                        {"height", IntText(height)},
                        {"class", css_class}});
  markup->Element("title", title);
  markup->Close();
}

void SvgPath(Markup* markup, const std::string& data, std::string_view css_class) {
  markup->Empty("path", {{"d", data}, {"class", css_class}});
}

void SvgLine(Markup* markup, int x1, int y1, int x2, int y2, std::string_view css_class) {
  markup->Empty("line", {{"x1", IntText(x1)},
                         {"y1", IntText(y1)},
                         {"x2", IntText(x2)},
                         {"y2", IntText(y2)},
                         {"class", css_class}});
}

// `y` is the baseline of the text; `anchor` says which point of the text lies at `x`.
void SvgText(Markup* markup, int x, int y, std::string_view text, Anchor anchor,
             std::string_view css_class) {
  markup->Element("text", text,
                  {{"x", IntText(x)},
                   {"y", IntText(y)},
                   {"text-anchor", AnchorName(anchor)},
                   {"class", css_class}});
}

void SvgTextUpward(Markup* markup, int x, int y, std::string_view text, Anchor anchor,
                   std::string_view css_class) {
  // Negative angles turn anticlockwise, as SVG's y axis points down. Without the centre the turn
  // would be about the origin and carry the text away. With kStart the text runs up from the
  // point, with kEnd it ends there.
  std::string transform = "rotate(-90 " + IntText(x) + " " + IntText(y) + ")";
  markup->Element("text", text,
                  {{"x", IntText(x)},
                   {"y", IntText(y)},
                   {"text-anchor", AnchorName(anchor)},
                   {"transform", transform},
                   {"class", css_class}});
}

}  // namespace report
