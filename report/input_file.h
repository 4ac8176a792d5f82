// Reading an input file whole, through the platform seam so that tests can
// make a read fail.
#ifndef REPORT_INPUT_FILE_H_
#define REPORT_INPUT_FILE_H_

#include <string>

#include "text/platform.h"

namespace report {

// The bytes of the file at `path`; throws ReportError naming it when it is
// missing, a directory or unreadable.
std::string ReadInputFile(const std::string& path, text::Platform& platform = text::RealPlatform());

}  // namespace report

#endif  // REPORT_INPUT_FILE_H_
