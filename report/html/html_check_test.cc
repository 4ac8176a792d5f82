/*
 * Feeds CheckHtml whole documents and looks at its verdict, one page that must pass and a table
 * that must fail. Page supplies a valid shell, so a rejection comes from the fragment put into it;
 * the case without a doctype bypasses the shell.
 */
#include "report/html/html_check.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace report {
namespace {

std::string Page(const std::string& body) {
  // The raw ">" in the style rule puts unescaped style content into each wrapped page.
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>a>b{}</style></head><body>" +
         body + "</body></html>\n";
}

TEST(HtmlCheckTest, AcceptsWellFormedPageAndDecodesItsTexts) {
  // The script holds a raw "<" and "&&", which are legal there but not in the paragraph, where
  // they must be escaped.
  HtmlCheck check = CheckHtml(Page(
      "<p title=\"a&quot;b\">x &lt;script&gt; &amp; y&#39;</p>"
      "<svg viewBox=\"0 0 1 1\"><rect x=\"0\"/><a href=\"#p\"><rect><title>t</title></rect></a>"
      "</svg><script>if(a<b&&c){}</script>"));
  ASSERT_TRUE(check.ok()) << check.error;
  EXPECT_EQ(check.elements["script"], 1);
  // Both forms count: the self-closed rect and the one with a title child.
  EXPECT_EQ(check.elements["rect"], 2);
  EXPECT_NE(std::find(check.texts.begin(), check.texts.end(), "x <script> & y'"),
            check.texts.end());
  EXPECT_NE(std::find(check.texts.begin(), check.texts.end(), "a\"b"), check.texts.end());
}

TEST(HtmlCheckTest, RejectsWhatABrowserWouldReadDifferently) {
  struct Broken {
    const char* what;
    std::string document;
  };
  const Broken cases[] = {
      {"raw < in text", Page("<p>a < b</p>")},
      {"stray ampersand", Page("<p>a & b</p>")},
      {"unknown entity", Page("<p>&nbsp;</p>")},
      {"unquoted attribute", Page("<p class=x>a</p>")},
      {"quote breaks out of an attribute", Page("<p title=\"a\"b\">a</p>")},
      {"crossed elements", Page("<p><b>a</p></b>")},
      {"unclosed element", Page("<div>")},
      {"block inside a paragraph", Page("<p><div>a</div></p>")},
      {"self-closing HTML element", Page("<div/>")},
      {"duplicate attribute", Page("<p id=\"a\" id=\"b\">a</p>")},
      {"script never ends", Page("<script>x")},
      {"not UTF-8", Page("<p>\x84</p>")},
      {"control character", Page(std::string("<p>\x01</p>"))},
      {"no doctype", "<html></html>"},
      {"second root", Page("") + "<p>x</p>"},
  };
  for (const Broken& c : cases) {
    // The reason for the rejection is not compared, so a case passes on whichever error is found
    // first.
    EXPECT_FALSE(CheckHtml(c.document).ok()) << c.what;
  }
}

}  // namespace
}  // namespace report
