// The one place where text from the data becomes HTML text. Names, labels
// and remarks arrive as UTF-8 or as code page 437 bytes; both come out as
// UTF-8 with the five markup characters escaped, so a label holding
// "<script>" shows as text and a quote cannot end an attribute.
#ifndef REPORT_HTML_ESCAPE_H_
#define REPORT_HTML_ESCAPE_H_

#include <string>
#include <string_view>

namespace report {

// Valid UTF-8 sequences are kept; every other byte is read as code page 437.
// Control characters other than TAB, LF and CR, and the C1 controls, have no
// place in an HTML document and become U+FFFD.
std::string EscapeHtml(std::string_view text);

// The same for text already inside a buffer, appended to *out.
void AppendEscapedHtml(std::string_view text, std::string* out);

}  // namespace report

#endif  // REPORT_HTML_ESCAPE_H_
