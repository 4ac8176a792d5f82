// The style sheet and the script of report.html: the program's own text,
// written into the page as it stands (the page must work from a USB stick
// or an e-mail attachment, so nothing is linked).
#ifndef REPORT_HTML_PAGE_ASSETS_H_
#define REPORT_HTML_PAGE_ASSETS_H_

#include <string_view>

namespace report {

std::string_view PageStyleSheet();
std::string_view PageScript();

}  // namespace report

#endif  // REPORT_HTML_PAGE_ASSETS_H_
