// Builds an HTML document element by element. Tag and attribute names are
// the program's own; every attribute value and every text goes through
// EscapeHtml, so no text from the data can become markup. The builder keeps
// the open elements, so the document it hands back is always closed.
#ifndef REPORT_MARKUP_H_
#define REPORT_MARKUP_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace report {

using Attribute = std::pair<std::string_view, std::string_view>;

class Markup {
 public:
  using Attributes = std::initializer_list<Attribute>;

  void Open(std::string_view tag, Attributes attributes = {});
  void Open(std::string_view tag, const std::vector<Attribute>& attributes);
  // Closes the innermost open element.
  void Close();
  // An HTML void element (<meta>, <br>): no end tag.
  void Void(std::string_view tag, Attributes attributes = {});
  // An SVG element without content, closed by "/>".
  void Empty(std::string_view tag, Attributes attributes = {});
  void Empty(std::string_view tag, const std::vector<Attribute>& attributes);
  void Text(std::string_view text);
  // Open, text, close.
  void Element(std::string_view tag, std::string_view text, Attributes attributes = {});
  // The program's own style sheet or script: literal text, never data.
  void Raw(std::string_view own_code);

  std::size_t OpenDepth() const { return open_.size(); }
  // The document; closes whatever is still open.
  std::string Finish();

 private:
  void StartTag(std::string_view tag, const Attribute* begin, const Attribute* end);

  std::string out_;
  std::vector<std::string> open_;
};

// Integer to decimal text, untouched by any locale.
std::string IntText(std::int64_t value);

}  // namespace report

#endif  // REPORT_MARKUP_H_
