/*
 * Runs EscapeHtml over a table of inputs and compares the exact bytes, covering markup, the
 * fallback to code page 437 and replaced controls.
 */
#include "report/html/html_escape.h"

#include <gtest/gtest.h>

namespace report {
namespace {

struct EscapeCase {
  const char* what;
  std::string input;
  std::string expected;
};

TEST(EscapeHtmlTest, EscapesMarkupAndRepairsBytes) {
  // A broken sequence is converted byte by byte: E2 82 at the end of the text becomes two letters,
  // CE 93 and C3 A9. The controls case passes its length of 5, since the NUL would otherwise end
  // the string after "a". Its expected text is split before "b", which would otherwise be read as
  // a further hex digit.
  const EscapeCase cases[] = {
      {"markup characters", "<script>a&b</script>", "&lt;script&gt;a&amp;b&lt;/script&gt;"},
      {"both quotes end no attribute", "x\" onmouseover='y'", "x&quot; onmouseover=&#39;y&#39;"},
      {"an entity stays visible text", "&amp;", "&amp;amp;"},
      {"valid UTF-8 is kept",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"code page 437 umlauts", "\x84\x94\x81\xE1", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"},
      {"a lead byte without its continuation", "\xC3(", "\xE2\x94\x9C("},
      {"an overlong slash is no slash", "\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},
      {"an encoded surrogate", "\xED\xA0\x80", "\xCF\x86\xC3\xA1\xC3\x87"},
      {"a sequence cut at the end", "a\xE2\x82", "a\xCE\x93\xC3\xA9"},
      {"controls other than white space", std::string("a\0b\x1B\x7F", 5),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"white space stays", "a\tb\r\nc", "a\tb\r\nc"},
      {"C1 controls written as UTF-8", "\xC2\x85x", "\xEF\xBF\xBDx"},
      {"empty", "", ""},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(EscapeHtml(c.input), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace report
