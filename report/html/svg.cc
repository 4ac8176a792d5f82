/*
 * Measures text from fixed width tables, so that labels can be cut and wrapped before a browser
 * sees them, and writes the elements of inline SVG pictures into a Markup. TextWidth adds up the
 * widths of the code points, FitText cuts by the same sum and rounding, and WrapText breaks lines
 * with the first and trims them with the second. The drawing functions keep no state between
 * calls: they add to the markup they are given, inside a picture that OpenSvg has started.
 * RectPath does keep state, gathering path data over several calls for a later SvgPath.
 */
#include "report/html/svg.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace report {

namespace {

// Advance widths in thousandths of an em of the printable ASCII letters
// (32 to 126) in a wide sans-serif face, regular and bold: the face most
// Linux systems give for system-ui. Other systems' faces are narrower, so
// the room a picture reserves from these always suffices.
constexpr std::array<std::uint16_t, 95> kRegularWidths = {{
    318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 337, 637, 637, 637,
    637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 531, 1000, 685, 687, 699, 771,
    632, 576, 775, 752, 295, 295, 656, 558, 863, 749, 788, 604, 788, 695, 635, 611, 732, 685, 989,
    686, 611, 686, 391, 337, 391, 838, 500, 500, 613, 635, 550, 635, 616, 353, 635, 634, 278, 278,
    580, 278, 975, 634, 612, 635, 635, 412, 521, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637,
    838,
}};
// Same order as the regular table: entry k belongs to character 32 + k, so the digit 0 (code 48)
// is entry 16, 637 wide in regular and 696 in bold.
constexpr std::array<std::uint16_t, 95> kBoldWidths = {{
    349, 457, 521, 838, 696, 1002, 873, 307, 458, 458, 523, 838, 380, 416, 380, 366, 696, 696,
    696, 696, 696, 696, 696, 696, 696, 696, 400, 400, 838, 838, 838, 581, 1000, 774, 763, 734,
    831, 684, 684, 821, 837, 373, 373, 775, 638, 996, 837, 851, 733, 851, 771, 721, 683, 813, 774,
    1104, 771, 725, 726, 458, 366, 458, 838, 500, 500, 675, 716, 593, 716, 679, 436, 716, 712,
    343, 343, 666, 343, 1042, 712, 688, 716, 716, 494, 596, 479, 712, 652, 924, 646, 652, 583,
    712, 366, 712, 838,
}};

// The next code point of valid UTF-8 text (the page holds no other), and
// how many bytes it took.
std::uint32_t NextCodePoint(std::string_view text, std::size_t at, std::size_t* length) {
  // Plain char may be signed: without the cast a byte above 0x7F could turn negative and pass for
  // ASCII in the test of the lead byte.
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(at);
  std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // Ends a sequence at the end of the text, so that no byte past it is read.
  n = std::min(n, text.size() - at);
  // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. For E2 80 A6 the point starts as 2, becomes 0x80 and ends as 0x2026, the ellipsis.
  std::uint32_t point = n == 1 ? lead : lead & (0x3F >> (n - 1));
  for (std::size_t k = 1; k < n; ++k) point = (point << 6) | (byte(at + k) & 0x3F);
  *length = n;
  return point;
}

// Thousandths of an em: ASCII from the table, accented letters and signs
// as wide as the widest of them, ideographs a whole em.
int CodePointWidth(std::uint32_t point, bool bold) {
  if (point >= 32 && point < 127) {
    return (bold ? kBoldWidths : kRegularWidths)[point - 32];
  }
  return point >= 0x2E80 ? 1000 : 840;
}

std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace

int TextWidth(std::string_view text, int font_px, bool bold) {
  std::int64_t thousandths = 0;
  // NextCodePoint sets length in the body, to at least 1, before the step adds it.
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    thousandths += CodePointWidth(NextCodePoint(text, at, &length), bold);
  }
  // Adding 999 before the division rounds up: "10" in regular at 12 px is 1274 * 12 = 15288
  // thousandths, which gives 16.
  return static_cast<int>((thousandths * font_px + 999) / 1000);
}

