// The one way a run fails: a message for stderr, naming what went wrong.
#ifndef IMPORT_ERRORS_H_
#define IMPORT_ERRORS_H_

#include <stdexcept>
#include <string>

namespace survey_import {

// Thrown with the reason only; the caller puts the file's name before it.
class ImportError : public std::runtime_error {
 public:
  explicit ImportError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace survey_import

#endif  // IMPORT_ERRORS_H_
