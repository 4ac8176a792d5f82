// The one way merovant-report fails on its input: a message naming the
// file (and the line where there is one). main prints it and exits 1;
// nothing is written into OUTDIR.
#ifndef REPORT_REPORT_ERROR_H_
#define REPORT_REPORT_ERROR_H_

#include <cstdint>
#include <stdexcept>
#include <string>

namespace report {

class ReportError : public std::runtime_error {
 public:
  explicit ReportError(const std::string& message) : std::runtime_error(message) {}
  // "FILE: reason", or "FILE:LINE: reason" when `line` is above 0.
  ReportError(const std::string& file, std::int64_t line, const std::string& reason)
      : std::runtime_error(line > 0 ? file + ":" + std::to_string(line) + ": " + reason
                                    : file + ": " + reason) {}
};

}  // namespace report

#endif  // REPORT_REPORT_ERROR_H_
