// A strict reader of the HTML this program writes, for tests and the fuzz
// target: the document must be well-formed (every element closed in order,
// attributes quoted, no raw "<" or stray "&" in text, valid UTF-8, no
// control characters), so that a browser builds exactly the tree written.
// It hands back the decoded texts, so a test can see that a hostile label
// arrived as text.
#ifndef REPORT_HTML_CHECK_H_
#define REPORT_HTML_CHECK_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace report {

struct HtmlCheck {
  std::string error;                    // empty when the document is well-formed
  std::vector<std::string> texts;       // text and attribute values, decoded
  std::map<std::string, int> elements;  // element name -> how many
  bool ok() const { return error.empty(); }
};

HtmlCheck CheckHtml(std::string_view document);

}  // namespace report

#endif  // REPORT_HTML_CHECK_H_