std::string FitText(std::string_view text, int width, int font_px, bool bold) {
  if (TextWidth(text, font_px, bold) <= width) return std::string(text);
  // Room for the kept text once the ellipsis has its share. "abc" at 10 px measures 18; for a
  // width of 17 the ellipsis takes 9 and leaves 8, enough for "a" (7) but not for "ab" (13).
  int room = width - TextWidth(kEllipsis, font_px, bold);
  std::int64_t used = 0;
  std::size_t cut = 0;
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) {
    used += CodePointWidth(NextCodePoint(text, at, &length), bold);
    // Rounded as in TextWidth. Two parts rounded up are together no narrower than the whole
    // rounded up, so the joined text still fits.
    if ((used * font_px + 999) / 1000 > room) break;
    // The cut moves by whole code points, so a multi-byte character is not split.
    cut = at + length;
  }
  // Blanks at the cut are dropped, so that the ellipsis follows the last word directly.
  std::string fitted(text.substr(0, cut));
  while (!fitted.empty() && fitted.back() == ' ') fitted.pop_back();
  return fitted + std::string(kEllipsis);
}

std::vector<std::string> WrapText(std::string_view text, int width, int font_px, int max_lines) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    // Without a further blank, find gives npos, and the minimum turns that into the end of the
    // text.
    std::size_t blank = std::min(text.find(' ', at), text.size());
    // A run of blanks yields empty stretches, which are skipped: words are later joined by one
    // blank.
    if (blank > at) words.emplace_back(text.substr(at, blank - at));
    at = blank + 1;
  }
  std::vector<std::string> lines;
  std::size_t k = 0;
  while (k < words.size() && static_cast<int>(lines.size()) < max_lines) {
    // The first word is taken unmeasured, so a word wider than the line still uses up a line
    // instead of stalling the loop.
    std::string line = words[k++];
    while (k < words.size() && TextWidth(line + " " + words[k], font_px) <= width) {
      line += " " + words[k++];
    }
    lines.push_back(line);
  }
  // What does not fit goes onto the last line, which is then cut.
  for (; k < words.size(); ++k) lines.back() += " " + words[k];
  // FitText returns a line that fits unchanged; a single long word or the overfull last line gets
  // the ellipsis here.
  for (std::string& line : lines) line = FitText(line, width, font_px);
  return lines;
}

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

// Appends one closed subpath: move to the corner, right, down, back left, and z draws the fourth
// side. Add(2, 3, 4, 5) gives "M2 3h4v5h-4z". The letters separate the numbers, so further
// rectangles follow without a blank.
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

// The height goes into the viewBox alone: with only a width attribute, the browser derives the
// height from the proportions.
void OpenSvg(Markup* markup, int width, int height, std::string_view label,
             std::string_view css_class) {
  std::string view_box = "0 0 " + IntText(width) + " " + IntText(height);
  std::string width_text = IntText(width);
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
  // Opened rather than written empty, because a hover text has to be a child of the element it
  // describes.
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

void SvgText(Markup* markup, int x, int y, std::string_view text, Anchor anchor,
             std::string_view css_class) {
  SvgTextWithTitle(markup, x, y, text, anchor, css_class, "", false);
}

void SvgPlainText(Markup* markup, int x, int y, std::string_view text,
                  std::string_view css_class) {
  markup->Element("text", text, {{"x", IntText(x)}, {"y", IntText(y)}, {"class", css_class}});
}

void SvgTextWithTitle(Markup* markup, int x, int y, std::string_view text, Anchor anchor,
                      std::string_view css_class, std::string_view title, bool upward) {
  std::string x_text = IntText(x), y_text = IntText(y);
  // SVG's y axis points down, so -90 turns anticlockwise. Naming x and y as the centre keeps the
  // anchor point in place: at 10, 50 it reads "rotate(-90 10 50)".
  std::string transform = upward ? "rotate(-90 " + x_text + " " + y_text + ")" : "";
  std::vector<Attribute> attributes = {{"x", x_text}, {"y", y_text}};
  // Start is every text's own anchor: a page of many pictures leaves it out.
  if (anchor != Anchor::kStart) attributes.push_back({"text-anchor", AnchorName(anchor)});
  if (upward) attributes.push_back({"transform", transform});
  attributes.push_back({"class", css_class});
  markup->Open("text", attributes);
  // The title goes in ahead of the visible text, as the first child.
  if (!title.empty()) markup->Element("title", title);
  markup->Text(text);
  markup->Close();
}

void SvgTextUpward(Markup* markup, int x, int y, std::string_view text, Anchor anchor,
                   std::string_view css_class) {
  SvgTextWithTitle(markup, x, y, text, anchor, css_class, "", true);
}

}  // namespace report
