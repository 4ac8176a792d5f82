// The options that name variables, checked against the survey once it is
// read: a name or pattern that matches no variable would silently do
// nothing (a misspelt --missing-values scales the missing codes as
// categories), so it is an error; a declared missing value that never
// occurs is a warning.
#ifndef IMPORT_OPTION_CHECKS_H_
#define IMPORT_OPTION_CHECKS_H_

#include <string>
#include <vector>

#include "import/dataset.h"
#include "import/options.h"

namespace survey_import {

struct OptionProblem {
  bool error = false;   // false: a warning
  std::string message;  // without the program's prefix
};

// Every problem of `options` against the variables of `dataset`, in the
// order the options are listed in the help.
std::vector<OptionProblem> CheckNamedVariables(const ImportOptions& options,
                                               const Dataset& dataset);

// Up to three names of `names` nearest to `given` (ASCII case ignored,
// "*" left out), nearest first, equal ones in the order of `names`.
std::vector<std::string> NearestNames(const std::string& given,
                                      const std::vector<std::string>& names);

}  // namespace survey_import

#endif  // IMPORT_OPTION_CHECKS_H_
