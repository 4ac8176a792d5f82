// Results accumulate in one output directory, run after run, and the
// collation sorts every pair of the summary file together. A summary
// written with another variable list (other variables, or the same names
// for other columns) would mix two surveys in velk3.txt without a word:
// this compares the summary's header lines with the run's list, for
// warnings on stderr. Nothing about the accumulation changes.
#ifndef WORKBENCH_LIST_MIX_H_
#define WORKBENCH_LIST_MIX_H_

#include <string>
#include <vector>

#include "workbench/variable_list.h"

namespace workbench {

// The warnings (without the program's prefix) for the summary file's
// `lines` against entries 1 on of `variables` (the run's whole list); empty
// when every variable the summary names is one of them, with its columns.
std::vector<std::string> ListMixWarnings(const std::vector<std::string>& lines,
                                         const VariableList& variables);

}  // namespace workbench

#endif  // WORKBENCH_LIST_MIX_H_
